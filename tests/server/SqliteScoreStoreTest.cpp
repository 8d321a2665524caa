// The SQLite store keeps its boards in memory beside the file: a batch goes into them
// while it is being committed, so a commit that fails must take it out again, and what the
// file holds must read back as the same boards. Each case runs with the machine taken as
// having cores to spare (a writer thread beside a publisher), as busy (the batch published
// and answered where it is written), and switching between the two all the time.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/Spin.h"
#include "server/lib/SqliteScoreStore.h"
#include "tests/support/TempDir.h"

namespace {

using bws::BoardKind;
using bws::BoardQuery;
using bws::ScorePost;

ScorePost Post(const std::string& id, std::int64_t score, const std::string& country = "VN", std::int64_t win = 0) {
  return ScorePost{id, "N" + id, "Null", country, score, win, 0, 0};
}

std::vector<std::string> Rows(bws::ScoreStore& store, BoardKind kind, const std::string& country = "") {
  std::vector<std::string> out;
  for (const auto& r : store.Board(BoardQuery{kind, country, 0, 100})) {
    out.push_back(r.name + "=" + std::to_string(r.value));
  }
  return out;
}

// Another connection to the file, as an operator's tool would open it.
void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

class SqliteScoreStore : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "switching") {
      switching_ = std::thread([this] {
        for (bool spare = true; !stop_; spare = !spare) {
          bws::ForceCoresToSpare(spare);
          std::this_thread::yield();
        }
      });
    } else {
      bws::ForceCoresToSpare(GetParam() == "spare");
    }
  }
  void TearDown() override {
    stop_ = true;
    if (switching_.joinable()) switching_.join();
    bws::ForceCoresToSpare(std::nullopt);
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread switching_;
};

TEST_P(SqliteScoreStore, AFailedCommitLeavesTheBoardsAsTheyWere) {
  bwtest::TempDir dir;
  const std::string path = (dir / "scores.db").string();
  bws::SqliteScoreStore store(path);
  store.Post(Post("a", 100, "VN", 1));
  // The file refuses any change to player "a" and any new player "boom".
  Exec(path,
       "CREATE TRIGGER no_a BEFORE UPDATE ON players WHEN NEW.id = 'a' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
       "CREATE TRIGGER no_boom BEFORE INSERT ON players WHEN NEW.id = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); "
       "END;");

  struct Case {
    const char* what;
    ScorePost post;
  };
  const Case cases[] = {
      {"a raised best, a move and a race", Post("a", 900, "FR", 3)},
      {"a new player", Post("boom", 500, "US", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(store.Post(c.post), std::runtime_error) << c.what;
    EXPECT_EQ(Rows(store, BoardKind::World), (std::vector<std::string>{"Na=100"})) << c.what;
    EXPECT_EQ(Rows(store, BoardKind::Country, "VN"), (std::vector<std::string>{"Na=100"})) << c.what;
    EXPECT_TRUE(Rows(store, BoardKind::Country, "FR").empty()) << c.what;
    EXPECT_TRUE(Rows(store, BoardKind::Country, "US").empty()) << c.what;
    EXPECT_EQ(Rows(store, BoardKind::Multiplayer), (std::vector<std::string>{"Na=1"})) << c.what;
    EXPECT_EQ(store.PlayerCount(), 1) << c.what;
    EXPECT_EQ(store.Countries(), (std::vector<std::string>{"VN"})) << c.what;
  }

  // The store goes on after a failure.
  Exec(path, "DROP TRIGGER no_a; DROP TRIGGER no_boom;");
  store.Post(Post("a", 900, "FR", 3));
  EXPECT_EQ(Rows(store, BoardKind::World), (std::vector<std::string>{"Na=900"}));
  EXPECT_EQ(Rows(store, BoardKind::Multiplayer), (std::vector<std::string>{"Na=4"}));
}

TEST_P(SqliteScoreStore, TheFileReadsBackAsTheBoardsItWasWrittenWith) {
  bwtest::TempDir dir;
  const std::string path = (dir / "scores.db").string();
  std::vector<std::vector<std::string>> before;
  const auto boards = [](bws::ScoreStore& store) {
    std::vector<std::vector<std::string>> all = {Rows(store, BoardKind::World), Rows(store, BoardKind::Multiplayer)};
    for (const auto& c : store.Countries()) all.push_back(Rows(store, BoardKind::Country, c));
    return all;
  };
  {
    bws::SqliteScoreStore store(path);
    // Posts from several threads at once, so batches hold the same player more than once;
    // scores rise and fall, players move and race.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        const char* countries[] = {"VN", "FR", "US"};
        for (int i = 0; i < 150; ++i) {
          const int player = (i * 7 + t) % 40;
          try {
            store.Post(Post("p" + std::to_string(player), (i * 37 + t * 11) % 500, countries[(i + t) % 3], i % 3));
          } catch (...) {
            ++failures;
          }
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    before = boards(store);
    EXPECT_EQ(before.front().size(), 40u);
  }
  bws::SqliteScoreStore reopened(path);
  EXPECT_EQ(boards(reopened), before);
}

INSTANTIATE_TEST_SUITE_P(Machine, SqliteScoreStore, ::testing::Values("spare", "busy", "switching"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
