// brindlewick-server: the game's leaderboard, missions and challenges service.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "server/lib/LeaderboardServer.h"
#include "server/lib/ListenAddress.h"
#include "server/lib/RedisScoreStore.h"
#include "server/lib/ReplayQueue.h"
#include "server/lib/RedisShards.h"
#include "server/lib/SqliteScoreStore.h"

int main(int argc, char** argv) {
  CLI::App app{"Brindlewick leaderboard, missions and challenges service"};
  std::string listen = "127.0.0.1:8765";
  std::string db = "brindlewick-server.db";
  std::string token;
  std::string redis;
  bws::ServerOptions options;
  app.add_option("--listen", listen, "HOST:PORT to serve plain HTTP on")->capture_default_str();
  app.add_option("--db", db, "SQLite file for players and offers")->capture_default_str();
  app.add_option("--redis", redis,
                 "HOST:PORT of a Redis shared by several server processes (instead of --db); a comma-separated "
                 "list spreads the players over several, given to every process in the same order");
  app.add_option("--operator-token", token,
                 "token for the operator's editing pages (or BRINDLEWICK_OPERATOR_TOKEN)");
  app.add_option("--threads", options.threads, "event threads serving the connections")->capture_default_str();
  app.add_option("--workers", options.workers, "threads for requests that wait on the store")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  if (token.empty()) {
    if (const char* env = std::getenv("BRINDLEWICK_OPERATOR_TOKEN")) token = env;
  }
  auto address = bws::ParseListenAddress(listen);
  if (!address) {
    std::fprintf(stderr, "brindlewick-server: --listen wants HOST:PORT, got \"%s\"\n", listen.c_str());
    return 2;
  }

  // Stop signals go to one waiting thread, never to the workers.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    std::unique_ptr<bws::ScoreStore> store;
    std::unique_ptr<bws::ReplayQueue> replays;  // for the verify workers, beside the players
    std::string storeName;
    if (!redis.empty()) {
      auto instances = bws::ParseRedisAddresses(redis);
      if (!instances) {
        std::fprintf(stderr, "brindlewick-server: --redis wants HOST:PORT or a list HOST:PORT,HOST:PORT,..., got \"%s\"\n",
                     redis.c_str());
        return 2;
      }
      store = std::make_unique<bws::RedisScoreStore>(std::move(*instances));
      replays = bws::OpenRedisReplayQueue(redis.substr(0, redis.find(',')), "server");
      storeName = "redis " + redis;
    } else {
      store = std::make_unique<bws::SqliteScoreStore>(db);
      replays = bws::OpenSqliteReplayQueue(db, "server");
      storeName = db;
    }
    options.host = address->host;
    options.port = address->port;
    options.operatorToken = token;
    options.replays = replays.get();
    bws::LeaderboardServer server(*store, options);
    int port = server.Bind();
    std::printf("brindlewick-server: listening on http://%s:%d/ (store: %s)\n", address->host.c_str(), port,
                storeName.c_str());
    std::fflush(stdout);
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      server.Stop();
    });
    server.Run();
    // Run() also ends when the listener fails; wake the stopper either way.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brindlewick-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
