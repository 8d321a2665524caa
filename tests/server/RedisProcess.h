#pragma once
// A private redis-server on a free loopback port with its files in a temp folder,
// started once per test program and killed when the program ends.
#include <cstdint>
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

// The program's private Redis instances, started on first use: `index` 0, 1, ...
RedisProcess& SharedRedis(int index = 0);
// "HOST:PORT,..." of the first `count` of them.
std::string SharedRedisList(int count);

// Sends one command to the Redis on 127.0.0.1:`port` and returns its answer's first line
// (":3" for the number 3, "+OK"...).
std::string RedisCommand(int port, const std::vector<std::string>& args);

// A store over the Redis instances `addresses` ("HOST:PORT,...") whose keys start with
// `prefix`, dating race posts by `unixTime`.
std::unique_ptr<bws::ScoreStore> MakeRedisStoreForTest(const std::string& addresses, const std::string& prefix,
                                                       std::int64_t unixTime = 1'700'000'000);

}  // namespace bwtest
