#include "server/lib/SqliteScoreStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <thread>

#include "engine/base/LevelLog.h"
#include "server/lib/BatchQueue.h"
#include "server/lib/Http.h"
#include "server/lib/MemoryBoards.h"
#include "server/lib/PostQueue.h"
#include "server/lib/Spin.h"
#include "server/lib/ThreadName.h"
#include "server/lib/WalGatherVfs.h"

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
// The same rule as ApplyPost, which keeps the boards in memory: the higher best (and when it
// was set), the latest name, picture and country, the races added up. On the right of SET
// every column is still the stored row's.
const char* const kUpsert = R"sql(
INSERT INTO players (id, name, avatar, country, best, reached, win, lose, fail)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)
ON CONFLICT (id) DO UPDATE SET name = excluded.name, avatar = excluded.avatar,
  country = excluded.country,
  best = CASE WHEN excluded.best > best THEN excluded.best ELSE best END,
  reached = CASE WHEN excluded.best > best THEN excluded.reached ELSE reached END,
  win = win + excluded.win, lose = lose + excluded.lose, fail = fail + excluded.fail
)sql";

// A million players' rows fit; SQLite's default page cache is 2 MiB.
const char* const kCachePragmas = "PRAGMA cache_size = -131072; PRAGMA mmap_size = 1073741824";

// How far the write-ahead log may grow (the hook counts it in frames of one page). Under a
// steady stream of commits the background checkpoint never reaches the log's end, and the
// log only starts over from its beginning once one has: past this size the writer waits
// between two batches for a checkpoint pass (little is left to copy, but reaching the log's
// end also syncs the database file: about 10 ms), and the file is cut back to this size. A
// post adds about one page, so at a full post rate this happens every five seconds or so: a
// stop that rare stays out of the slowest hundredth of the answers. Syncing the file more
// often, to shorten that pass, slowed every other write more than it saved.
constexpr std::int64_t kWalRestartBytes = 512 * 1024 * 1024;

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
  // For text that outlives the statement's next Reset().
  Statement& BindKept(int i, const std::string& text) {
    Check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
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

// SQLite counts every allocation under one process-wide lock unless told not to; nothing
// here reads the counts. Only possible before SQLite starts, so a process that started it
// already keeps the counting.
void SkipMemoryCounts() {
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}

class Connection {
 public:
  explicit Connection(const std::string& path, std::chrono::milliseconds lockWait = std::chrono::seconds(5)) {
    SkipMemoryCounts();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, WalGatherVfsName()) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, static_cast<int>(lockWait.count()));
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
      : conn(path),
        offers(conn.get(), "SELECT record FROM offers WHERE kind = ?1 ORDER BY position"),
        probe(conn.get(), "SELECT COUNT(*) FROM meta") {
    conn.Exec("PRAGMA query_only = 1");
  }
  Connection conn;
  Statement offers;
  Statement probe;  // a read that touches the file
};

}  // namespace

struct SqliteScoreStore::Impl {
  std::string path;
  Connection writer;
  // Whoever holds `writing` talks to SQLite through `writer`: the writer's thread, or on a
  // busy machine the thread that submitted a post (WriteHere). What follows is its own.
  std::mutex writing;
  Statement upsert;
  Statement begin, commit, rollback;
  std::int64_t nextReached = 1;
  int walFrames = 0;  // in the log after the last commit
  int walRestartFrames = 0;
  std::chrono::steady_clock::time_point lastRestart{};
  std::vector<std::optional<StoredPlayer>> before;
  std::uint64_t handedOn = 0;  // batches given to the publisher
  static constexpr int kRoundsHere = 4;

  // The committed players. A batch is put into them while it is being committed, with
  // readers kept out until the commit is done (or the batch is taken out again when it
  // failed), and its posts are answered after that: a board never shows a post that could
  // still be lost, and a player's own next board shows its acknowledged post.
  mutable std::shared_mutex boardsMutex;
  MemoryBoards boards;
  std::mutex judging;  // verdicts one at a time, on their own connection
  std::unique_ptr<Connection> judge;

