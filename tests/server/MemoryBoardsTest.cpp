// The in-memory boards against the order SQL gives the same players, after a seeded
// stream of puts with tied bests, country moves, first races and removals.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "server/lib/MemoryBoards.h"

namespace {

using bws::BoardKind;
using bws::BoardQuery;
using bws::BoardRow;
using bws::MemoryBoards;
using bws::StoredPlayer;

// The players mirrored in an SQLite table, read back with ORDER BY (ties by id, as the
// table's key orders them).
class SqlMirror {
 public:
  // The ":memory:" database belongs to this one connection, so each mirror starts empty and its
  // data is gone once the destructor closes it.
  SqlMirror() {
    sqlite3_open(":memory:", &db_);
    // With id as the key, Put can replace and Remove can delete by id alone. TEXT compares byte by
    // byte by default, so in a tie "id10" comes before "id2"; MemoryBoards has to break ties the
    // same way.
    Exec("CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT, avatar TEXT, country TEXT, best INTEGER,"
         " reached INTEGER, win INTEGER, lose INTEGER, fail INTEGER) WITHOUT ROWID");
  }
  ~SqlMirror() { sqlite3_close(db_); }
  SqlMirror(const SqlMirror&) = delete;
  SqlMirror& operator=(const SqlMirror&) = delete;

  void Put(const std::string& id, const StoredPlayer& p) {
    // REPLACE drops an existing row with the same id and writes all nine columns anew, so one
    // statement serves both new and changed players.
    sqlite3_stmt* s = Prepare("INSERT OR REPLACE INTO players VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // SQLITE_TRANSIENT makes SQLite copy the text during the bind, and -1 makes it read up to the
    // terminating NUL.
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, p.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, p.avatar.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, p.country.c_str(), -1, SQLITE_TRANSIENT);
    // The loop binds these to ?5 through ?9, so their order has to match the columns best,
    // reached, win, lose, fail.
    std::int64_t numbers[] = {p.best, p.reached, p.win, p.lose, p.fail};
    for (int i = 0; i < 5; ++i) sqlite3_bind_int64(s, 5 + i, numbers[i]);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }

  void Remove(const std::string& id) {
    sqlite3_stmt* s = Prepare("DELETE FROM players WHERE id = ?1");
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    // A DELETE that matches no row also ends in SQLITE_DONE, so this checks that the statement
    // ran, not that the player existed.
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }

  std::vector<BoardRow> Board(const BoardQuery& q) {
    const char* sql = q.kind == BoardKind::World
                          ? "SELECT name, avatar, best FROM players ORDER BY best DESC, reached, id LIMIT ?1 OFFSET ?2"
                      : q.kind == BoardKind::Country
                          ? "SELECT name, avatar, best FROM players WHERE country = ?3"
                            " ORDER BY best DESC, reached, id LIMIT ?1 OFFSET ?2"
                          : "SELECT name, avatar, win FROM players WHERE win + lose + fail > 0"
                            " ORDER BY win DESC, reached, id LIMIT ?1 OFFSET ?2";
    sqlite3_stmt* s = Prepare(sql);
    // SQLite reads a negative LIMIT as no limit and a negative OFFSET as 0. That sets what
    // MemoryBoards must return for the odd pages below: {-5, 10} gives the first ten rows, {3, -1}
    // everything from the fourth row on.
    sqlite3_bind_int64(s, 1, q.limit);
    sqlite3_bind_int64(s, 2, q.offset);
    if (q.kind == BoardKind::Country) sqlite3_bind_text(s, 3, q.country.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<BoardRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
      rows.push_back(BoardRow{Text(s, 0), Text(s, 1), sqlite3_column_int64(s, 2)});
    }
    sqlite3_finalize(s);
    return rows;
  }

  std::vector<std::string> Countries() {
    sqlite3_stmt* s = Prepare("SELECT DISTINCT country FROM players ORDER BY country");
    std::vector<std::string> out;
    while (sqlite3_step(s) == SQLITE_ROW) out.push_back(Text(s, 0));
    sqlite3_finalize(s);
    return out;
  }

