// The device's preference store: one SQLite file, one table of key -> value.
//
// Durability: every write is a single statement in autocommit mode, so it is its own
// transaction, committed before the call returns. The file runs in WAL mode with
// synchronous=FULL: a commit appends to the log and syncs it once, which survives both a
// killed process and a power cut. A rollback journal (DELETE) with FULL is as durable
// but creates, syncs and deletes a journal on every commit, several syncs per write; the
// game writes on every settings slider step, each value twice, so WAL is the cheaper of
// the two. SQLite folds the log into the main file by itself and when the store closes.
#include <sqlite3.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/prefs/PrefLimits.h"
#include "engine/prefs/PrefStore.h"

namespace bw {
namespace {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Leaves a cached statement ready for its next use, whichever way the call ends.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  ~StmtUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

// The value column has no declared type, so SQLite keeps each value exactly as bound
// (text stays text, an integer stays an integer) and the stored type tells the kind.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) IN ('text', 'integer'))"
    ") WITHOUT ROWID";

class SqlitePrefStore final : public PrefStore {
 public:
  explicit SqlitePrefStore(const std::filesystem::path& file) : file_(file) {
    // SQLite gives an empty name, ":memory:" and "file:..." special meanings; an absolute
    // path always names a file on disk.
    if (file_.empty()) Fail("cannot open", "no file name given");
    std::error_code ec;
    file_ = std::filesystem::absolute(file_, ec);
    if (ec) Fail("cannot open", ec.message());
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) Fail("cannot create its folder", ec.message());
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) Fail("cannot open", raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));

    // Another copy of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db_.get(), 5000);
    // A file edited by hand must not run code through triggers or views.
    Exec("PRAGMA trusted_schema = OFF");
    const std::string mode = QueryText("PRAGMA journal_mode = WAL");
    if (mode != "wal") {
      // Still durable with FULL below; only the cost per write differs.
      DebugLog("prefs: " + file_.string() + " keeps journal mode " + mode);
    }
    Exec("PRAGMA synchronous = FULL");
    Exec(kSchema);

    get_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
    set_ = Prepare("INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)");
    delete_ = Prepare("DELETE FROM prefs WHERE key = ?1");
    delete_all_ = Prepare("DELETE FROM prefs");
  }

  std::optional<std::string> GetString(std::string_view key) const override {
    if (!prefs_detail::KeyFits(key)) return std::nullopt;
    StmtUse use(get_.get());
    if (!StepLookup(use, key) || sqlite3_column_type(use.get(), 0) != SQLITE_TEXT) {
      return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(use.get(), 0));
    const int bytes = sqlite3_column_bytes(use.get(), 0);
    if (text == nullptr) Fail("cannot read", sqlite3_errmsg(db_.get()));  // out of memory
    const std::string_view value(text, static_cast<std::size_t>(bytes));
    if (!prefs_detail::ValueFits(value)) return std::nullopt;
    return std::string(value);
  }

  std::optional<int> GetInt(std::string_view key) const override {
    if (!prefs_detail::KeyFits(key)) return std::nullopt;
    StmtUse use(get_.get());
    if (!StepLookup(use, key) || sqlite3_column_type(use.get(), 0) != SQLITE_INTEGER) {
      return std::nullopt;
    }
    // Stored integers are 64-bit; one edited in by hand may not fit.
    const sqlite3_int64 v = sqlite3_column_int64(use.get(), 0);
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
  }

  void SetString(std::string_view key, std::string_view value) override {
    prefs_detail::CheckKey(key);
    prefs_detail::CheckValue(value);
    StmtUse use(set_.get());
    BindText(use, 1, key);
    BindText(use, 2, value);
    StepWrite(use);
  }

  void SetInt(std::string_view key, int value) override {
    prefs_detail::CheckKey(key);
    StmtUse use(set_.get());
    BindText(use, 1, key);
    if (sqlite3_bind_int64(use.get(), 2, value) != SQLITE_OK) {
      Fail("cannot write", sqlite3_errmsg(db_.get()));
    }
    StepWrite(use);
  }

  void SetStrings(Entries entries) override {
    for (auto& [k, v] : entries) {
      prefs_detail::CheckKey(k);
      prefs_detail::CheckValue(v);
    }
    // Inside an open transaction the outer one makes the entries durable together.
    const bool own = !inTransaction();
    if (own) Exec("BEGIN IMMEDIATE", "cannot write");
    try {
      for (auto& [k, v] : entries) {
        StmtUse use(set_.get());
        BindText(use, 1, k);
        BindText(use, 2, v);
        StepWrite(use);
      }
    } catch (...) {
      if (own) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    if (own) Exec("COMMIT", "cannot write");
  }

  bool HasKey(std::string_view key) const override {
    if (!prefs_detail::KeyFits(key)) return false;
    StmtUse use(get_.get());
    return StepLookup(use, key);
  }

  void DeleteKey(std::string_view key) override {
    if (!prefs_detail::KeyFits(key)) return;  // could never have been written
    StmtUse use(delete_.get());
    BindText(use, 1, key);
    StepWrite(use);
  }

  void DeleteAll() override {
    StmtUse use(delete_all_.get());
    StepWrite(use);
  }

  // Every write above is committed and synced before it returns (or with its
  // transaction): nothing is pending.
  void Flush() override {}

 protected:
  void DoBegin() override { Exec("BEGIN IMMEDIATE", "cannot write"); }
  void DoCommit() override { Exec("COMMIT", "cannot write"); }
  void DoRollback() override { sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  [[noreturn]] void Fail(std::string_view what, std::string_view message) const {
    throw std::runtime_error("preference store " + file_.string() + ": " + std::string(what) +
                             ": " + std::string(message));
  }

  void Exec(const char* sql, std::string_view what = "cannot open") {
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : sqlite3_errmsg(db_.get());
      sqlite3_free(error);
      Fail(what, message);
    }
  }

  std::string QueryText(const char* sql) {
    Stmt s = Prepare(sql);
    if (sqlite3_step(s.get()) != SQLITE_ROW) Fail("cannot open", sqlite3_errmsg(db_.get()));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    return text ? text : "";
  }

  Stmt Prepare(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
        SQLITE_OK) {
      Fail("cannot open", sqlite3_errmsg(db_.get()));
    }
    return Stmt(raw);
  }

  void BindText(const StmtUse& use, int index, std::string_view text) const {
    // The sizes are capped well below INT_MAX by the checks above. A null pointer would
    // bind SQL NULL, so an empty view binds the empty text instead.
    const char* data = text.empty() ? "" : text.data();
    if (sqlite3_bind_text(use.get(), index, data, static_cast<int>(text.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
      Fail("cannot bind a value", sqlite3_errmsg(db_.get()));
    }
  }

  // Runs the lookup for `key`; true when the key has a row (then column 0 is its value).
  bool StepLookup(const StmtUse& use, std::string_view key) const {
    BindText(use, 1, key);
    const int rc = sqlite3_step(use.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("cannot read", sqlite3_errmsg(db_.get()));
  }

  void StepWrite(const StmtUse& use) const {
    if (sqlite3_step(use.get()) != SQLITE_DONE) Fail("cannot write", sqlite3_errmsg(db_.get()));
  }

  std::filesystem::path file_;
  Db db_;  // declared before the statements, so it closes after they are finalised
  Stmt get_, set_, delete_, delete_all_;
};

}  // namespace

std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::filesystem::path& file) {
  return std::make_unique<SqlitePrefStore>(file);
}

}  // namespace bw
