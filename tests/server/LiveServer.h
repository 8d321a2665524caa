#pragma once
// The leaderboard server on a free loopback port, over a fresh store of the chosen
// backend, with the game's web client pointed at it.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/web/CurlWebClient.h"
#include "server/lib/LeaderboardServer.h"
#include "server/lib/ReplayQueue.h"
#include "server/lib/ScoreStore.h"
#include "tests/support/TempDir.h"

namespace bwtest {

// Stand-in for a second process: a store over the same backend data as `first`.
class LiveServer {
 public:
  // backend: "sqlite", "redis" (one instance) or "redis-cluster" (three masters with a
  // replica each). Redis needs RedisAvailable().
  explicit LiveServer(const std::string& backend, std::int64_t unixTime = 1'700'000'000);
  // Another stateless process over the same Redis keys as `other`.
  static std::unique_ptr<LiveServer> SharingStoreWith(const LiveServer& other);
  ~LiveServer();

  std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bws::ScoreStore& Store() { return *store_; }
  // Stops the server and opens the store again from its data, as a restart would.
  void Restart();
  // The same, serving the verified board as the game's world board or no longer.
  void Restart(bool verifiedWorld) {
    verifiedWorld_ = verifiedWorld;
    Restart();
  }
  // Restarts with PostReplay.php, queueing into OpenReplays("server"), and the verdicts
  // followed into the boards every `every`.
  void ServeReplays(std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
    replaysEvery_ = every;
    replays_ = OpenReplays("server");
    Restart();
  }

  // Points Modules' service addresses at this server.
  void UseForGame() const;
  // The SQLite store's file ("sqlite" only).
  std::string DbPath() const { return (dir_ / "scores.db").string(); }
  // The start of the Redis store's keys ("" for SQLite).
  const std::string& RedisPrefix() const { return redisPrefix_; }
  // The replay queue beside this server's store (the verify workers'), as `worker`.
  std::unique_ptr<bws::ReplayQueue> OpenReplays(const std::string& worker) const;

 private:
  void Start();
  std::string backend_;
  std::int64_t unixTime_;
  bool verifiedWorld_ = false;
  std::chrono::milliseconds replaysEvery_{20};
  TempDir dir_;
  std::string redisPrefix_;
  std::unique_ptr<bws::ScoreStore> store_;
  std::unique_ptr<bws::ReplayQueue> replays_;  // the server's, for PostReplay.php
  std::unique_ptr<bws::LeaderboardServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// Drives `web` until done() or a generous bound of real time on loopback passes.
template <class Done>
bool AwaitWeb(bw::CurlWebClient& web, Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    web.Poll();
    if (!done()) web.Wait(20);
  }
  web.Poll();
  return done();
}

}  // namespace bwtest
