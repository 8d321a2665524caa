/*
 * Holds posted replays until a worker judges them, in an SQLite file or in Redis behind the same
 * interface. A replay enters by Add, is claimed by Take for claimMs and leaves by Judge, which
 * records the verdict and may keep the packed body as the device's best. A claim that runs out is
 * offered again, so one replay can be judged twice. Registered builds steer Take: a worker gets
 * its own build's replays, those without content and those of unregistered builds, while Waiting
 * counts those of other registered builds. JudgedSince follows the verdicts by a cursor whose form
 * differs between the stores.
 */
#include "server/lib/ReplayQueue.h"

#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>

#include "server/lib/RedisCluster.h"
#include "server/lib/RedisLink.h"
#include "server/lib/RedisSlots.h"

namespace bws {
namespace {

// Wall-clock time, not a steady clock: the value is stored in the file and compared by other
// processes and after restarts.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- SQLite ---------------------------------------------------------------------------

class Statement {
 public:
  // When preparing fails, SQLite leaves s_ null and the destructor does not run, so throwing from
  // here leaks no statement.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be bound.
    // Parameters count from 1, while the columns read by Int and Text count from 0.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int i, const std::string& v) {
    sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, long long v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  long long Int(int i) const { return sqlite3_column_int64(s_, i); }
  std::string Text(int i) const {
    // Read as bytes with a length, so zero bytes inside a packed body survive. SQLite gives a null
    // pointer for NULL and for an empty blob; both become an empty string.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
  }

