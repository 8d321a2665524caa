#pragma once
// Key-value preference store: string and integer entries under text keys.
// A write is durable when the call returns.
//
// A key holds one kind of value at a time: SetInt on a key that holds a string replaces
// the string (and the other way round), and reading the other kind gives nullopt rather
// than a conversion, so "12" stored as text never reads as the integer 12. Keys and
// values are stored byte for byte (quotes, SQL-looking text, NUL bytes included).
// Not thread-safe: the engine uses it from its one thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw {

// Keys and texts beyond these sizes are refused (std::length_error) before the store is
// touched; an entry beyond them found in a file (edited by hand) reads as absent.
inline constexpr std::size_t kMaxPrefKeyBytes = 1024;
inline constexpr std::size_t kMaxPrefValueBytes = 1 << 20;

class PrefStore {
 public:
  virtual ~PrefStore() = default;

  virtual std::optional<std::string> GetString(std::string_view key) const = 0;
  virtual std::optional<int> GetInt(std::string_view key) const = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  // Several string entries as one write: after a kill either all of them or none are there.
  // Views, so a save of a few short texts copies nothing on the way.
  using Entries = std::initializer_list<std::pair<std::string_view, std::string_view>>;
  virtual void SetStrings(Entries entries) {
    for (auto& [k, v] : entries) SetString(k, v);
  }
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Writes are already durable; kept for callers that flush after a batch of writes.
  virtual void Flush() = 0;

  // Transactions: every write between Begin and the matching End becomes durable together,
  // so a kill part-way leaves all of them or none. They nest; only the outermost End
  // writes, and a failed inner one (commit false) undoes the whole transaction.
  void BeginTransaction();
  void EndTransaction(bool commit);
  bool inTransaction() const { return depth_ > 0; }

  std::string GetString(std::string_view key, std::string_view fallback) const {
    auto v = GetString(key);
    return v ? *v : std::string(fallback);
  }
  int GetInt(std::string_view key, int fallback) const {
    auto v = GetInt(key);
    return v ? *v : fallback;
  }

 protected:
  virtual void DoBegin() {}
  virtual void DoCommit() {}
  virtual void DoRollback() {}

 private:
  int depth_ = 0;
  bool failed_ = false;
};

// Scoped transaction: Commit() makes the writes durable; leaving the scope without it
// (an exception) undoes them.
class PrefTransaction {
 public:
  explicit PrefTransaction(PrefStore& store) : store_(store) { store_.BeginTransaction(); }
  ~PrefTransaction() {
    if (!done_) store_.EndTransaction(false);
  }
  PrefTransaction(const PrefTransaction&) = delete;
  PrefTransaction& operator=(const PrefTransaction&) = delete;
  void Commit() {
    if (done_) return;
    done_ = true;
    store_.EndTransaction(true);
  }

 private:
  PrefStore& store_;
  bool done_ = false;
};

// Opens (creating it and its parent folder when needed) the SQLite store at `file`;
// throws std::runtime_error with the path and SQLite's message when it cannot, and
// when a later read or write fails. Values of other types found in the file (a real, a
// blob, an integer beyond int) read as nullopt. The game's store is
// UserDataFolder()/prefs.sqlite.
std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::filesystem::path& file);
// A store that lives only as long as the object (tests, headless simulations).
std::unique_ptr<PrefStore> MakeMemoryPrefStore();

// The store the game uses: the current services' (see engine/services/Services.h), set
// by the program at start-up or by a test. The store is not owned. With none set,
// Prefs() throws MissingService: saves never go silently to a store that forgets them.
PrefStore& Prefs();
void SetPrefs(PrefStore* store);

}  // namespace bw
