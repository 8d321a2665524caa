#pragma once
// Players and offers in Redis, shared by any number of server processes: a hash per
// player, sorted sets per board (world, each country, races) and a list per kind of
// offer. A post is one server-side script, so concurrent posts of one player from
// different processes never interleave.
#include <memory>
#include <string>

#include "server/lib/ScoreStore.h"

namespace bws {

class RedisScoreStore final : public ScoreStore {
 public:
  // `prefix` starts every key, so several services (or tests) can share one Redis.
  // Throws std::runtime_error when Redis cannot be reached.
  RedisScoreStore(std::string host, int port, std::string prefix = "bw");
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
