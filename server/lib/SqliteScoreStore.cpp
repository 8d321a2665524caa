#include "server/lib/SqliteScoreStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "server/lib/MemoryBoards.h"
#include "server/lib/PostQueue.h"

namespace bws {
namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  avatar TEXT NOT NULL,
  country TEXT NOT NULL,
  best INTEGER NOT NULL,
  reached INTEGER NOT NULL,
  win INTEGER NOT NULL DEFAULT 0,
  lose INTEGER NOT NULL DEFAULT 0,
  fail INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS offers (
  kind TEXT NOT NULL,
  position INTEGER NOT NULL,
  record TEXT NOT NULL,
  PRIMARY KEY (kind, position)
);
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// The boards are ordered in memory (MemoryBoards), so the table needs no index of its own:
// every index was one more random page rewritten by each post. Older files lose theirs.
const char* const kDropBoardIndexes = R"sql(
DROP INDEX IF EXISTS players_best;
DROP INDEX IF EXISTS players_country;
DROP INDEX IF EXISTS players_races;
)sql";

const char* const kLoad =
    "SELECT id, name, avatar, country, best, reached, win, lose, fail FROM players";
// The writer knows each player's stored row from memory, so a post writes the whole new row
// in one statement without reading it first.
const char* const kUpsert = R"sql(
INSERT INTO players (id, name, avatar, country, best, reached, win, lose, fail)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)
ON CONFLICT (id) DO UPDATE SET name = excluded.name, avatar = excluded.avatar,
  country = excluded.country, best = excluded.best, reached = excluded.reached,
  win = excluded.win, lose = excluded.lose, fail = excluded.fail
)sql";

// A million players' rows fit; SQLite's default page cache is 2 MiB.
const char* const kCachePragmas = "PRAGMA cache_size = -131072; PRAGMA mmap_size = 1073741824";

// How far the write-ahead log may grow (the hook counts it in frames of one page). Under a
// steady stream of commits the background checkpoint never reaches the log's end, and the
// log only starts over from its beginning once one has: past this size the writer finishes
// the checkpoint itself between two batches (the background one has copied most of it
// already) and cuts the file back to this size.
constexpr std::int64_t kWalRestartBytes = 67108864;
const char* const kWalSizeLimit = "PRAGMA journal_size_limit = 67108864";