 private:
  [[noreturn]] void Fail() const { throw std::runtime_error(std::string("replay queue: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// One connection shared by all callers and opened without SQLite's own locking, so each public
// method holds mutex_ from preparing its statement to reading its last row. Exec takes no lock
// itself: its callers already hold mutex_, or are the constructor.
class SqliteReplayQueue final : public ReplayQueue {
 public:
  SqliteReplayQueue(const std::string& file, std::string worker, std::int64_t claimMs)
      : worker_(std::move(worker)), claimMs_(claimMs) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails. The message belongs to that
      // handle, so it is copied before the close.
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file + ": " + why);
    }
    // The server writes the same file: wait for its commits rather than fail.
    sqlite3_busy_timeout(db_, 10'000);
    // Write-ahead logging lets readers go on while another process commits. It is set after the
    // busy timeout because the switch itself may have to wait for a lock.
    Exec("PRAGMA journal_mode=WAL");
    Exec("CREATE TABLE IF NOT EXISTS replay_queue(id INTEGER PRIMARY KEY, device TEXT NOT NULL, score INTEGER NOT "
         "NULL, content TEXT NOT NULL, body BLOB NOT NULL, posted INTEGER NOT NULL, taken_by TEXT, taken_at INTEGER)");
    // This table has no INTEGER PRIMARY KEY, so SQLite numbers its rows in a hidden rowid, which
    // JudgedSince uses as its cursor. A WITHOUT ROWID table would break that.
    Exec("CREATE TABLE IF NOT EXISTS replay_verdicts(device TEXT NOT NULL, score INTEGER NOT NULL, verified INTEGER "
         "NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(device, score))");
    Exec("CREATE TABLE IF NOT EXISTS replay_builds(content TEXT PRIMARY KEY)");
    Exec("CREATE TABLE IF NOT EXISTS replay_kept(device TEXT PRIMARY KEY, score INTEGER NOT NULL, body BLOB NOT NULL)");
  }
  ~SqliteReplayQueue() override { sqlite3_close(db_); }

  void Add(const std::string& device, long long score, const std::string& content, const std::string& packed) override {
    std::lock_guard lock(mutex_);
    Statement(db_, "INSERT INTO replay_queue(device, score, content, body, posted) VALUES(?, ?, ?, ?, ?)")
        .Bind(1, device)
        .Bind(2, score)
        .Bind(3, content)
        .Blob(4, packed)
        .Bind(5, static_cast<long long>(NowMs()))
        .Step();
  }
  void AddBuild(const std::string& content) override {
    std::lock_guard lock(mutex_);
    Statement(db_, "INSERT OR IGNORE INTO replay_builds VALUES(?)").Bind(1, content).Step();
  }
  bool KnownBuild(const std::string& content) override {
    std::lock_guard lock(mutex_);
    return Statement(db_, "SELECT 1 FROM replay_builds WHERE content = ?").Bind(1, content).Step();
  }
  std::vector<QueuedReplay> Take(const std::string& content, std::size_t count) override {
    std::lock_guard lock(mutex_);
    std::vector<QueuedReplay> out;
    const long long now = NowMs();
    // Takes the write lock before the SELECT. With a plain BEGIN two workers could read the same
    // free rows before either had marked them.
    Exec("BEGIN IMMEDIATE");
    try {
      // A row is free when nobody has taken it or its claim is at least claimMs old: with claimMs
      // 60000 and now 1000000, a row taken at 940000 or earlier is offered again. Replays of
      // another registered build are passed over, and the oldest ids go first.
      Statement pick(db_,
                     "SELECT id, device, score, content, body FROM replay_queue WHERE (taken_at IS NULL OR taken_at "
                     "<= ?) AND (content = ? OR content = '' OR content NOT IN (SELECT content FROM replay_builds)) "
                     "ORDER BY id LIMIT ?");
      pick.Bind(1, now - claimMs_).Bind(2, content).Bind(3, static_cast<long long>(count));
      while (pick.Step())
        out.push_back({std::to_string(pick.Int(0)), pick.Text(1), pick.Int(2), pick.Text(3), pick.Text(4)});
      // The marking waits until pick has run to its end, so the rows being read are not changed
      // under the open SELECT.
      for (const QueuedReplay& r : out)
        Statement(db_, "UPDATE replay_queue SET taken_by = ?, taken_at = ? WHERE id = ?")
            .Bind(1, worker_)
            .Bind(2, now)
            .Bind(3, std::stoll(r.id))
            .Step();
      Exec("COMMIT");
    } catch (...) {
      // pick and the other statements live inside the try block, so they are finalized before the
      // rollback. The error then goes on to the caller, who gets no rows.
      Exec("ROLLBACK");
      throw;
    }
    return out;
  }
  void Judge(const QueuedReplay& replay, const ReplayVerdict& verdict) override {
    std::lock_guard lock(mutex_);
    // Verdict, kept body and removal from the queue commit together. If the process dies halfway,
    // the replay is still queued and is handed out again once its claim runs out.
    Exec("BEGIN IMMEDIATE");
    try {
      Statement(db_, "INSERT OR REPLACE INTO replay_verdicts VALUES(?, ?, ?, ?, ?)")
          .Bind(1, replay.device)
          .Bind(2, replay.score)
          .Bind(3, verdict.verified ? 1LL : 0LL)
          .Bind(4, verdict.reason)
          .Bind(5, static_cast<long long>(NowMs()))
          .Step();
      // One body is kept per device, and the WHERE lets only an equal or higher score replace it:
      // with 500 kept, a verified 450 changes nothing, while 500 or 520 overwrites both score and
      // body.
      if (verdict.verified)
        Statement(db_,
                  "INSERT INTO replay_kept VALUES(?, ?, ?) ON CONFLICT(device) DO UPDATE SET score = excluded.score, "
                  "body = excluded.body WHERE excluded.score >= replay_kept.score")
            .Bind(1, replay.device)
            .Bind(2, replay.score)
            .Blob(3, replay.packed)
            .Step();
      Statement(db_, "DELETE FROM replay_queue WHERE id = ?").Bind(1, std::stoll(replay.id)).Step();
      Exec("COMMIT");
    } catch (...) {
      Exec("ROLLBACK");
      throw;
    }
  }
  std::size_t Waiting(const std::string& content) override {
    std::lock_guard lock(mutex_);
    // Counts claimed rows as well as free ones. Replays of unregistered builds are left out
    // because Take gives them to a worker of any build.
    Statement s(db_,
                "SELECT count(*) FROM replay_queue WHERE content != ? AND content IN (SELECT content FROM "
                "replay_builds)");
    // count(*) yields exactly one row even for an empty table, so the result of Step needs no
    // check.
    s.Bind(1, content).Step();
    return static_cast<std::size_t>(s.Int(0));
  }
  bool Verdict(const std::string& device, long long score, ReplayVerdict* out) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT verified, reason FROM replay_verdicts WHERE device = ? AND score = ?");
    s.Bind(1, device).Bind(2, score);
    // No row means the score has not been judged; out is then left untouched. A caller that only
    // wants to know whether a verdict exists may pass null.
    if (!s.Step()) return false;
    if (out) *out = {s.Int(0) != 0, s.Text(1)};
    return true;
  }
  bool Kept(const std::string& device, long long score, std::string* packed) override {
    std::lock_guard lock(mutex_);
    // Only the score held at the moment matches: once a better replay has replaced it, asking for
    // the older score returns false.
    Statement s(db_, "SELECT body FROM replay_kept WHERE device = ? AND score = ?");
    s.Bind(1, device).Bind(2, score);
    if (!s.Step()) return false;
    if (packed) *packed = s.Text(0);
    return true;
  }
  // A verdict written again (INSERT OR REPLACE) gets a new rowid, past every cursor.
  std::vector<JudgedScore> JudgedSince(std::string& cursor, std::size_t count) override {
    std::lock_guard lock(mutex_);
    // Rowids start at 1 here, so an empty cursor reads from the first verdict.
    const long long after = cursor.empty() ? 0 : std::atoll(cursor.c_str());
    Statement s(db_, "SELECT rowid, device, score, verified FROM replay_verdicts WHERE rowid > ? ORDER BY rowid LIMIT ?");
    s.Bind(1, after).Bind(2, static_cast<long long>(count));
    std::vector<JudgedScore> out;
    while (s.Step()) {
      // Moves with each row, so the next call goes on after the last one returned: from "3" with
      // rows 4 and 7 it ends at "7". With no new rows it stays as it was.
      cursor = std::to_string(s.Int(0));
      out.push_back({s.Text(1), s.Int(2), s.Int(3) != 0});
    }
    return out;
  }

 private:
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is allocated by SQLite, so it is copied before being freed; sqlite3_free
      // accepts null.
      const std::string why = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(std::string("replay queue: ") + why);
    }
  }
  std::mutex mutex_;  // the server posts from several threads
  sqlite3* db_ = nullptr;
  std::string worker_;
  std::int64_t claimMs_;
};

// ---- Redis ----------------------------------------------------------------------------

constexpr const char* kGroup = "verify";

// Commands to a failing-over master wait this long, as the store's board reads do.
constexpr std::chrono::milliseconds kRedisRetryFor{3000};

// Each build has a stream of its own, and the consumer group on it hands an entry to one worker at
// a time. Entries stay pending under that worker's name until Judge acknowledges them, which is
// how an abandoned one can be claimed later.
class RedisReplayQueue final : public ReplayQueue {
 public:
  RedisReplayQueue(std::unique_ptr<RedisCluster> nodes, std::string worker, std::int64_t claimMs, std::string prefix)
      : nodes_(std::move(nodes)), worker_(std::move(worker)), claimMs_(claimMs), prefix_(std::move(prefix)) {}

