#pragma once
// Every player's board fields in memory with one ordered tree per board (world, each
// country, races), so a page at any offset costs a walk down one tree plus its rows.
// Not locked: the owner lets one thread change it while none reads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/lib/ScoreStore.h"

namespace bws {

struct StoredPlayer {
  std::string name;
  std::string avatar;
  std::string country;
  std::int64_t best = 0;     // below 0: off the score boards (its score was rejected)
  std::int64_t reached = 0;  // when the best was set; the earlier of two equal bests ranks first
  std::int64_t win = 0;
  std::int64_t lose = 0;
  std::int64_t fail = 0;
  std::int64_t verified = -1;  // the highest verified score; below 0: none
  bool operator==(const StoredPlayer&) const = default;
};

// A post applied to a player's stored fields (null: a new player): the higher best, and when
// it was set (`reached`, the post's number), the latest name, picture and country, the races
// added up. The verified score stays.
StoredPlayer ApplyPost(const StoredPlayer* before, const ScorePost& post, std::int64_t reached);

class MemoryBoards {
 public:
  MemoryBoards();
  ~MemoryBoards();
  MemoryBoards(const MemoryBoards&) = delete;
  MemoryBoards& operator=(const MemoryBoards&) = delete;

  void Reserve(std::size_t players);
  // Null for an unknown player; valid until that player is put again.
  const StoredPlayer* Find(const std::string& id) const;
  void Put(const std::string& id, const StoredPlayer& player);
  // Forgets the player (nothing when unknown).
  void Remove(const std::string& id);
  // A verdict on the player's `score` (ScoreStore::Judged); false when it changes nothing.
  bool Judge(const std::string& id, std::int64_t score, bool verified);
  // Best first, then the earlier best, then by id (the order of the table's old indexes);
  // the races board holds players with at least one race and ranks by races won, the
  // verified board ranks by verified score.
  std::vector<BoardRow> Board(const BoardQuery& query) const;
  std::int64_t Count() const;
  // Countries that have at least one player, sorted.
  std::vector<std::string> Countries() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
