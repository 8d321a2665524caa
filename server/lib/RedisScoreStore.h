#pragma once
// Players and offers in Redis, shared by any number of server processes: one Redis instance
// or a Redis Cluster. The players are spread over buckets (RedisSlots.h); every key of a bucket
// carries its hash tag ("bw:{b17-60}:player:ID", "bw:{b17-60}:world", "bw:{b17-60}:country:FR",
// "bw:{b17-60}:races"), so a post's script touches one slot and runs whole on one master, and
// a board is merged from its buckets' boards. Offers are lists of their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/lib/ListenAddress.h"
#include "server/lib/ScoreStore.h"

namespace bws {

struct RedisStoreOptions {
  // A Redis Cluster found from `addresses` (seed nodes), or the one instance listed.
  bool cluster = false;
  std::vector<ListenAddress> addresses;
  // Starts every key, so several services (or tests) can share one Redis; no braces.
  std::string prefix = "bw";
  // Replicas that must hold a post before it is answered (WAIT); -1: one in a cluster, none
  // on a single instance.
  int waitReplicas = -1;
  // Dates race posts, which rank equal wins; empty: the system clock.
  std::function<std::int64_t()> unixClock;
  // How long a post is tried again while its slot moves or its master fails over.
  std::chrono::milliseconds postRetryFor{10'000};
};

class RedisScoreStore final : public ScoreStore {
 public:
  // Throws std::runtime_error when Redis cannot be reached or holds another layout of keys.
  explicit RedisScoreStore(RedisStoreOptions options);
  ~RedisScoreStore() override;
  RedisScoreStore(const RedisScoreStore&) = delete;
  RedisScoreStore& operator=(const RedisScoreStore&) = delete;

  void PostAsync(ScorePost post, PostDone done) override;
  std::vector<BoardRow> Board(const BoardQuery& query) override;
  // A board this process has read since the last post it heard of.
  std::optional<std::vector<BoardRow>> QuickBoard(const BoardQuery& query) override;
  std::int64_t PlayerCount() override;
  // One script on the player's bucket; the verified board is the bucket's set ":verified".
  void Judged(const std::string& id, std::int64_t score, bool verified) override;
  std::vector<std::string> Countries() override;
  std::vector<std::string> Offers(OfferKind kind) override;
  void ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) override;

  // What the client has met so far: redirections followed, waits for a moving slot or a
  // failover, slot maps learnt.
  struct Counts {
    long moved = 0, asked = 0, waited = 0, refreshed = 0;
  };
  Counts ClusterCounts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