  // The writer talks to SQLite and the publisher to memory, side by side on each batch: a
  // batch costs the longer of the two instead of both. On a busy machine whoever writes a
  // batch does both, and answers it too (Write).
  static constexpr int kCommitting = 0, kCommitted = 1, kFailed = 2;
  struct Batch {
    std::vector<PendingPost> posts;
    std::vector<std::int64_t> reached;  // each post's number, given by the writer
    std::atomic<int> state{kCommitting};
    std::exception_ptr error;  // set before `state` says failed
  };
  PostQueue posts;  // a batch is whatever gathered while the one before was committed
  BatchQueue<std::shared_ptr<Batch>> toPublish;
  // Answering a batch's posts (finding each one's connection and its loop) is a third
  // thread's work: the publisher meanwhile puts the next batch into the boards.
  BatchQueue<std::shared_ptr<Batch>> toAnswer;
  std::mutex commitMutex;
  std::condition_variable commitWake;     // a batch's state moved on
  std::condition_variable publishedWake;  // the publisher is done with one more batch
  std::uint64_t publishedCount = 0;       // guarded by commitMutex

  // The checkpointer copies the log back into the file all the time; when the log has grown
  // past its limit the writer asks it for a pass that reaches the log's end and waits for
  // it, and SQLite then starts the log over at the next commit.
  std::mutex checkpointMutex;
  std::condition_variable checkpointWake;
  std::uint64_t passesWanted = 0, passesDone = 0;  // guarded by checkpointMutex
  bool stopping = false;                           // guarded by checkpointMutex

  std::thread writerThread, publisherThread, answerThread, checkpointThread;

  std::mutex readersMutex;
  std::vector<std::unique_ptr<Reader>> idleReaders;

  std::atomic<bool> commitFailed{false};  // the last commit failed
  std::mutex healthMutex;
  std::string lastCommitError;  // guarded by healthMutex

  Impl(const std::string& p, std::chrono::milliseconds lockWait)
      : path(p),
        writer(Open(p), lockWait),
        upsert(writer.get(), kUpsert),
        begin(writer.get(), "BEGIN IMMEDIATE"),
        commit(writer.get(), "COMMIT"),
        rollback(writer.get(), "ROLLBACK") {
    Load();
    SetUpWriter();
    checkpointThread = std::thread([this] { CheckpointLoop(); });
    answerThread = std::thread([this] { AnswerLoop(); });
    publisherThread = std::thread([this] { PublishLoop(); });
    writerThread = std::thread([this] { WriteLoop(); });
  }

  ~Impl() {
    // Posts still waiting are stored and answered first.
    posts.Stop();
    writerThread.join();
    toPublish.Stop();
    publisherThread.join();
    toAnswer.Stop();
    answerThread.join();
    {
      std::lock_guard lock(checkpointMutex);
      stopping = true;
    }
    checkpointWake.notify_all();
    checkpointThread.join();
  }

