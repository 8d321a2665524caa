#pragma once
// Players and offers in Redis, shared by any number of server processes: a hash per
// player, sorted sets per board (world, each country, races) and a list per kind of
// offer. A post is one server-side script, so concurrent posts of one player from
// different processes never interleave.
//
// The players may be spread over several Redis instances, each holding its share of the
// players with their places on every board (ShardOf picks the instance); boards are merged
// from all of them, and the offers live on the first. Every process must be given the same
// instances in the same order; each instance remembers its place and refuses another.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/lib/ListenAddress.h"
#include "server/lib/ScoreStore.h"

namespace bws {

class RedisScoreStore final : public ScoreStore {
 public:
  // `prefix` starts every key, so several services (or tests) can share one Redis.
  // `unixClock` (empty: the system clock) dates race posts, which rank equal wins.
  // Throws std::runtime_error when an instance cannot be reached or holds another place.
  RedisScoreStore(std::vector<ListenAddress> instances, std::string prefix = "bw",
                  std::function<std::int64_t()> unixClock = {});
  ~RedisScoreStore() override;
  RedisScoreStore(const RedisScoreStore&) = delete;
  RedisScoreStore& operator=(const RedisScoreStore&) = delete;

  void PostAsync(ScorePost post, PostDone done) override;
  std::vector<BoardRow> Board(const BoardQuery& query) override;
  // A board this process has read since the last post it heard of.
  std::optional<std::vector<BoardRow>> QuickBoard(const BoardQuery& query) override;
  std::int64_t PlayerCount() override;
  std::vector<std::string> Countries() override;
  std::vector<std::string> Offers(OfferKind kind) override;
  void ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