 private:
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
  // The caller must finalize the statement, since sqlite3_close refuses to close a connection that
  // still has open ones. EXPECT_EQ is used because ASSERT_EQ needs a function returning void, as
  // Exec is.
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    return s;
  }
  static std::string Text(sqlite3_stmt* s, int col) {
    // The pointer is null for an SQL NULL and lasts only until the next step or finalize, so the
    // text is copied into a string here.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? p : "";
  }
  sqlite3* db_ = nullptr;
};

std::vector<std::string> Flat(const std::vector<BoardRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name + "|" + r.avatar + "|" + std::to_string(r.value));
  return out;
}

TEST(MemoryBoards, PagesMatchSqlOrderAfterManyChanges) {
  MemoryBoards boards;
  SqlMirror sql;
  // The seed is fixed and the standard defines mt19937's sequence, so a failing step comes back on
  // the next run.
  std::mt19937 rng(1234);
  const std::vector<std::string> countries = {"", "DE", "FR", "US", "VN"};
  std::vector<StoredPlayer> players(300);
  std::vector<bool> known(players.size(), false);
  std::int64_t reached = 0;
  for (int step = 0; step < 4000; ++step) {
    const std::size_t i = rng() % players.size();
    StoredPlayer& p = players[i];
    const std::string id = "id" + std::to_string(i);
    // Now and then a player is taken out (a failed batch's new players are).
    if (known[i] && rng() % 20 == 0) {
      boards.Remove(id);
      sql.Remove(id);
      EXPECT_EQ(boards.Find(id), nullptr);
      known[i] = false;
      // A player who returns later must start with no wins or losses, as a new one would.
      p = StoredPlayer{};
      continue;
    }
    // Few distinct bests and a reached that sometimes repeats, so ties reach the id.
    if (!known[i] || rng() % 3 == 0) p.best = static_cast<std::int64_t>(rng() % 20), p.reached = (reached++) / 2;
    p.name = "N" + std::to_string(rng() % 50);
    p.avatar = rng() % 2 ? "Null" : "pic" + std::to_string(i);
    if (!known[i] || rng() % 5 == 0) p.country = countries[rng() % countries.size()];
    // Wins and losses grow on about a quarter of the puts, so some players have no races yet and
    // must stay off the multiplayer board.
    if (rng() % 4 == 0) p.win += rng() % 3, p.lose += rng() % 2;
    known[i] = true;
    boards.Put(id, p);
    sql.Put(id, p);
    ASSERT_NE(boards.Find(id), nullptr);
    EXPECT_EQ(*boards.Find(id), p);
  }
  EXPECT_EQ(boards.Find("nobody"), nullptr);

  std::int64_t count = 0;
  for (bool k : known) count += k;
  EXPECT_EQ(boards.Count(), count);
  EXPECT_EQ(boards.Countries(), sql.Countries());

  struct Page {
    int offset, limit;
  };
  // With at most 300 players, {280, 30} can run off the end and {1000, 30} starts beyond it.
  const Page pages[] = {{0, 30}, {7, 13}, {50, 50}, {0, 1000}, {280, 30}, {1000, 30}, {0, 0}, {-5, 10}, {3, -1}};
  for (BoardKind kind : {BoardKind::World, BoardKind::Country, BoardKind::Multiplayer}) {
    for (const std::string& country : countries) {
      // The country matters to the country board alone, so the other two kinds run once, with the
      // empty one.
      if (kind != BoardKind::Country && !country.empty()) continue;
      for (const Page& page : pages) {
        BoardQuery q{kind, country, page.offset, page.limit};
        EXPECT_EQ(Flat(boards.Board(q)), Flat(sql.Board(q)))
            << "kind " << static_cast<int>(kind) << " country '" << country << "' offset " << page.offset
            << " limit " << page.limit;
      }
    }
  }
  EXPECT_TRUE(boards.Board(BoardQuery{BoardKind::Country, "XX", 0, 30}).empty());
}

}  // namespace
