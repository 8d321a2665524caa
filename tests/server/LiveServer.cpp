/*
 * Runs a real leaderboard server on a thread of the test process, over a SQLite file or prefixed
 * Redis keys. Construction, restarts and sharing a store all go through Start, which builds the
 * store, then the server on top of it, and returns once the server is running. The port, the
 * replay queue and the verified-world flag are kept in the object, so they carry over a restart.
 */
#include "tests/server/LiveServer.h"

#include <stdexcept>

#include "game/core/Modules.h"
#include "server/lib/SqliteScoreStore.h"
#include "tests/server/RedisProcess.h"

namespace bwtest {

LiveServer::LiveServer(const std::string& backend, std::int64_t unixTime) : backend_(backend), unixTime_(unixTime) {
  if (backend_ == "redis" || backend_ == "redis-cluster") redisPrefix_ = dir_.path().filename().string();
  Start();
}

std::unique_ptr<bws::ReplayQueue> LiveServer::OpenReplays(const std::string& worker) const {
  if (backend_ == "sqlite") return bws::OpenSqliteReplayQueue((dir_ / "scores.db").string(), worker);
  if (backend_ == "redis") return bws::OpenRedisReplayQueue(SharedRedis().Address(), worker, 60'000, redisPrefix_ + ":");
  return bws::OpenRedisClusterReplayQueue(SharedRedisCluster().Seeds(), worker, 60'000, redisPrefix_ + ":");
}

std::unique_ptr<LiveServer> LiveServer::SharingStoreWith(const LiveServer& other) {
  if (other.redisPrefix_.empty()) throw std::logic_error("only the Redis store is shared between processes");
  // With "none" the constructor's own Start returns at once, so the other server's backend and key
  // prefix can be set before the real start.
  auto second = std::unique_ptr<LiveServer>(new LiveServer("none", other.unixTime_));
  second->backend_ = other.backend_;
  second->redisPrefix_ = other.redisPrefix_;
  second->Start();
  return second;
}

LiveServer::~LiveServer() {
  if (!server_) return;
  server_->Stop();
  if (thread_.joinable()) thread_.join();
}

void LiveServer::Start() {
  if (backend_ == "none") return;
  if (backend_ == "sqlite") {
    store_ = std::make_unique<bws::SqliteScoreStore>((dir_ / "scores.db").string());
  } else {
    store_ = MakeRedisStoreForTest(backend_, redisPrefix_, unixTime_);
  }
  bws::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = port_;  // 0 the first time; a restart keeps the address
  options.threads = 2;
  options.workers = 2;
  options.operatorToken = "test-operator-token";
  std::int64_t t = unixTime_;
  // The server's clock stands still at unixTime_, before and after a restart.
  options.unixClock = [t] { return t; };
  options.verifiedWorld = verifiedWorld_;
  options.replays = replays_.get();
  options.verdictsEvery = replaysEvery_;
  server_ = std::make_unique<bws::LeaderboardServer>(*store_, options);
  port_ = server_->Bind();
  // Callers may connect as soon as Start returns, hence the wait for IsRunning.
  thread_ = std::thread([this] { server_->Run(); });
  while (!server_->IsRunning()) std::this_thread::yield();
}

void LiveServer::Restart() {
  server_->Stop();
  thread_.join();
  // The server goes before the store it was built on, and the store before Start opens the same
  // data again.
  server_.reset();
  store_.reset();
  Start();
}

// Modules' addresses are static, so the last server to call this gets the game's requests. A
// restart keeps the port and needs no second call.
void LiveServer::UseForGame() const {
  const std::string host = Host();
  Modules::linkPost = host + "/PostScoreKx.php";
  Modules::linkGet = host + "/GetScoreKx.php";
  Modules::linkGetCountry = host + "/GetScoreCountryKx.php";
  Modules::linkGetDataMultiplayer = host + "/GetDataMultiplayerKx.php";
  Modules::linkGetMissions = host + "/GetMissions.php";
  Modules::linkGetChallenge = host + "/GetChallenge.php";
}

}  // namespace bwtest
