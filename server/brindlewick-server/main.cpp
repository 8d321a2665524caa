// brindlewick-server: the game's leaderboard, missions and challenges service.
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/base/LevelLog.h"
#include "server/lib/LeaderboardServer.h"
#include "server/lib/ListenAddress.h"
#include "server/lib/RedisScoreStore.h"
#include "server/lib/RedisCluster.h"
#include "server/lib/ReplayQueue.h"
#include "server/lib/SqliteScoreStore.h"

// Reads the options, opens a score store and a replay queue on the same backend (Redis, a Redis
// Cluster or an SQLite file), and runs a LeaderboardServer over both until a stop signal comes.
// Order matters: stop signals are blocked before the store and server are built, and a separate
// thread waits for them and calls Stop(), which ends Run() on the main thread. Wrong options
// return 2, a failed access log or an exception returns 1.
int main(int argc, char** argv) {
  CLI::App app{"Brindlewick leaderboard, missions and challenges service"};
  std::string listen = "127.0.0.1:8765";
  std::string db = "brindlewick-server.db";
  std::string token;
  std::string redis;
  std::string redisCluster;
  // Stays -1 when the option is absent and is passed on as it is, which keeps "not given" distinct
  // from an explicit 0.
  int redisWaitReplicas = -1;
  bws::ServerOptions options;
  std::string logLevel = "info";
  std::string accessLog = "-";
  bool noAccessLog = false;
  app.set_version_flag("--version", std::string("brindlewick-server ") + BW_VERSION);
  app.add_option("--listen", listen, "HOST:PORT to serve plain HTTP on")->capture_default_str();
  app.add_option("--db", db, "SQLite file for players and offers")->capture_default_str();
  app.add_option("--redis", redis, "HOST:PORT of a Redis shared by several server processes (instead of --db)");
  app.add_option("--redis-cluster", redisCluster,
                 "HOST:PORT[,HOST:PORT...]: seed nodes of a Redis Cluster shared by several server processes");
  app.add_option("--redis-wait-replicas", redisWaitReplicas,
                 "replicas that must hold a post before it is answered (default 1 in a cluster, 0 otherwise)");
  app.add_option("--operator-token", token,
                 "token for the operator's editing pages (or BRINDLEWICK_OPERATOR_TOKEN)");
  app.add_option("--threads", options.threads, "event threads serving the connections")->capture_default_str();
  app.add_option("--workers", options.workers, "threads for requests that wait on the store")->capture_default_str();
  app.add_option("--log-level", logLevel, "least level logged to stderr: debug, info, warn, error or off")
      ->capture_default_str();
  app.add_option("--access-log", accessLog,
                 "FILE to append a line a request to (time, method, route, status, duration); - for stdout")
      ->capture_default_str();
  app.add_flag("--no-access-log", noAccessLog, "write no access log");
  app.add_flag("--verified-world", options.verifiedWorld,
               "the game's world board lists verified scores only (replays the verify workers played again)");
  CLI11_PARSE(app, argc, argv);

  bw::levellog::Level level;
  if (!bw::levellog::Parse(logLevel, level)) {
    std::fprintf(stderr, "brindlewick-server: --log-level wants debug, info, warn, error or off, got \"%s\"\n",
                 logLevel.c_str());
    return 2;
  }
  bw::levellog::SetLevel(level);
  if (!noAccessLog) {
    // O_APPEND puts each write at the current end of the file, so a restart adds to the old log.
    // Mode 0640 applies only when the file is created, and the umask may narrow it.
    options.accessLogFd = accessLog == "-" ? STDOUT_FILENO : ::open(accessLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (options.accessLogFd < 0) {
      BW_LOG_ERROR("cannot open the access log %s: %s", accessLog.c_str(), std::strerror(errno));
      return 1;
    }
  }

  // The command line wins; the environment is read only when no token was given there.
  if (token.empty()) {
    if (const char* env = std::getenv("BRINDLEWICK_OPERATOR_TOKEN")) token = env;
  }
  auto address = bws::ParseListenAddress(listen);
  if (!address) {
    BW_LOG_ERROR("--listen wants HOST:PORT, got \"%s\"", listen.c_str());
    return 2;
  }

  // Stop signals go to one waiting thread, never to the workers.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask, so it must be set before the first one starts. A thread started
  // earlier could still receive SIGTERM and end the process without a clean stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up mid-answer then makes the write fail with EPIPE instead of killing the
  // server.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    std::unique_ptr<bws::ScoreStore> store;
    std::unique_ptr<bws::ReplayQueue> replays;  // for the verify workers, beside the players
    std::string storeName;
    if (!redis.empty() || !redisCluster.empty()) {
      bws::RedisStoreOptions redisOptions;
      redisOptions.cluster = !redisCluster.empty();
      // Refers to the option string, not to redisOptions, so it is still good for storeName after
      // the options are moved away.
      const std::string& given = redisOptions.cluster ? redisCluster : redis;
      auto addresses = bws::ParseRedisAddresses(given);
      if (!redis.empty() && !redisCluster.empty()) {
        BW_LOG_ERROR("give --redis or --redis-cluster, not both");
        return 2;
      }
      // A cluster may list several seed nodes; plain --redis takes exactly one.
      if (!addresses || (!redisOptions.cluster && addresses->size() != 1)) {
        BW_LOG_ERROR("%s, got \"%s\"",
                     redisOptions.cluster ? "--redis-cluster wants HOST:PORT[,HOST:PORT...]"
                                          : "--redis wants one HOST:PORT (several nodes: --redis-cluster)",
                     given.c_str());
        return 2;
      }
      redisOptions.addresses = std::move(*addresses);
      redisOptions.waitReplicas = redisWaitReplicas;
      replays = redisOptions.cluster ? bws::OpenRedisClusterReplayQueue(redisCluster, "server")
                                     : bws::OpenRedisReplayQueue(redis, "server");
      store = std::make_unique<bws::RedisScoreStore>(std::move(redisOptions));
      storeName = (redisCluster.empty() ? "redis " : "redis cluster ") + given;
    } else {
      store = std::make_unique<bws::SqliteScoreStore>(db);
      replays = bws::OpenSqliteReplayQueue(db, "server");
      storeName = db;
    }
    options.host = address->host;
    options.port = address->port;
    options.operatorToken = token;
    // A borrowed pointer. The server is declared after store and replays, so it is destroyed first
    // and never outlives them.
    options.replays = replays.get();
    bws::LeaderboardServer server(*store, options);
    // Bind comes before the thread starts, so if it throws, no joinable thread is left behind. The
    // log shows the port it returns.
    int port = server.Bind();
    BW_LOG_INFO("brindlewick-server %s listening on http://%s:%d/ (store: %s)", BW_VERSION, address->host.c_str(), port,
                storeName.c_str());
    std::thread stopper([&] {
      int sig = 0;
      // sigwait needs the signals blocked in this thread too, which the inherited mask provides.
      sigwait(&stopSignals, &sig);
      server.Stop();
    });
    server.Run();
    // Run() also ends when the listener fails; wake the stopper either way.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The thread uses server and stopSignals by reference, so it has to finish before they go out
    // of scope. If the listener failed, it calls Stop() after Run() has already returned.
    stopper.join();
  } catch (const std::exception& e) {
    BW_LOG_ERROR("%s", e.what());
    return 1;
  }
  BW_LOG_INFO("stopped");
  return 0;
}
