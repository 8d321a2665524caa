#pragma once
// Private redis-server processes on free loopback ports with their files in a temp folder:
// one instance, or a Redis Cluster of masters with a replica each; started once per test
// program and killed when the program ends.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/lib/RedisScoreStore.h"
#include "server/lib/ScoreStore.h"

namespace bwtest {

// True when redis-server and redis-cli are on PATH.
bool RedisAvailable();

class RedisProcess {
 public:
  // `clusterNodeTimeoutMs` > 0: a cluster node with that node timeout. Throws
  // std::runtime_error when it does not come up.
  explicit RedisProcess(int clusterNodeTimeoutMs = 0);
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

  // SIGKILL, waited for.
  void Kill();
  // Starts it again on the same port and folder (a cluster node keeps its nodes.conf).
  void Start();
  bool Running() const { return pid_ > 0; }

 private:
  void Launch();
  int pid_ = -1;
  int port_ = 0;
  int busPort_ = 0;
  int nodeTimeoutMs_ = 0;
  std::string dir_;
};

class RedisClusterProcess {
 public:
  // `masters` masters with a replica each, made by `redis-cli --cluster create`; returns once
  // every slot is served, every replica is in sync and all nodes agree.
  explicit RedisClusterProcess(int masters = 3, int nodeTimeoutMs = 2000);
  ~RedisClusterProcess();
  RedisClusterProcess(const RedisClusterProcess&) = delete;
  RedisClusterProcess& operator=(const RedisClusterProcess&) = delete;

  // "127.0.0.1:P1,127.0.0.1:P2,...": every node, for --redis-cluster.
  std::string Seeds() const;
  std::vector<RedisProcess*> Nodes();
  // The running node on `port`.
  RedisProcess& NodeOn(int port);
  // The ports of the masters that serve slots now, as a running node sees them.
  std::vector<int> MasterPorts();
  // The port of the master serving `slot` now.
  int MasterOf(int slot);
  // The id CLUSTER NODES gives the node on `port`.
  std::string IdOf(int port);
  // Polls until every slot is served, every master serving slots has `replicas` replicas in
  // sync and all running nodes agree on the map; throws when `within` passes first.
  void AwaitHealthy(std::chrono::milliseconds within, int replicas = 1);

 private:
  std::vector<std::unique_ptr<RedisProcess>> nodes_;
};

// The program's private Redis instance and cluster, started on first use.
RedisProcess& SharedRedis();
RedisClusterProcess& SharedRedisCluster();

// Sends one command to the Redis on 127.0.0.1:`port` and returns its answer's first line
// (":3" for the number 3, "+OK"...).
std::string RedisCommand(int port, const std::vector<std::string>& args);

// A store over the program's shared "redis" or "redis-cluster" whose keys start with
// `prefix`, dating race posts by `unixTime`.
std::unique_ptr<bws::ScoreStore> MakeRedisStoreForTest(const std::string& backend, const std::string& prefix,
                                                       std::int64_t unixTime = 1'700'000'000);
// A store over `cluster`'s nodes.
std::unique_ptr<bws::RedisScoreStore> MakeRedisStoreOn(const RedisClusterProcess& cluster, const std::string& prefix,
                                                       std::int64_t unixTime = 1'700'000'000);
// The ports of the backend's masters (the one instance's).
std::vector<int> RedisMasterPorts(const std::string& backend);

}  // namespace bwtest