const char* OfferKey(OfferKind kind) { return kind == OfferKind::Missions ? "missions" : "challenge"; }

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      Fail(db, "prepare");
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, const std::string& text) {
    Check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int i, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, i, value));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "step");
  }
  void Run() {
    while (Step()) {
    }
    Reset();
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(db_, "bind");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  explicit Connection(const std::string& path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* get() const { return db_; }
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : "unknown error";
      sqlite3_free(err);
      throw std::runtime_error(why);
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

// A reading connection for the offers (the boards are read from memory).
struct Reader {
  explicit Reader(const std::string& path)
      : conn(path), offers(conn.get(), "SELECT record FROM offers WHERE kind = ?1 ORDER BY position") {
    conn.Exec("PRAGMA query_only = 1");
  }
  Connection conn;
  Statement offers;
};

}  // namespace

struct SqliteScoreStore::Impl {
  std::string path;
  Connection writer;
  Statement upsert;
  Statement begin, commit, rollback;
  std::int64_t nextReached = 1;
  int walFrames = 0;  // in the log after the last commit; the writer's thread only
  int walRestartFrames = 0;

  // The committed players: the writer changes them only after a commit and before answering
  // its posts, so a board never shows a post that could still be lost and a player's own
  // next board shows its acknowledged post. Readers share the lock.
  mutable std::shared_mutex boardsMutex;
  MemoryBoards boards;

  // One writer: a batch is whatever gathered while the one before was committed.
  PostQueue posts{std::numeric_limits<std::size_t>::max()};
  std::mutex stopMutex;
  bool stopping = false;
  std::thread writerThread;
  std::thread checkpointThread;
  std::condition_variable checkpointWake;

  std::mutex readersMutex;
  std::vector<std::unique_ptr<Reader>> idleReaders;

  explicit Impl(const std::string& p)
      : path(p),
        writer(Open(p)),
        upsert(writer.get(), kUpsert),
        begin(writer.get(), "BEGIN IMMEDIATE"),
        commit(writer.get(), "COMMIT"),
        rollback(writer.get(), "ROLLBACK") {
    Load();
    writerThread = std::thread([this] { WriteLoop(); });
    checkpointThread = std::thread([this] { CheckpointLoop(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(stopMutex);
      stopping = true;
    }
    posts.Stop();
    checkpointWake.notify_all();
    writerThread.join();
    checkpointThread.join();
  }

  // Copies committed pages from the WAL back into the database every 50 ms, in small steps,
  // beside the writer and the readers (a passive checkpoint waits for nobody).
  void CheckpointLoop() {
    Connection c(path);
    std::unique_lock lock(stopMutex);
    while (!stopping) {
      checkpointWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping; });
      lock.unlock();
      sqlite3_wal_checkpoint_v2(c.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  }

  void Load() {
    Statement count(writer.get(), "SELECT COUNT(*) FROM players");
    if (count.Step()) boards.Reserve(static_cast<std::size_t>(count.Int(0)));
    count.Reset();
    Statement all(writer.get(), kLoad);
    std::int64_t last = 0;
    while (all.Step()) {
      StoredPlayer p{all.Text(1), all.Text(2), all.Text(3), all.Int(4), all.Int(5), all.Int(6), all.Int(7), all.Int(8)};
      last = std::max(last, p.reached);
      boards.Put(all.Text(0), p);
    }
    all.Reset();
    nextReached = last + 1;
  }

  // Sets the file up and hands its path on to the writer's connection.
  static std::string Open(const std::string& p) {
    Connection c(p);
    // New files only (a file keeps the size it was made with). A post rewrites one random leaf
    // of the players' table, and the log and its checkpoints carry whole pages: 1 KiB pages
    // hold about twenty players, so that costs a quarter of 4 KiB pages, for a tree one level
    // deeper.
    c.Exec("PRAGMA page_size = 1024");
    c.Exec("PRAGMA journal_mode = WAL");
    c.Exec(kSchema);
    c.Exec(kDropBoardIndexes);
    // The first start fills the offers; an operator who empties a list keeps it empty.
    Statement seeded(c.get(), "SELECT value FROM meta WHERE key = 'offers-seeded'");
    bool has = seeded.Step();
    seeded.Reset();
    if (!has) {
      c.Exec("BEGIN IMMEDIATE");
      Statement add(c.get(), "INSERT OR REPLACE INTO offers (kind, position, record) VALUES (?1, ?2, ?3)");
      for (OfferKind kind : {OfferKind::Missions, OfferKind::Challenge}) {
        std::int64_t i = 0;
        for (const auto& record : DefaultOffers(kind)) {
          add.Bind(1, std::string(OfferKey(kind))).Bind(2, i++).Bind(3, record).Run();
        }
      }
      c.Exec("INSERT INTO meta (key, value) VALUES ('offers-seeded', '1')");
      c.Exec("COMMIT");
    }
    return p;
  }

  void WriteLoop() {
    // In WAL mode NORMAL keeps every committed transaction across a killed process: COMMIT
    // has written it to the log file, which the OS keeps. Only an OS crash or a power cut
    // can lose the last commits, since the log is synced at checkpoints, not at each commit.
    writer.Exec("PRAGMA synchronous = NORMAL");
    writer.Exec(kCachePragmas);
    // Checkpoints run on their own thread (CheckpointLoop), never inside a post's commit; the
    // writer only finishes one when the log has grown past its limit, after answering.
    writer.Exec("PRAGMA wal_autocheckpoint = 0");
    writer.Exec(kWalSizeLimit);
    Statement pageSize(writer.get(), "PRAGMA page_size");
    walRestartFrames = static_cast<int>(kWalRestartBytes / (pageSize.Step() ? pageSize.Int(0) : 4096));
    pageSize.Reset();
    sqlite3_wal_hook(
        writer.get(),
        [](void* self, sqlite3*, const char*, int frames) {
          static_cast<Impl*>(self)->walFrames = frames;
          return SQLITE_OK;
        },
        this);
    // This batch's players as they will be once it is committed; a player who posts twice
    // in one batch builds on the first post.
    std::unordered_map<std::string, StoredPlayer> changed;
    while (auto batch = posts.Take()) {
      std::exception_ptr error;
      changed.clear();
      try {
        begin.Run();
        for (const auto& p : batch->posts) Store(p, changed);
        commit.Run();
        std::unique_lock lock(boardsMutex);
        for (const auto& [id, player] : changed) boards.Put(id, player);
      } catch (...) {
        error = std::current_exception();
        upsert.Reset();  // a failed step leaves it mid-way
        try {
          rollback.Run();
        } catch (...) {
        }
      }
      posts.Finish(*batch, error);
      if (walFrames > walRestartFrames) {
        sqlite3_wal_checkpoint_v2(writer.get(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        walFrames = 0;
      }
    }
  }

  // Keeps the higher best, the latest name, picture and country, adds the races. Only the
  // writer's thread changes `boards`, so it reads them here without the lock.
  void Store(const ScorePost& s, std::unordered_map<std::string, StoredPlayer>& changed) {
    const StoredPlayer* before = nullptr;
    if (auto it = changed.find(s.id); it != changed.end()) {
      before = &it->second;
    } else {
      before = boards.Find(s.id);
    }
    const std::int64_t reached = nextReached++;
    StoredPlayer after;
    if (before) {
      after = *before;
      if (s.score > before->best) after.best = s.score, after.reached = reached;
    } else {
      after.best = s.score;
      after.reached = reached;
    }
    after.name = s.name;
    after.avatar = s.avatar;
    after.country = s.country;
    after.win += s.win;
    after.lose += s.lose;
    after.fail += s.fail;
    if (before && after == *before) return;
    upsert.Bind(1, s.id).Bind(2, after.name).Bind(3, after.avatar).Bind(4, after.country);
    upsert.Bind(5, after.best).Bind(6, after.reached).Bind(7, after.win).Bind(8, after.lose).Bind(9, after.fail);
    upsert.Run();
    changed[s.id] = std::move(after);
  }

  std::unique_ptr<Reader> TakeReader() {
    {
      std::lock_guard lock(readersMutex);
      if (!idleReaders.empty()) {
        auto r = std::move(idleReaders.back());
        idleReaders.pop_back();
        return r;
      }
    }
    return std::make_unique<Reader>(path);
  }
  void GiveBack(std::unique_ptr<Reader> r) {
    std::lock_guard lock(readersMutex);
    idleReaders.push_back(std::move(r));
  }
  template <class F>
  auto WithReader(F&& f) {
    auto r = TakeReader();
    struct Back {
      Impl* impl;
      std::unique_ptr<Reader>& r;
      ~Back() { impl->GiveBack(std::move(r)); }
    } back{this, r};
    return f(*r);
  }
};

SqliteScoreStore::SqliteScoreStore(const std::string& path) : impl_(std::make_unique<Impl>(path)) {}
SqliteScoreStore::~SqliteScoreStore() = default;

void SqliteScoreStore::Post(const ScorePost& post) {
  impl_->posts.Submit(post);
}

std::vector<BoardRow> SqliteScoreStore::Board(const BoardQuery& query) {
  std::shared_lock lock(impl_->boardsMutex);
  return impl_->boards.Board(query);
}

std::int64_t SqliteScoreStore::PlayerCount() {
  std::shared_lock lock(impl_->boardsMutex);
  return impl_->boards.Count();
}

std::vector<std::string> SqliteScoreStore::Countries() {
  std::shared_lock lock(impl_->boardsMutex);
  return impl_->boards.Countries();
}

std::vector<std::string> SqliteScoreStore::Offers(OfferKind kind) {
  return impl_->WithReader([&](Reader& r) {
    std::vector<std::string> out;
    r.offers.Bind(1, std::string(OfferKey(kind)));
    while (r.offers.Step()) out.push_back(r.offers.Text(0));
    r.offers.Reset();
    return out;
  });
}

void SqliteScoreStore::ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) {
  // Rare operator edits: their own connection, so they never wait behind the post queue's lock.
  Connection c(impl_->path);
  c.Exec("BEGIN IMMEDIATE");
  try {
    Statement clear(c.get(), "DELETE FROM offers WHERE kind = ?1");
    clear.Bind(1, std::string(OfferKey(kind))).Run();
    Statement add(c.get(), "INSERT INTO offers (kind, position, record) VALUES (?1, ?2, ?3)");
    std::int64_t i = 0;
    for (const auto& record : records) add.Bind(1, std::string(OfferKey(kind))).Bind(2, i++).Bind(3, record).Run();
    c.Exec("COMMIT");
  } catch (...) {
    c.Exec("ROLLBACK");
    throw;
  }
}

}  // namespace bws
