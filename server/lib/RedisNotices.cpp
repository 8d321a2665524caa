#include "server/lib/RedisNotices.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <stdexcept>

namespace bws {
namespace {
// How often a lost notice connection is tried again (boards check the versions meanwhile).
constexpr auto kResubscribeEvery = std::chrono::seconds(1);
}  // namespace

struct RedisNotices::Feed {
  RedisLink* link = nullptr;
  RedisContext connection;              // guarded by mutex_
  std::vector<RedisContext> retired;    // dead connections, kept so a stale socket number is never reused
  std::atomic<int> fd{-1};
  std::chrono::steady_clock::time_point lastTry{};  // guarded by mutex_
};

RedisNotices::RedisNotices(std::vector<RedisLink*> links, std::string channel) : channel_(std::move(channel)) {
  std::lock_guard lock(mutex_);
  for (RedisLink* link : links) {
    feeds_.push_back(std::make_unique<Feed>());
    feeds_.back()->link = link;
    down_.fetch_add(1);
    Subscribe(*feeds_.back());
  }
}

RedisNotices::~RedisNotices() = default;

void RedisNotices::Subscribe(Feed& feed) {
  feed.lastTry = std::chrono::steady_clock::now();
  try {
    RedisContext c = feed.link->Connect();
    RedisReply r = Send(c.get(), {"SUBSCRIBE", channel_});
    if (!IsArray(r.get())) return;
    feed.connection = std::move(c);
    // Whatever was posted while no notices came is unknown: start over.
    epoch_.fetch_add(1);
    feed.fd.store(SocketOf(feed.connection.get()));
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
      pollfd p{c->fd, POLLIN, 0};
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
      feed->fd.store(-1);
      feed->retired.push_back(std::move(feed->connection));
      down_.fetch_add(1);
      seen = true;
    }
  }
  if (seen) epoch_.fetch_add(1);
}

std::optional<std::uint64_t> RedisNotices::LocalVersion(bool mayWait) {
  if (down_.load() > 0) {
    if (!mayWait) return std::nullopt;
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
  pollfd polls[16];
  std::vector<pollfd> more;
  pollfd* p = polls;
  if (feeds_.size() > std::size(polls)) {
    more.resize(feeds_.size());
    p = more.data();
  }
  for (std::size_t i = 0; i < feeds_.size(); ++i) p[i] = pollfd{feeds_[i]->fd.load(), POLLIN, 0};
  bool waiting = poll(p, feeds_.size(), 0) != 0;
  if (waiting || draining_.load()) {
    std::lock_guard lock(mutex_);
    draining_.store(true);
    Drain();
    draining_.store(false);
    if (down_.load() > 0) return std::nullopt;
  }
  return epoch_.load();
}

}  // namespace bws
