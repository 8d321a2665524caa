/*
 * Keeps a subscribed connection to each followed master and turns incoming notices into steps of
 * one counter, `epoch_`. Follow matches the feeds to the masters, and LocalVersion polls the epoll
 * descriptor, drains the sockets if anything waits and returns the counter. While `down_` is above
 * zero a notice could be missed, so no version is given.
 */
#include "server/lib/RedisNotices.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace bws {
namespace {
// How often a lost notice connection is tried again (boards check the versions meanwhile).
constexpr auto kResubscribeEvery = std::chrono::seconds(1);
}  // namespace

// `link` is borrowed and must outlive the feed. A null `connection` means the feed is counted in
// `down_`.
struct RedisNotices::Feed {
  RedisLink* link = nullptr;
  RedisContext connection;
  std::chrono::steady_clock::time_point lastTry{};
};

RedisNotices::RedisNotices(std::string channel) : channel_(std::move(channel)) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw std::runtime_error("epoll_create1 failed");
}

RedisNotices::~RedisNotices() {
  feeds_.clear();
  close(epoll_);
}

void RedisNotices::Follow(const std::vector<RedisLink*>& masters) {
  std::lock_guard lock(mutex_);
  for (auto it = feeds_.begin(); it != feeds_.end();) {
    if (std::find(masters.begin(), masters.end(), (*it)->link) == masters.end()) {
      Close(**it);
      // Close has counted a connected feed as down, so this takes off the feed itself: 0, 1, 0.
      // For one already down, Close does nothing and the count goes from 1 to 0.
      down_.fetch_sub(1);
      it = feeds_.erase(it);
    } else {
      ++it;
    }
  }
  for (RedisLink* link : masters) {
    auto known = std::find_if(feeds_.begin(), feeds_.end(), [&](const auto& f) { return f->link == link; });
    if (known != feeds_.end()) continue;
    feeds_.push_back(std::make_unique<Feed>());
    feeds_.back()->link = link;
    // Counted as down first, because Subscribe takes one off when it succeeds.
    down_.fetch_add(1);
    Subscribe(*feeds_.back());
  }
}

void RedisNotices::Close(Feed& feed) {
  if (!feed.connection) return;
  // Must precede the reset, which closes the socket the call names.
  epoll_ctl(epoll_, EPOLL_CTL_DEL, SocketOf(feed.connection.get()), nullptr);
  feed.connection.reset();
  down_.fetch_add(1);
}

void RedisNotices::Subscribe(Feed& feed) {
  // Set before the attempt, so failed tries are spaced out too.
  feed.lastTry = std::chrono::steady_clock::now();
  try {
    RedisContext c = feed.link->Connect();
    RedisReply r = Send(c.get(), {"SUBSCRIBE", channel_});
    if (!IsArray(r.get())) return;
    epoll_event e{};
    e.events = EPOLLIN;
    // The event carries no data, because the set is only polled for whether anything waits, not
    // asked which socket.
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, SocketOf(c.get()), &e) != 0) return;
    feed.connection = std::move(c);
    // Whatever was posted while no notices came is unknown: start over.
    epoch_.fetch_add(1);
    // Follows the epoch step, so a thread that sees no feed down also reads the new epoch.
    down_.fetch_sub(1);
  } catch (const std::exception&) {
    // Boards check the versions until a later try succeeds.
  }
}

void RedisNotices::Drain() {
  bool seen = false;
  for (auto& feed : feeds_) {
    redisContext* c = feed->connection.get();
    if (!c) continue;
    bool broken = false;
    while (true) {
      pollfd p{SocketOf(c), POLLIN, 0};
      // The zero time-out keeps the blocking read below from waiting on an empty socket.
      if (poll(&p, 1, 0) <= 0) break;
      if (redisBufferRead(c) != REDIS_OK) {
        broken = true;
        break;
      }
      void* reply = nullptr;
      while (redisGetReplyFromReader(c, &reply) == REDIS_OK && reply) {
        freeReplyObject(reply);
        reply = nullptr;
        seen = true;
      }
      if (c->err) {
        broken = true;
        break;
      }
    }
    if (broken) {
      Close(*feed);
      // Notices may have been lost with the connection, so this counts as one.
      seen = true;
    }
  }
  // One step covers everything drained: five notices on two feeds take the epoch from 7 to 8.
  if (seen) epoch_.fetch_add(1);
}

std::optional<std::uint64_t> RedisNotices::LocalVersion(bool mayWait) {
  if (down_.load() > 0) {
    if (!mayWait) return std::nullopt;
    // A thread that finds the lock taken goes on rather than wait behind another's reconnecting.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock) {
      for (auto& feed : feeds_) {
        if (!feed->connection && std::chrono::steady_clock::now() - feed->lastTry >= kResubscribeEvery) {
          Subscribe(*feed);
        }
      }
    }
    if (down_.load() > 0) return std::nullopt;
  }
  // In this order: a notice that another thread has taken off a socket but not yet counted
  // shows as `draining_`.
  pollfd p{epoll_, POLLIN, 0};
  const bool waiting = poll(&p, 1, 0) != 0;
  if (waiting || draining_.load()) {
    std::lock_guard lock(mutex_);
    draining_.store(true);
    Drain();
    // Cleared after Drain has moved the epoch, so whoever finds the sockets empty and the flag
    // down reads the new value.
    draining_.store(false);
    // Drain may just have closed a broken feed.
    if (down_.load() > 0) return std::nullopt;
  }
  return epoch_.load();
}

}  // namespace bws
