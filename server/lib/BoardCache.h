#pragma once
// Recent board answers, valid for one version of the store: any stored post moves the
// version on, so a cached board is never older than the last acknowledged post.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "server/lib/ScoreStore.h"

namespace bws {

class BoardCache {
 public:
  std::optional<std::vector<BoardRow>> Find(const BoardQuery& q, std::uint64_t version) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(Key(q));
    if (it == entries_.end() || it->second.version != version) return std::nullopt;
    return it->second.rows;
  }
  void Keep(const BoardQuery& q, std::uint64_t version, const std::vector<BoardRow>& rows) {
    std::lock_guard lock(mutex_);
    // Countries and pages are few in practice; a flood of odd queries only empties the cache.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[Key(q)] = Entry{version, rows};
  }

 private:
  static constexpr std::size_t kMaxEntries = 4096;
  using KeyType = std::tuple<int, std::string, int, int>;
  static KeyType Key(const BoardQuery& q) { return {static_cast<int>(q.kind), q.country, q.offset, q.limit}; }
  struct Entry {
    std::uint64_t version = 0;
    std::vector<BoardRow> rows;
  };
  std::mutex mutex_;
  std::map<KeyType, Entry> entries_;
};

}  // namespace bws
