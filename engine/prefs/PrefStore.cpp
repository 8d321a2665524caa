/*
 * Keeps preferences in an in-memory map, runs the nesting logic shared by the stores, and looks up
 * the current store through the services. Writes check their sizes first and then go through one
 * insert-or-replace helper. The outermost begin and end reach the store's hooks, which here copy
 * the whole map and either drop that copy or put it back.
 */
#include "engine/prefs/PrefStore.h"

#include <map>
#include <variant>

#include "engine/prefs/PrefLimits.h"
#include "engine/services/Services.h"

namespace bw {
namespace {

class MemoryPrefStore final : public PrefStore {
 public:
  std::optional<std::string> GetString(std::string_view key) const override {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
  }
  std::optional<int> GetInt(std::string_view key) const override {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (const auto* i = std::get_if<int>(&it->second)) return *i;
    return std::nullopt;
  }
  void SetString(std::string_view key, std::string_view value) override {
    prefs_detail::CheckKey(key);
    prefs_detail::CheckValue(value);
    Put(key, std::string(value));
  }
  void SetInt(std::string_view key, int value) override {
    prefs_detail::CheckKey(key);
    Put(key, value);
  }
  void SetStrings(Entries entries) override {
    // All or nothing, as the file store does it.
    for (auto& [k, v] : entries) {
      // Every entry is checked before the first Put, so an oversized third entry throws with the
      // first two still unwritten.
      prefs_detail::CheckKey(k);
      prefs_detail::CheckValue(v);
    }
    for (auto& [k, v] : entries) Put(k, std::string(v));
  }
  bool HasKey(std::string_view key) const override { return entries_.find(key) != entries_.end(); }
  void DeleteKey(std::string_view key) override {
    if (auto it = entries_.find(key); it != entries_.end()) entries_.erase(it);
  }
  void DeleteAll() override { entries_.clear(); }
  void Flush() override {}  // nothing to write anywhere

 protected:
  void DoBegin() override { saved_ = entries_; }
  void DoCommit() override { saved_.clear(); }
  void DoRollback() override {
    entries_ = std::move(saved_);
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    saved_.clear();
  }

 private:
  using Value = std::variant<std::string, int>;

  void Put(std::string_view key, Value value) {
    if (auto it = entries_.find(key); it != entries_.end()) {
      it->second = std::move(value);
    } else {
      entries_.emplace(std::string(key), std::move(value));
    }
  }

  // The transparent comparator lets find take a string_view without building a std::string.
  std::map<std::string, Value, std::less<>> entries_;
  std::map<std::string, Value, std::less<>> saved_;
};

}  // namespace

void PrefStore::BeginTransaction() {
  if (depth_++ == 0) {
    failed_ = false;
    DoBegin();
  }
}

void PrefStore::EndTransaction(bool commit) {
  // An End without a Begin is ignored, which keeps the depth from going negative.
  if (depth_ == 0) return;
  // The failure sticks until the outermost End: Begin, Begin, End(false), End(true) takes the
  // depth through 1, 2, 1, 0 and rolls back despite the final true.
  if (!commit) failed_ = true;
  if (--depth_ > 0) return;
  if (failed_) {
    failed_ = false;
    DoRollback();
  } else {
    DoCommit();
  }
}

std::unique_ptr<PrefStore> MakeMemoryPrefStore() { return std::make_unique<MemoryPrefStore>(); }

PrefStore& Prefs() {
  if (PrefStore* store = CurrentServices().prefs) return *store;
  throw MissingService("preference store");
}

// Passing null unsets the store, and the next Prefs() throws.
void SetPrefs(PrefStore* store) { CurrentServices().prefs = store; }

}  // namespace bw
