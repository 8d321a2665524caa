#pragma once
// Where the leaderboard service keeps players and offers. Implementations are safe to
// call from many request threads at once.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bws {

// One accepted score post, already checked and cleaned.
struct ScorePost {
  std::string id;
  std::string name;
  std::string avatar;
  std::string country;
  std::int64_t score = 0;
  std::int64_t win = 0;
  std::int64_t lose = 0;
  std::int64_t fail = 0;
};

struct BoardRow {
  std::string name;
  std::string avatar;
  std::int64_t value = 0;  // best score, or races won on the multiplayer board
  std::string id = {};     // the player's; never sent to the game
  bool verified = false;   // a replay of this score was played again and reached it
};

// Verified: each player's highest score whose replay was verified (none: not listed).
enum class BoardKind { World, Country, Multiplayer, Verified };

struct BoardQuery {
  BoardKind kind = BoardKind::World;
  std::string country;  // Country boards only
  int offset = 0;
  int limit = 30;
};

enum class OfferKind { Missions, Challenge };

struct StoreHealth {
  bool reachable = true;
  std::string problem;  // what went wrong, when not reachable
};

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;
  // Called once a post is durable (null) or has failed (what stopped it), from any thread,
  // possibly before PostAsync returns.
  using PostDone = std::function<void(std::exception_ptr)>;
  // Keeps the higher of the stored and the posted best, replaces name, picture and
  // country, adds the race counters; `done` is called when the change is durable. A post
  // still waiting when the store is destroyed is stored first.
  virtual void PostAsync(ScorePost post, PostDone done) = 0;
  // PostAsync, waiting for it; rethrows its failure.
  void Post(const ScorePost& post);
  // Best first (most races won on the multiplayer board); equal values in an order
  // the store keeps stable between reads.
  virtual std::vector<BoardRow> Board(const BoardQuery& query) = 0;
  // Board(query) when the store can answer from this process's memory at once, without
  // waiting on disk or network; else nothing.
  virtual std::optional<std::vector<BoardRow>> QuickBoard(const BoardQuery& query) = 0;
  virtual std::int64_t PlayerCount() = 0;
  // A verify worker's verdict on `score`, a best `id` posted. Verified: the score enters the
  // verified board (and the player's best, were it lower). Rejected: when it is the player's
  // best, the player falls back to their highest verified score, or leaves the score boards
  // until their next post; the races board is left alone. Applying a verdict twice changes
  // nothing more.
  virtual void Judged(const std::string& id, std::int64_t score, bool verified) = 0;
  // Countries that have at least one player, sorted.
  virtual std::vector<std::string> Countries() = 0;

  // The offers the operator lists, in their order.
  virtual std::vector<std::string> Offers(OfferKind kind) = 0;
  virtual void ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) = 0;

  // Whether the store answers now; may wait on its disk or network. By default, whether it
  // can count its players.
  virtual StoreHealth Health();
};

// The few offers a new store starts with.
std::vector<std::string> DefaultOffers(OfferKind kind);

}  // namespace bws