  void Add(const std::string& device, long long score, const std::string& content, const std::string& packed) override {
    // A replay without content goes to the stream "-", which every Take reads. The entry's content
    // field keeps the empty text.
    const std::string build = content.empty() ? "-" : content;
    link_->Command({"XADD", Stream(build), "*", "device", device, "score", std::to_string(score), "content", content,
                    "body", packed});
    // Records that this build has a stream, so that Take can find the streams of builds nobody
    // registered.
    link_->Command({"SADD", prefix_ + "replay:digests", build});
  }
  void AddBuild(const std::string& content) override { link_->Command({"SADD", prefix_ + "replay:builds", content}); }
  bool KnownBuild(const std::string& content) override {
    long long n = 0;
    return IsInteger(link_->Command({"SISMEMBER", prefix_ + "replay:builds", content}).get(), &n) && n == 1;
  }
  std::vector<QueuedReplay> Take(const std::string& content, std::size_t count) override {
    // With content "a1", digests "-", "a1", "b2", "c3" and registered builds "a1", "b2", the
    // streams read are "a1", "-" and "c3"; "b2" is left to its own workers.
    std::vector<std::string> builds{content, "-"};
    const std::set<std::string> known = Members("replay:builds");
    for (const std::string& d : Members("replay:digests"))
      if (d != "-" && !known.count(d) && d != content) builds.push_back(d);
    std::vector<QueuedReplay> out;
    for (const std::string& b : builds) {
      // This check and the one below keep count - out.size() above zero. The subtraction is
      // unsigned and would wrap, and XREADGROUP takes COUNT 0 as no limit.
      if (out.size() >= count) break;
      const std::string stream = Stream(b);
      EnsureGroup(stream);
      // First what dead workers left, then what nobody has had.
      const RedisReply claimed = link_->Command({"XAUTOCLAIM", stream, kGroup, worker_, std::to_string(claimMs_),
                                                 "0-0", "COUNT", std::to_string(count - out.size())});
      // The reply is a cursor for the next scan, then the claimed entries; newer servers add a
      // list of deleted ids, hence at least two. The cursor is not used, as each Take scans from
      // "0-0" again.
      if (IsArray(claimed.get()) && Elements(claimed.get()) >= 2) Entries(stream, Element(claimed.get(), 1), out);
      if (out.size() >= count) break;
      const RedisReply fresh = link_->Command({"XREADGROUP", "GROUP", kGroup, worker_, "COUNT",
                                               std::to_string(count - out.size()), "STREAMS", stream, ">"});
      // [[stream, [entries]]], or nil when there is nothing.
      if (IsArray(fresh.get()) && Elements(fresh.get()) == 1 && Elements(Element(fresh.get(), 0)) == 2)
        Entries(stream, Element(Element(fresh.get(), 0), 1), out);
    }
    return out;
  }
  void Judge(const QueuedReplay& replay, const ReplayVerdict& verdict) override {
    // The id is the stream's key, a space and the entry's id, as Entries builds it: "replays:a1
    // 17-0" splits into "replays:a1" and "17-0". Searching from the end is right even if the key
    // has spaces, since entry ids have none.
    const std::size_t cut = replay.id.rfind(' ');
    const std::string stream = replay.id.substr(0, cut), entry = replay.id.substr(cut + 1);
    // These keys may lie in different slots, so the steps are separate commands and not one
    // transaction. The entry is acknowledged last: if an earlier step throws, it stays pending and
    // is judged again after claimMs, and the judged stream may then list the score twice.
    link_->Command({"HSET", prefix_ + "replay:verdicts", replay.device + " " + std::to_string(replay.score),
                    verdict.verified ? "verified" : "rejected " + verdict.reason});
    if (!verdict.verified)
      link_->Command({"XADD", prefix_ + "replay:rejected", "MAXLEN", "~", "100000", "*", "device", replay.device,
                      "score", std::to_string(replay.score), "reason", verdict.reason});
    if (verdict.verified) {
      const std::string kept = prefix_ + "replay:kept:" + replay.device;
      const std::string held = ReplyText(link_->Command({"HGET", kept, "score"}).get());
      // An equal score replaces the kept body too, as in the SQLite queue. An empty reply counts
      // as nothing kept.
      if (held.empty() || std::atoll(held.c_str()) <= replay.score)
        link_->Command({"HSET", kept, "score", std::to_string(replay.score), "body", replay.packed});
    }
    // The log JudgedSince reads. It is trimmed at about ten million entries, so a reader further
    // behind than that no longer finds the oldest.
    link_->Command({"XADD", prefix_ + "replay:judged", "MAXLEN", "~", "10000000", "*", "device", replay.device,
                    "score", std::to_string(replay.score), "verified", verdict.verified ? "1" : "0"});
    // Both are needed: XACK takes the entry off the pending list but leaves it in the stream,
    // where the XLEN in Waiting would go on counting it.
    link_->Command({"XACK", stream, kGroup, entry});
    link_->Command({"XDEL", stream, entry});
  }
  std::size_t Waiting(const std::string& content) override {
    std::size_t n = 0;
    for (const std::string& b : Members("replay:builds")) {
      if (b == content) continue;
      long long len = 0;
      // XLEN counts entries already handed to a worker as well as new ones, and gives 0 for a
      // stream that does not exist.
      if (IsInteger(link_->Command({"XLEN", Stream(b)}).get(), &len)) n += static_cast<std::size_t>(len);
    }
    return n;
  }
  bool Verdict(const std::string& device, long long score, ReplayVerdict* out) override {
    const std::string v =
        ReplyText(link_->Command({"HGET", prefix_ + "replay:verdicts", device + " " + std::to_string(score)}).get());
    if (v.empty()) return false;
    // "rejected " is nine characters long, so "rejected too fast" gives the reason "too fast". The
    // min keeps substr from throwing on a shorter value.
    if (out) *out = {v == "verified", v == "verified" ? std::string() : v.substr(std::min<std::size_t>(9, v.size()))};
    return true;
  }
  bool Kept(const std::string& device, long long score, std::string* packed) override {
    // Score and body are read by one command, so both come from the same kept replay even if
    // another is being stored.
    const RedisReply r = link_->Command({"HMGET", prefix_ + "replay:kept:" + device, "score", "body"});
    if (Elements(r.get()) != 2 || IsNil(Element(r.get(), 0))) return false;
    if (std::atoll(ReplyText(Element(r.get(), 0)).c_str()) != score) return false;
    const redisReply* body = Element(r.get(), 1);
    // The body is copied by its length, as packed bytes may contain zeros.
    if (packed) *packed = body->type == REDIS_REPLY_STRING ? std::string(body->str, body->len) : std::string();
    return true;
  }
  std::vector<JudgedScore> JudgedSince(std::string& cursor, std::size_t count) override {
    // "-" starts at the oldest entry. The "(" excludes the cursor's own entry, so "17-0" asks for
    // what comes after it and the last verdict is not returned again.
    const RedisReply r = link_->Command({"XRANGE", prefix_ + "replay:judged", cursor.empty() ? "-" : "(" + cursor, "+",
                                         "COUNT", std::to_string(count)});
    std::vector<JudgedScore> out;
    for (std::size_t i = 0; i < Elements(r.get()); ++i) {
      const redisReply* e = Element(r.get(), i);
      if (!IsArray(e) || Elements(e) != 2) continue;
      cursor = ReplyText(Element(e, 0));
      JudgedScore j;
      const redisReply* f = Element(e, 1);
      // Fields come as a flat list of name, value, name, value. Unknown names are ignored, so
      // fields can be added to the stream without breaking this reader.
      for (std::size_t k = 0; k + 1 < Elements(f); k += 2) {
        const std::string name = ReplyText(Element(f, k)), value = ReplyText(Element(f, k + 1));
        if (name == "device") j.device = value;
        else if (name == "score") j.score = std::atoll(value.c_str());
        else if (name == "verified") j.verified = value == "1";
      }
      out.push_back(std::move(j));
    }
    return out;
  }

