#pragma once
// What score posts make of the boards, kept plainly beside a store to check its every page:
// the higher value first, equal values by the greater player id (as the Redis store ranks).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <latch>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/lib/ScoreStore.h"

namespace bwtest {

struct BoardModel {
  struct Player {
    bws::ScorePost last;
    std::int64_t best = 0, wins = 0;
    bool raced = false;
  };
  std::map<std::string, Player> players;

  void Post(const bws::ScorePost& p) {
    Player& pl = players[p.id];
    pl.best = std::max(pl.best, p.score);
    pl.last = p;
    pl.wins += p.win;
    pl.raced = pl.raced || p.win + p.lose + p.fail > 0;
  }

  // Rows as "name;avatar;value".
  std::vector<std::string> Page(const bws::BoardQuery& q) const {
    std::vector<std::pair<std::int64_t, const std::pair<const std::string, Player>*>> ranked;
    for (const auto& entry : players) {
      const Player& pl = entry.second;
      if (q.kind == bws::BoardKind::Country && pl.last.country != q.country) continue;
      if (q.kind == bws::BoardKind::Multiplayer && !pl.raced) continue;
      ranked.push_back({q.kind == bws::BoardKind::Multiplayer ? pl.wins : pl.best, &entry});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second->first > b.second->first;
    });
    std::vector<std::string> out;
    for (std::size_t i = static_cast<std::size_t>(q.offset);
         i < ranked.size() && out.size() < static_cast<std::size_t>(q.limit); ++i) {
      const auto& pl = ranked[i].second->second;
      out.push_back(pl.last.name + ";" + pl.last.avatar + ";" + std::to_string(ranked[i].first));
    }
    return out;
  }
};

inline std::vector<std::string> BoardTexts(const std::vector<bws::BoardRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name + ";" + r.avatar + ";" + std::to_string(r.value));
  return out;
}

// Posts them all at once and waits for every answer; each must be stored.
inline void PostAllStored(bws::ScoreStore& store, const std::vector<bws::ScorePost>& posts) {
  std::latch done(static_cast<std::ptrdiff_t>(posts.size()));
  std::atomic<int> failed{0};
  for (const auto& p : posts) {
    store.PostAsync(p, [&](std::exception_ptr e) {
      if (e) failed.fetch_add(1);
      done.count_down();
    });
  }
  done.wait();
  EXPECT_EQ(failed.load(), 0);
}

}  // namespace bwtest
