#include "server/lib/MemoryBoards.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <map>
#include <unordered_map>

namespace bws {
namespace {

using Entry = std::pair<const std::string, StoredPlayer>;

// Trees hold pointers to the players' map entries and order by their current fields, so a
// player leaves its trees before its fields change and joins them again after.
struct ByBest {
  bool operator()(const Entry* a, const Entry* b) const {
    if (a->second.best != b->second.best) return a->second.best > b->second.best;
    if (a->second.reached != b->second.reached) return a->second.reached < b->second.reached;
    return a->first < b->first;
  }
};
struct ByWins {
  bool operator()(const Entry* a, const Entry* b) const {
    if (a->second.win != b->second.win) return a->second.win > b->second.win;
    if (a->second.reached != b->second.reached) return a->second.reached < b->second.reached;
    return a->first < b->first;
  }
};

// A red-black tree that also knows each subtree's size, for finding the n-th row.
template <class Order>
using Ranked = __gnu_pbds::tree<const Entry*, __gnu_pbds::null_type, Order, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

bool Raced(const StoredPlayer& p) { return p.win + p.lose + p.fail > 0; }

template <class Tree>
std::vector<BoardRow> Page(const Tree& tree, const BoardQuery& q, bool wins) {
  std::vector<BoardRow> rows;
  // As SQL reads LIMIT and OFFSET: a negative offset starts at the top, a negative limit has no end.
  const std::size_t offset = q.offset > 0 ? static_cast<std::size_t>(q.offset) : 0;
  if (offset >= tree.size()) return rows;
  std::size_t left = q.limit < 0 ? tree.size() : static_cast<std::size_t>(q.limit);
  rows.reserve(std::min(left, tree.size() - offset));
  for (auto it = tree.find_by_order(offset); it != tree.end() && left > 0; ++it, --left) {
    const StoredPlayer& p = (*it)->second;
    rows.push_back(BoardRow{p.name, p.avatar, wins ? p.win : p.best});
  }
  return rows;
}

}  // namespace

struct MemoryBoards::Impl {
  std::unordered_map<std::string, StoredPlayer> players;
  Ranked<ByBest> world;
  std::map<std::string, Ranked<ByBest>, std::less<>> countries;
  Ranked<ByWins> races;

  void Link(const Entry* e) {
    world.insert(e);
    countries[e->second.country].insert(e);
    if (Raced(e->second)) races.insert(e);
  }
  void Unlink(const Entry* e) {
    world.erase(e);
    auto c = countries.find(e->second.country);
    if (c != countries.end()) {
      c->second.erase(e);
      if (c->second.empty()) countries.erase(c);
    }
    if (Raced(e->second)) races.erase(e);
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
  if (!fresh) impl_->Unlink(e);
  e->second = player;
  impl_->Link(e);
}

std::vector<BoardRow> MemoryBoards::Board(const BoardQuery& q) const {
  switch (q.kind) {
    case BoardKind::World:
      return Page(impl_->world, q, false);
    case BoardKind::Country: {
      auto c = impl_->countries.find(q.country);
      if (c == impl_->countries.end()) return {};
      return Page(c->second, q, false);
    }
    case BoardKind::Multiplayer:
      return Page(impl_->races, q, true);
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
