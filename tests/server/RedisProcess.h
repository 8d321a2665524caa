#pragma once
// A private redis-server on a free loopback port with its files in a temp folder,
// started once per test program and killed when the program ends.
#include <memory>
#include <string>
#include <vector>

#include "server/lib/ScoreStore.h"

namespace bwtest {

// True when a redis-server program is on PATH.
bool RedisAvailable();

class RedisProcess {
 public:
  RedisProcess();  // throws std::runtime_error when it does not come up
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string dir_;
  void* log_ = nullptr;  // the FILE of its standard output
};

RedisProcess& SharedRedis();

// Sends one command to the Redis on 127.0.0.1:`port` and returns its answer's first line
// (":3" for the number 3, "+OK"...).
std::string RedisCommand(int port, const std::vector<std::string>& args);

// A store over the shared Redis whose keys start with `prefix`.
std::unique_ptr<bws::ScoreStore> MakeRedisStoreForTest(const std::string& address, const std::string& prefix);

}  // namespace bwtest