  // Copies committed pages from the log back into the database every few milliseconds,
  // beside the writer and the readers (a passive checkpoint waits for nobody), so that
  // little is left to copy when the log must start over.
  void CheckpointLoop() {
    NameThisThread("bw-checkpoint");
    Connection c(path);
    c.Exec("PRAGMA synchronous = NORMAL");
    // A connection opens the file (and learns it is in WAL mode) only at its first
    // statement; until then every checkpoint on it fails at once.
    c.Exec("SELECT 1 FROM meta LIMIT 1");
    std::unique_lock lock(checkpointMutex);
    while (!stopping) {
      checkpointWake.wait_for(lock, std::chrono::milliseconds(1),
                              [this] { return stopping || passesWanted > passesDone; });
      const std::uint64_t wanted = passesWanted;
      lock.unlock();
      sqlite3_wal_checkpoint_v2(c.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
      if (wanted > passesDone) {
        passesDone = wanted;
        checkpointWake.notify_all();
      }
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
    // of the players' table, and the log carries whole pages: 512-byte pages hold about eight
    // players, so a post writes an eighth of what 4 KiB pages would (and the log starts over,
    // which stops the writer, an eighth as often), for a tree two levels deeper.
    c.Exec("PRAGMA page_size = 512");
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

  // The writer's connection, before its first batch.
  void SetUpWriter() {
    // In WAL mode NORMAL keeps every committed transaction across a killed process: COMMIT
    // has written it to the log file, which the OS keeps. Only an OS crash or a power cut
    // can lose the last commits, since the log is synced at checkpoints, not at each commit.
    writer.Exec("PRAGMA synchronous = NORMAL");
    writer.Exec(kCachePragmas);
    // Checkpoints run on their own thread, never inside a post's commit.
    writer.Exec("PRAGMA wal_autocheckpoint = 0");
    writer.Exec(("PRAGMA journal_size_limit = " + std::to_string(kWalRestartBytes)).c_str());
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
  }

  void WriteLoop() {
    NameThisThread("bw-sql-writer");
    auto batch = std::make_shared<Batch>();
    while (posts.Take(batch->posts, std::numeric_limits<std::size_t>::max())) {
      {
        std::lock_guard role(writing);
        Write(batch);
      }
      batch = std::make_shared<Batch>();
    }
  }

  // On a machine with no core to spare, waking the writer's thread for a post costs a turn
  // behind the other work: the thread that submits it writes what has gathered itself,
  // unless another thread is writing, which then takes it too (every writer looks at the
  // queue again after letting go). A few rounds at most, then the writer's thread takes over.
  void WriteHere() {
    for (int round = 0; round < kRoundsHere; ++round) {
      if (!writing.try_lock()) return;
      auto batch = std::make_shared<Batch>();
      posts.TakeNow(batch->posts, std::numeric_limits<std::size_t>::max());
      if (!batch->posts.empty()) Write(batch);
      writing.unlock();
      if (posts.Empty()) return;
    }
    posts.WakeSender();
  }

  // With `writing` held: a batch into the file and the boards, its posts answered or handed
  // on to be.
  void Write(const std::shared_ptr<Batch>& batch) {
    for (std::size_t i = 0; i < batch->posts.size(); ++i) batch->reached.push_back(nextReached++);
    if (CoresToSpare()) {
      ++handedOn;
      toPublish.Push(std::shared_ptr<Batch>(batch));
      const int state = Commit(*batch);
      {
        std::lock_guard lock(commitMutex);
        batch->state.store(state, std::memory_order_release);
      }
      commitWake.notify_one();
    } else {
      // With no core to spare, each hand-over waits behind the machine's other work for
      // the next thread's turn: the batch goes into the boards and is answered here, so a
      // post waits for one turn or two (its event thread's, and the writer's when it is
      // another) instead of four. The batches handed on before go into the boards first.
      AwaitPublished(handedOn);
      std::unique_lock lock(boardsMutex);
      PutIntoBoards(*batch, before);
      const int state = Commit(*batch);
      batch->state.store(state, std::memory_order_release);
      if (state == kFailed) TakeOutOfBoards(*batch, before);
      lock.unlock();
      PostQueue::Finish(batch->posts, batch->error);
    }
    // A log the checkpointer could not empty (a reader held it) is not asked for again at
    // once: each ask stops the writer for a pass.
    const auto now = std::chrono::steady_clock::now();
    if (walFrames > walRestartFrames && now - lastRestart > std::chrono::milliseconds(50)) {
      lastRestart = now;
      std::unique_lock lock(checkpointMutex);
      const std::uint64_t wanted = ++passesWanted;
      checkpointWake.notify_all();
      checkpointWake.wait(lock, [&] { return passesDone >= wanted; });
    }
  }

  // The batch into the file in one transaction: kCommitted, or kFailed with its error kept.
  int Commit(Batch& batch) {
    try {
      begin.Run();
      for (std::size_t i = 0; i < batch.posts.size(); ++i) Store(batch.posts[i].post, batch.reached[i]);
      commit.Run();
      if (commitFailed.load(std::memory_order_relaxed)) NoteCommit(nullptr);
      return kCommitted;
    } catch (...) {
      nextReached -= static_cast<std::int64_t>(batch.reached.size());
      upsert.Reset();  // a failed step leaves it mid-way
      try {
        rollback.Run();
      } catch (...) {
      }
      batch.error = std::current_exception();
      NoteCommit(batch.error);
      return kFailed;
    }
  }

  // What the last commit ended with, for Health(): the writer's thread only writes it.
  void NoteCommit(std::exception_ptr error) {
    std::string why;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
        why = "unknown error";
      }
    }
    // Told when it starts failing, when the reason changes and when it works again; not
    // for every batch of a failing disk.
    std::lock_guard lock(healthMutex);
    if (why != lastCommitError) {
      if (!why.empty()) {
        BW_LOG_ERROR("commits of posts fail: %s", why.c_str());
      } else {
        BW_LOG_INFO("commits of posts succeed again");
      }
    }
    lastCommitError = std::move(why);
    commitFailed.store(error != nullptr, std::memory_order_relaxed);
  }

  // One post into the file, keeping the higher best.
  void Store(const ScorePost& s, std::int64_t number) {
    upsert.BindKept(1, s.id).BindKept(2, s.name).BindKept(3, s.avatar).BindKept(4, s.country);
    upsert.Bind(5, s.score).Bind(6, number).Bind(7, s.win).Bind(8, s.lose).Bind(9, s.fail);
    upsert.Run();
  }

  // With boardsMutex held: the batch into the boards, what it replaced kept in `before`.
  void PutIntoBoards(const Batch& batch, std::vector<std::optional<StoredPlayer>>& before) {
    before.clear();
    for (std::size_t i = 0; i < batch.posts.size(); ++i) {
      const ScorePost& s = batch.posts[i].post;
      const StoredPlayer* was = boards.Find(s.id);
      before.push_back(was ? std::optional<StoredPlayer>(*was) : std::nullopt);
      boards.Put(s.id, ApplyPost(was, s, batch.reached[i]));
    }
  }

  // Back as they were, the last post first (a player may post twice in a batch).
  void TakeOutOfBoards(const Batch& batch, const std::vector<std::optional<StoredPlayer>>& before) {
    for (std::size_t i = batch.posts.size(); i-- > 0;) {
      const std::string& id = batch.posts[i].post.id;
      if (before[i]) {
        boards.Put(id, *before[i]);
      } else {
        boards.Remove(id);
      }
    }
  }

  // Each batch into the boards while the writer commits it, then on to the answers.
  void PublishLoop() {
    NameThisThread("bw-publisher");
    std::vector<std::shared_ptr<Batch>> batches;
    std::vector<std::optional<StoredPlayer>> before;
    while (toPublish.Take(batches, std::numeric_limits<std::size_t>::max())) {
      for (auto& batch : batches) {
        std::unique_lock lock(boardsMutex);
        PutIntoBoards(*batch, before);
        const int state = AwaitCommit(*batch);
        if (state == kFailed) TakeOutOfBoards(*batch, before);
        lock.unlock();
        toAnswer.Push(std::move(batch));
        {
          std::lock_guard published(commitMutex);
          ++publishedCount;
        }
        publishedWake.notify_one();
      }
    }
  }

  void AnswerLoop() {
    NameThisThread("bw-answers");
    std::vector<std::shared_ptr<Batch>> batches;
    while (toAnswer.Take(batches, std::numeric_limits<std::size_t>::max())) {
      AnswerBatch together;  // one hand-over to each loop for all of them
      for (auto& batch : batches) PostQueue::Finish(batch->posts, batch->error);
    }
  }

  // Until the publisher has put `handedOn` batches into the boards.
  void AwaitPublished(std::uint64_t handedOn) {
    std::unique_lock lock(commitMutex);
    publishedWake.wait(lock, [&] { return publishedCount >= handedOn; });
  }

  int AwaitCommit(const Batch& batch) {
    // A commit takes a fraction of a millisecond: looking again costs less than sleeping.
    const auto done = [&] { return batch.state.load(std::memory_order_acquire) != kCommitting; };
    if (LookAgain(done, 4 * LookAgainFor())) return batch.state.load(std::memory_order_acquire);
    std::unique_lock lock(commitMutex);
    commitWake.wait(lock, done);
    return batch.state.load(std::memory_order_acquire);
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

SqliteScoreStore::SqliteScoreStore(const std::string& path, std::chrono::milliseconds lockWait)
    : impl_(std::make_unique<Impl>(path, lockWait)) {}
SqliteScoreStore::~SqliteScoreStore() = default;

void SqliteScoreStore::PostAsync(ScorePost post, PostDone done) {
  if (CoresToSpare()) return impl_->posts.Submit(std::move(post), std::move(done));
  impl_->posts.Submit(std::move(post), std::move(done), false);
  // Once the event thread has read the other posts at hand too: one batch for them all.
  AtRoundEnd(impl_.get(), [](void* impl) { static_cast<Impl*>(impl)->WriteHere(); });
}

std::vector<BoardRow> SqliteScoreStore::Board(const BoardQuery& query) {
  std::shared_lock lock(impl_->boardsMutex);
  return impl_->boards.Board(query);
}

std::optional<std::vector<BoardRow>> SqliteScoreStore::QuickBoard(const BoardQuery& query) { return Board(query); }

std::int64_t SqliteScoreStore::PlayerCount() {
  std::shared_lock lock(impl_->boardsMutex);
  return impl_->boards.Count();
}

void SqliteScoreStore::Judged(const std::string& id, std::int64_t score, bool verified) {
  std::lock_guard judging(impl_->judging);
  std::int64_t fallback = -1;  // a rejected best's stand-in: the highest verified score left
  bool bestMoves = false;      // only then is the table written (a restart follows every verdict again)
  {
    std::shared_lock lock(impl_->boardsMutex);
    const StoredPlayer* p = impl_->boards.Find(id);
    if (!p) return;
    if (p->verified != score) fallback = p->verified;
    bestMoves = verified ? p->best < score : p->best == score;
  }
  if (bestMoves) {
    if (!impl_->judge) impl_->judge = std::make_unique<Connection>(impl_->path);
    // Verified: a best below the score rises to it. Rejected: a best of that score falls back.
    Statement update(impl_->judge->get(), verified ? "UPDATE players SET best = ?2 WHERE id = ?1 AND best < ?2"
                                                   : "UPDATE players SET best = ?3 WHERE id = ?1 AND best = ?2");
    update.Bind(1, id).Bind(2, score);
    if (!verified) update.Bind(3, fallback);
    update.Run();
  }
  std::unique_lock lock(impl_->boardsMutex);
  impl_->boards.Judge(id, score, verified);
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

StoreHealth SqliteScoreStore::Health() {
  if (impl_->commitFailed.load(std::memory_order_relaxed)) {
    std::lock_guard lock(impl_->healthMutex);
    return StoreHealth{false, "the last commit failed: " + impl_->lastCommitError};
  }
  try {
    impl_->WithReader([](Reader& r) {
      r.probe.Step();
      r.probe.Reset();
    });
    return {};
  } catch (const std::exception& e) {
    return StoreHealth{false, e.what()};
  }
}

}  // namespace bws
