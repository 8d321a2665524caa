#pragma once
// Whether any process has posted since a board was read, told by the notices the Redis
// masters publish after posts. This process subscribes on every master, and request threads
// look at the notice sockets without a round trip: a process answers a post only once the
// post's notice is on every subscriber's socket at the post's master, so a board read after
// another process acknowledged a post finds the notice waiting.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/lib/RedisLink.h"

namespace bws {

class RedisNotices {
 public:
  explicit RedisNotices(std::string channel);
  ~RedisNotices();
  RedisNotices(const RedisNotices&) = delete;
  RedisNotices& operator=(const RedisNotices&) = delete;

  // Subscribes on each of `masters` not subscribed yet and drops those not listed; one that
  // cannot be reached now is tried again later.
  void Follow(const std::vector<RedisLink*>& masters);

  // A version that moves on with every notice, or nothing while some master's notices are not
  // coming (boards then check the buckets' own versions). Without `mayWait` it never tries to
  // subscribe again (a network round trip).
  std::optional<std::uint64_t> LocalVersion(bool mayWait);
  // This process stored a post: boards read before are stale.
  void Moved() { epoch_.fetch_add(1); }

 private:
  struct Feed;
  void Subscribe(Feed& feed);  // with mutex_ held
  void Close(Feed& feed);      // with mutex_ held
  void Drain();                // with mutex_ held
  std::string channel_;
  int epoll_ = -1;                            // every feed's socket: one poll tells whether any notice waits
  std::vector<std::unique_ptr<Feed>> feeds_;  // guarded by mutex_
  std::atomic<std::uint64_t> epoch_{1};
  std::atomic<int> down_{0};  // feeds without a connection
  std::atomic<bool> draining_{false};
  std::mutex mutex_;
};

}  // namespace bws
