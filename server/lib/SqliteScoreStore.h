#pragma once
// Players and offers in one SQLite file (WAL), the boards ordered in memory beside it. Posts
// go through one writer thread that commits whatever has queued up in a single transaction,
// so many concurrent posts cost one commit, and a post is answered only after its commit.
#include <chrono>
#include <memory>
#include <string>

#include "server/lib/ScoreStore.h"

namespace bws {

class SqliteScoreStore final : public ScoreStore {
 public:
  // Creates the file and its tables when missing. Throws std::runtime_error when the
  // file cannot be opened or is not this service's database. `lockWait`: how long a commit
  // waits for another program that holds the file's write lock before its posts fail.
  explicit SqliteScoreStore(const std::string& path, std::chrono::milliseconds lockWait = std::chrono::seconds(5));
  ~SqliteScoreStore() override;
  SqliteScoreStore(const SqliteScoreStore&) = delete;
  SqliteScoreStore& operator=(const SqliteScoreStore&) = delete;

  void PostAsync(ScorePost post, PostDone done) override;
  std::vector<BoardRow> Board(const BoardQuery& query) override;
  // Always answers: the boards are kept in memory.
  std::optional<std::vector<BoardRow>> QuickBoard(const BoardQuery& query) override;
  std::int64_t PlayerCount() override;
  // Written through at once on a connection of its own (verdicts are rare), then into memory.
  void Judged(const std::string& id, std::int64_t score, bool verified) override;
  std::vector<std::string> Countries() override;
  std::vector<std::string> Offers(OfferKind kind) override;
  void ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) override;
  // Unreachable while the last commit failed (until one succeeds again) or the file cannot
  // be read.
  StoreHealth Health() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
