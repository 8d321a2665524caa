#include "server/lib/MemoryBoards.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <algorithm>
#include <map>
#include <unordered_map>

namespace bws {
namespace {

using Entry = std::pair<const std::string, StoredPlayer>;

// A tree's place for a player: the ranked value (best or races won) and when the best was
// set are copied in, so walking a million-player tree compares in its own nodes instead of
// following every node to its player; the id decides only between equal pairs. A player
// leaves a tree before the fields its key copies change and joins it again after.
struct RankKey {
  std::int64_t value;
  std::int64_t reached;
  const Entry* entry;
};
struct ByRank {
  bool operator()(const RankKey& a, const RankKey& b) const {
    if (a.value != b.value) return a.value > b.value;
    if (a.reached != b.reached) return a.reached < b.reached;
    return a.entry->first < b.entry->first;
  }
};

// A red-black tree that also knows each subtree's size, for finding the n-th row.
using Ranked = __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, ByRank, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

RankKey BestKey(const Entry* e) { return RankKey{e->second.best, e->second.reached, e}; }
RankKey WinsKey(const Entry* e) { return RankKey{e->second.win, e->second.reached, e}; }
// Verdicts come long after the posts: equal verified scores rank by id alone.
RankKey VerifiedKey(const Entry* e) { return RankKey{e->second.verified, 0, e}; }

bool Raced(const StoredPlayer& p) { return p.win + p.lose + p.fail > 0; }
bool Listed(const StoredPlayer& p) { return p.best >= 0; }
bool Verified(const StoredPlayer& p) { return p.verified >= 0; }

std::vector<BoardRow> Page(const Ranked& tree, const BoardQuery& q) {
  std::vector<BoardRow> rows;
  // As SQL reads LIMIT and OFFSET: a negative offset starts at the top, a negative limit has no end.
  const std::size_t offset = q.offset > 0 ? static_cast<std::size_t>(q.offset) : 0;
  if (offset >= tree.size()) return rows;
  std::size_t left = q.limit < 0 ? tree.size() : static_cast<std::size_t>(q.limit);
  rows.reserve(std::min(left, tree.size() - offset));
  for (auto it = tree.find_by_order(offset); it != tree.end() && left > 0; ++it, --left) {
    const StoredPlayer& p = it->entry->second;
    const bool scored = q.kind != BoardKind::Multiplayer;
    rows.push_back(BoardRow{p.name, p.avatar, it->value, it->entry->first, scored && p.verified == it->value});
  }
  return rows;
}

}  // namespace

StoredPlayer ApplyPost(const StoredPlayer* before, const ScorePost& post, std::int64_t reached) {
  StoredPlayer after;
  if (before) after = *before;
  if (!before || post.score > before->best) {
    after.best = post.score;
    after.reached = reached;
  }
  after.name = post.name;
  after.avatar = post.avatar;
  after.country = post.country;
  after.win += post.win;
  after.lose += post.lose;
  after.fail += post.fail;
  return after;
}

struct MemoryBoards::Impl {
  std::unordered_map<std::string, StoredPlayer> players;
  Ranked world;
  std::map<std::string, Ranked, std::less<>> countries;
  Ranked races;
  Ranked verified;

  void LinkBest(const Entry* e) {
    if (!Listed(e->second)) return;
    world.insert(BestKey(e));
    countries[e->second.country].insert(BestKey(e));
  }
  void UnlinkBest(const Entry* e) {
    if (!Listed(e->second)) return;
    world.erase(BestKey(e));
    auto c = countries.find(e->second.country);
    if (c != countries.end()) {
      c->second.erase(BestKey(e));
      if (c->second.empty()) countries.erase(c);
    }
  }
  void LinkRaces(const Entry* e) {
    if (Raced(e->second)) races.insert(WinsKey(e));
  }
  void UnlinkRaces(const Entry* e) {
    if (Raced(e->second)) races.erase(WinsKey(e));
  }
  void LinkVerified(const Entry* e) {
    if (Verified(e->second)) verified.insert(VerifiedKey(e));
  }
  void UnlinkVerified(const Entry* e) {
    if (Verified(e->second)) verified.erase(VerifiedKey(e));
  }
};

MemoryBoards::MemoryBoards() : impl_(std::make_unique<Impl>()) {}
MemoryBoards::~MemoryBoards() = default;

void MemoryBoards::Reserve(std::size_t players) { impl_->players.reserve(players); }

const StoredPlayer* MemoryBoards::Find(const std::string& id) const {
  auto it = impl_->players.find(id);
  return it == impl_->players.end() ? nullptr : &it->second;
}

void MemoryBoards::Put(const std::string& id, const StoredPlayer& player) {
  auto [it, fresh] = impl_->players.try_emplace(id);
  Entry* e = &*it;
  if (fresh) {
    e->second = player;
    impl_->LinkBest(e);
    impl_->LinkRaces(e);
    impl_->LinkVerified(e);
    return;
  }
  // Only the trees whose order changes are touched: most posts move one of them, if any.
  const StoredPlayer& old = e->second;
  const bool bestMoves = old.best != player.best || old.reached != player.reached || old.country != player.country;
  const bool racesMove = Raced(old) != Raced(player) || old.win != player.win || old.reached != player.reached;
  const bool verifiedMoves = old.verified != player.verified;
  if (bestMoves) impl_->UnlinkBest(e);
  if (racesMove) impl_->UnlinkRaces(e);
  if (verifiedMoves) impl_->UnlinkVerified(e);
  e->second = player;
  if (bestMoves) impl_->LinkBest(e);
  if (racesMove) impl_->LinkRaces(e);
  if (verifiedMoves) impl_->LinkVerified(e);
}

bool MemoryBoards::Judge(const std::string& id, std::int64_t score, bool verified) {
  const StoredPlayer* was = Find(id);
  if (!was || score < 0) return false;
  StoredPlayer p = *was;
  if (verified) {
    p.verified = std::max(p.verified, score);
    p.best = std::max(p.best, score);
  } else {
    if (p.verified == score) p.verified = -1;
    if (p.best == score) p.best = p.verified;
  }
  if (p == *was) return false;
  Put(id, p);
  return true;
}

void MemoryBoards::Remove(const std::string& id) {
  auto it = impl_->players.find(id);
  if (it == impl_->players.end()) return;
  impl_->UnlinkBest(&*it);
  impl_->UnlinkRaces(&*it);
  impl_->UnlinkVerified(&*it);
  impl_->players.erase(it);
}

std::vector<BoardRow> MemoryBoards::Board(const BoardQuery& q) const {
  switch (q.kind) {
    case BoardKind::World:
      return Page(impl_->world, q);
    case BoardKind::Country: {
      auto c = impl_->countries.find(q.country);
      if (c == impl_->countries.end()) return {};
      return Page(c->second, q);
    }
    case BoardKind::Multiplayer:
      return Page(impl_->races, q);
    case BoardKind::Verified:
      return Page(impl_->verified, q);
  }
  return {};
}

std::int64_t MemoryBoards::Count() const { return static_cast<std::int64_t>(impl_->players.size()); }

std::vector<std::string> MemoryBoards::Countries() const {
  std::vector<std::string> out;
  out.reserve(impl_->countries.size());
  for (const auto& [country, tree] : impl_->countries) out.push_back(country);
  return out;
}

}  // namespace bws
