#pragma once
// Reading a board page: every bucket keeps its own sorted set of each board, and a page is
// merged from the buckets' pages.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/lib/RedisCluster.h"
#include "server/lib/ScoreStore.h"

namespace bws {

// A board entry as one bucket ranks it: higher score first, and between equal scores the
// greater member first (the order of a sorted set read backwards).
struct RankedRow {
  std::string member;
  double score = 0;
  std::string name;
  std::string avatar;
  double verified = -1;  // the player's verified score; below 0: none
};
bool RanksBefore(const RankedRow& a, const RankedRow& b);

// Each bucket's rows in rank order, merged into one ranking; the first `skip` are passed
// over and at most `limit` follow.
std::vector<RankedRow> MergeRanked(std::vector<std::vector<RankedRow>> perBucket, std::size_t skip, std::size_t limit);

// "bw:{b17-60}": the start of every key of a bucket.
std::string BucketKeys(const std::string& prefix, int bucket);

class RedisBoards {
 public:
  RedisBoards(RedisCluster& cluster, std::string prefix, std::chrono::milliseconds retryFor);
  ~RedisBoards();
  RedisBoards(const RedisBoards&) = delete;
  RedisBoards& operator=(const RedisBoards&) = delete;

  // The sorted set of a board in `bucket`.
  std::string Key(const BoardQuery& q, int bucket) const;
  // Best first; equal values by the greater player id first. Throws when Redis fails.
  std::vector<BoardRow> Read(const BoardQuery& q);
  // Asks every bucket to publish a notice with its next post; called before reading a board
  // that is kept against the notices. Posts publish nothing while no process keeps a board:
  // under a pure post load the notices would cost Redis a write to every subscriber each batch.
  void Watch();

  // On a page this far down or further, the buckets' rows are not fetched from the top: a
  // search on the score finds where the page starts in each.
  static constexpr int kMergeFromTop = 1000;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Multiplayer scores carry a tie-breaker below 2^32 under the races won.
constexpr double kRaceScale = 4294967296.0;

}  // namespace bws
