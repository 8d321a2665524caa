#pragma once
// Reading a board page from the sorted sets of one or several Redis instances.
#include <memory>
#include <string>
#include <vector>

#include "server/lib/RedisLink.h"
#include "server/lib/ScoreStore.h"

namespace bws {

class RedisBoards {
 public:
  RedisBoards(std::vector<RedisLink*> links, std::string prefix);
  ~RedisBoards();
  RedisBoards(const RedisBoards&) = delete;
  RedisBoards& operator=(const RedisBoards&) = delete;

  // The sorted set of a board.
  std::string Key(const BoardQuery& q) const;
  // Best first; equal values by the greater player id first. Throws when an instance fails.
  std::vector<BoardRow> Read(const BoardQuery& q);
  // Asks every instance to publish a notice with its next post; called before reading a board
  // that is kept against the notices. Posts publish nothing while no process keeps a board:
  // under a pure post load the notices would cost Redis a write to every subscriber each batch.
  void Watch();

  // On a page this far down or further, the instances' rows are not all fetched from the
  // top: a search on the score finds where the page starts on each.
  static constexpr int kMergeFromTop = 1000;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Multiplayer scores carry a tie-breaker below 2^32 under the races won.
constexpr double kRaceScale = 4294967296.0;

}  // namespace bws