 private:
  // The prefix is joined on as it stands, so any separator has to be part of it.
  std::string Stream(const std::string& build) const { return prefix_ + "replays:" + build; }
  std::set<std::string> Members(const char* key) {
    std::set<std::string> out;
    const RedisReply r = link_->Command({"SMEMBERS", prefix_ + key});
    for (std::size_t i = 0; i < Elements(r.get()); ++i) out.insert(ReplyText(Element(r.get(), i)));
    return out;
  }
  void EnsureGroup(const std::string& stream) {
    if (grouped_.count(stream)) return;
    try {
      // Starting the group at "0" delivers entries added before the group existed; "$" would skip
      // them. MKSTREAM creates an empty stream where none exists, which would otherwise be an
      // error.
      link_->Command({"XGROUP", "CREATE", stream, kGroup, "0", "MKSTREAM"});
    } catch (const std::runtime_error& e) {
      // Another worker made it first.
      if (std::string(e.what()).find("BUSYGROUP") == std::string::npos) throw;
    }
    // Reached only when the group exists, so a creation that failed for another reason is tried
    // again at the next Take.
    grouped_.insert(stream);
  }
  static void Entries(const std::string& stream, const redisReply* list, std::vector<QueuedReplay>& out) {
    for (std::size_t i = 0; i < Elements(list); ++i) {
      const redisReply* e = Element(list, i);
      // An entry deleted while pending comes back without its fields.
      if (!IsArray(e) || Elements(e) != 2 || !IsArray(Element(e, 1))) continue;
      QueuedReplay q;
      // The stream is made part of the id because Judge has to acknowledge and delete in the
      // stream the entry came from, which the replay's content does not always name: it is empty
      // for "-".
      q.id = stream + " " + ReplyText(Element(e, 0));
      const redisReply* f = Element(e, 1);
      for (std::size_t k = 0; k + 1 < Elements(f); k += 2) {
        const std::string name = ReplyText(Element(f, k));
        const redisReply* v = Element(f, k + 1);
        const std::string value = v->type == REDIS_REPLY_STRING ? std::string(v->str, v->len) : ReplyText(v);
        if (name == "device") q.device = value;
        else if (name == "score") q.score = std::atoll(value.c_str());
        else if (name == "content") q.content = value;
        else if (name == "body") q.packed = value;
      }
      out.push_back(std::move(q));
    }
  }
  // One command to the master of its key's slot: every command here names one key.
  struct Link {
    RedisCluster* nodes;
    // The slot is computed from this key, so a new command whose key is not its first argument
    // needs a case here. XREADGROUP ends in STREAMS, key, ">", which puts the key second from the
    // end.
    static const std::string& KeyOf(const std::vector<std::string>& args) {
      if (args[0] == "XREADGROUP") return args[args.size() - 2];  // ... STREAMS key >
      if (args[0] == "XGROUP") return args[2];                    // XGROUP CREATE key ...
      return args[1];
    }
    RedisReply Command(const std::vector<std::string>& args) {
      const std::string& key = KeyOf(args);
      RedisReply r = std::move(nodes->Run({RedisCall{KeySlot(key), args, nullptr}}, kRedisRetryFor).front());
      // Error replies become exceptions, so callers see only good replies; EnsureGroup relies on
      // this to recognise BUSYGROUP by its text.
      ThrowOnError(r);
      return r;
    }
  };
  std::unique_ptr<RedisCluster> nodes_;
  // Built from nodes_, so it must stay declared after it: members are initialised in order of
  // declaration. Link does not own the cluster, and it is destroyed first.
  std::unique_ptr<Link> link_ = std::make_unique<Link>(Link{nodes_.get()});
  std::string worker_;
  std::int64_t claimMs_;
  std::string prefix_;
  std::set<std::string> grouped_;
};

}  // namespace

// Creates the file and its tables when they are missing, and throws std::runtime_error when the
// file cannot be opened.
std::unique_ptr<ReplayQueue> OpenSqliteReplayQueue(const std::string& file, const std::string& worker,
                                                   std::int64_t claimMs) {
  return std::make_unique<SqliteReplayQueue>(file, worker, claimMs);
}

std::unique_ptr<ReplayQueue> OpenRedisReplayQueue(const std::string& address, const std::string& worker,
                                                  std::int64_t claimMs, const std::string& prefix) {
  const auto parsed = ParseListenAddress(address);
  if (!parsed) throw std::runtime_error("not HOST:PORT: " + address);
  // A single instance is wrapped as a RedisCluster too, so the same queue class serves both
  // setups.
  return std::make_unique<RedisReplayQueue>(RedisCluster::Single(*parsed), worker, claimMs, prefix);
}

std::unique_ptr<ReplayQueue> OpenRedisClusterReplayQueue(const std::string& seeds, const std::string& worker,
                                                         std::int64_t claimMs, const std::string& prefix) {
  // One malformed address rejects the whole list before any connection is tried.
  auto parsed = ParseRedisAddresses(seeds);
  if (!parsed) throw std::runtime_error("not HOST:PORT[,HOST:PORT...]: " + seeds);
  return std::make_unique<RedisReplayQueue>(RedisCluster::FromSeeds(std::move(*parsed)), worker, claimMs, prefix);
}

}  // namespace bws
