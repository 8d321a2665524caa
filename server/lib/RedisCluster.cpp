#include "server/lib/RedisCluster.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace bws {

std::optional<std::vector<ListenAddress>> ParseRedisAddresses(std::string_view text) {
  std::vector<ListenAddress> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string_view one = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    auto address = ParseListenAddress(one);
    if (!address || address->port == 0) return std::nullopt;
    for (const auto& seen : out) {
      if (seen.host == address->host && seen.port == address->port) return std::nullopt;
    }
    out.push_back(std::move(*address));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

namespace {

bool StartsWith(std::string_view text, std::string_view word) { return text.substr(0, word.size()) == word; }

// "host:port" as Redis writes it: an IPv6 host without brackets, an unknown host empty.
std::optional<ListenAddress> ReadNodeAddress(std::string_view text, const ListenAddress& from) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  int port = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9' || port > 65535) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port <= 0 || port > 65535) return std::nullopt;
  std::string host(text.substr(0, colon));
  if (host.empty() || host == "?") host = from.host;
  return ListenAddress{host, port};
}

bool SameAddress(const ListenAddress& a, const ListenAddress& b) { return a.host == b.host && a.port == b.port; }

}  // namespace

RedisRedirect ReadRedirect(std::string_view error, const ListenAddress& from) {
  RedisRedirect out;
  using Kind = RedisRedirect::Kind;
  const bool moved = StartsWith(error, "MOVED "), ask = StartsWith(error, "ASK ");
  if (moved || ask) {
    std::string_view rest = error.substr(moved ? 6 : 4);
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos || space == 0) return out;
    int slot = 0;
    for (char c : rest.substr(0, space)) {
      if (c < '0' || c > '9' || slot >= kSlotCount) return out;
      slot = slot * 10 + (c - '0');
    }
    auto to = ReadNodeAddress(rest.substr(space + 1), from);
    if (slot >= kSlotCount || !to) return out;
    out.kind = moved ? Kind::Moved : Kind::Ask;
    out.slot = slot;
    out.to = std::move(*to);
  } else if (StartsWith(error, "TRYAGAIN")) {
    out.kind = Kind::TryAgain;
  } else if (StartsWith(error, "CLUSTERDOWN") || StartsWith(error, "LOADING") || StartsWith(error, "MASTERDOWN") ||
             StartsWith(error, "READONLY") || StartsWith(error, "UNBLOCKED")) {
    out.kind = Kind::Down;
  } else if (StartsWith(error, "NOSCRIPT")) {
    out.kind = Kind::NoScript;
  }
  return out;
}

void RedisBackoff::Pause() {
  std::this_thread::sleep_for(next_);
  next_ = std::min(next_ * 2, std::chrono::milliseconds(50));
}

std::unique_ptr<RedisCluster> RedisCluster::Single(ListenAddress instance) {
  std::unique_ptr<RedisCluster> c(new RedisCluster);
  c->seeds_ = {instance};
  RedisLink& link = c->Node(instance);
  for (auto& s : c->slots_) s.store(&link);
  c->masters_ = {&link};
  return c;
}

std::unique_ptr<RedisCluster> RedisCluster::FromSeeds(std::vector<ListenAddress> seeds) {
  if (seeds.empty()) throw std::runtime_error("no Redis Cluster seed node given");
  std::unique_ptr<RedisCluster> c(new RedisCluster);
  c->cluster_ = true;
  c->seeds_ = std::move(seeds);
  c->Refresh(std::chrono::milliseconds(0));
  return c;
}

RedisCluster::~RedisCluster() = default;

RedisLink& RedisCluster::Node(const ListenAddress& address) {
  std::lock_guard lock(nodesMutex_);
  for (auto& n : nodes_) {
    if (SameAddress(n->Address(), address)) return *n;
  }
  nodes_.push_back(std::make_unique<RedisLink>(address));
  return *nodes_.back();
}

RedisLink* RedisCluster::AnyNode() const {
  std::lock_guard lock(nodesMutex_);
  return masters_.empty() ? nullptr : masters_.front();
}

std::vector<RedisLink*> RedisCluster::Masters() const {
  std::lock_guard lock(nodesMutex_);
  return masters_;
}

void RedisCluster::Moved(int slot, const ListenAddress& to) {
  counts_.moved.fetch_add(1);
  RedisLink& link = Node(to);
  if (slots_[static_cast<std::size_t>(slot)].exchange(&link) != &link) generation_.fetch_add(1);
  refreshDue_.store(true);
}

namespace {

// A reply's fields as name/value pairs (CLUSTER SHARDS answers maps as flat arrays).
const redisReply* Field(const redisReply* r, std::string_view name) {
  for (std::size_t i = 0; i + 1 < Elements(r); i += 2) {
    if (ReplyText(Element(r, i)) == name) return Element(r, i + 1);
  }
  return nullptr;
}

long long IntegerOf(const redisReply* r) {
  long long v = -1;
  if (IsInteger(r, &v)) return v;
  const std::string text = ReplyText(r);
  return text.empty() ? -1 : std::atoll(text.c_str());
}

}  // namespace

std::vector<RedisCluster::Range> RedisCluster::AskForMap(RedisLink& link) {
  std::vector<Range> ranges;
  auto add = [&](long long first, long long last, std::string host, long long port) {
    if (first < 0 || last < first || last >= kSlotCount || port <= 0 || port > 65535) return;
    if (host.empty() || host == "?") host = link.Address().host;
    ranges.push_back(
        Range{static_cast<int>(first), static_cast<int>(last), ListenAddress{host, static_cast<int>(port)}});
  };
  RedisReply shards;
  try {
    shards = link.Command({"CLUSTER", "SHARDS"});
  } catch (const std::runtime_error& e) {
    // Before Redis 7: the older command. A failed connection throws again from it.
    if (std::string_view(e.what()).find("unknown subcommand") == std::string_view::npos) throw;
  }
  if (shards) {
    for (std::size_t i = 0; i < Elements(shards.get()); ++i) {
      const redisReply* shard = Element(shards.get(), i);
      const redisReply* slots = Field(shard, "slots");
      const redisReply* nodes = Field(shard, "nodes");
      const redisReply* master = nullptr;
      for (std::size_t n = 0; n < Elements(nodes); ++n) {
        const redisReply* node = Element(nodes, n);
        if (ReplyText(Field(node, "role")) != "master") continue;
        // A failed master that has not been replaced yet is still the one to try.
        if (!master || ReplyText(Field(node, "health")) == "online") master = node;
      }
      if (!master) continue;
      std::string host = ReplyText(Field(master, "endpoint"));
      if (host.empty() || host == "?") host = ReplyText(Field(master, "ip"));
      const long long port = IntegerOf(Field(master, "port"));
      for (std::size_t s = 0; s + 1 < Elements(slots); s += 2) {
        add(IntegerOf(Element(slots, s)), IntegerOf(Element(slots, s + 1)), host, port);
      }
    }
    return ranges;
  }
  RedisReply slots = link.Command({"CLUSTER", "SLOTS"});
  for (std::size_t i = 0; i < Elements(slots.get()); ++i) {
    const redisReply* range = Element(slots.get(), i);
    if (Elements(range) < 3 || Elements(Element(range, 2)) < 2) continue;
    const redisReply* master = Element(range, 2);
    add(IntegerOf(Element(range, 0)), IntegerOf(Element(range, 1)), ReplyText(Element(master, 0)),
        IntegerOf(Element(master, 1)));
  }
  return ranges;
}

void RedisCluster::Apply(const std::vector<Range>& ranges) {
  std::array<RedisLink*, kSlotCount> owners{};
  for (const Range& r : ranges) {
    RedisLink* link = &Node(r.master);
    for (int s = r.first; s <= r.last; ++s) owners[static_cast<std::size_t>(s)] = link;
  }
  bool changed = false;
  std::vector<RedisLink*> masters;
  for (int s = 0; s < kSlotCount; ++s) {
    RedisLink* owner = owners[static_cast<std::size_t>(s)];
    if (slots_[static_cast<std::size_t>(s)].exchange(owner) != owner) changed = true;
    if (owner && std::find(masters.begin(), masters.end(), owner) == masters.end()) masters.push_back(owner);
  }
  {
    std::lock_guard lock(nodesMutex_);
    masters_ = std::move(masters);
  }
  if (changed) generation_.fetch_add(1);
}

void RedisCluster::Refresh(std::chrono::milliseconds minGap) {
  if (!cluster_) return;
  std::lock_guard lock(refreshMutex_);
  const auto now = std::chrono::steady_clock::now();
  if (!refreshDue_.load() && now - lastRefresh_ < minGap) return;
  refreshDue_.store(false);
  lastRefresh_ = now;
  counts_.refreshed.fetch_add(1);
  // The masters as known first, then the seeds: a seed may be gone for good.
  std::vector<RedisLink*> ask = Masters();
  for (const auto& s : seeds_) {
    RedisLink* link = &Node(s);
    if (std::find(ask.begin(), ask.end(), link) == ask.end()) ask.push_back(link);
  }
  std::string problems;
  for (RedisLink* link : ask) {
    try {
      auto ranges = AskForMap(*link);
      if (ranges.empty()) {
        problems += " " + link->Name() + ": no slot is served";
        continue;
      }
      Apply(ranges);
      return;
    } catch (const std::exception& e) {
      problems += " " + link->Name() + ": " + e.what() + ";";
    }
  }
  throw std::runtime_error("no Redis Cluster node gives the slot map:" + problems);
}

std::vector<RedisReply> RedisCluster::Run(std::vector<RedisCall> calls, std::chrono::milliseconds retryFor) {
  const auto deadline = std::chrono::steady_clock::now() + retryFor;
  struct Pending {
    std::size_t index;
    std::optional<ListenAddress> ask;
    bool body = false;
  };
  std::vector<RedisReply> out(calls.size());
  std::vector<Pending> todo;
  for (std::size_t i = 0; i < calls.size(); ++i) todo.push_back(Pending{i, std::nullopt, false});
  RedisBackoff backoff;
  int rounds = 0;
  std::string problem;
  while (!todo.empty()) {
    // One pipeline a node.
    struct Group {
      RedisLink* link = nullptr;
      RedisContext connection;
      std::vector<Pending> calls;
    };
    std::vector<Group> groups;
    std::vector<Pending> again;
    bool pause = false, refresh = false;
    for (Pending& p : todo) {
      const RedisCall& call = calls[p.index];
      RedisLink* link = p.ask ? &Node(*p.ask) : call.slot < 0 ? AnyNode() : NodeFor(call.slot);
      if (!link) {
        problem = "no node serves slot " + std::to_string(call.slot);
        again.push_back(p);
        refresh = pause = true;
        continue;
      }
      auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.link == link; });
      if (g == groups.end()) {
        groups.push_back(Group{link, nullptr, {}});
        g = groups.end() - 1;
      }
      g->calls.push_back(p);
    }
    for (Group& g : groups) {
      try {
        g.connection = g.link->Take();
        for (const Pending& p : g.calls) {
          if (p.ask) Append(g.connection.get(), {"ASKING"});
          const RedisCall& call = calls[p.index];
          if (p.body && call.script) {
            std::vector<std::string> args = call.args;
            args[0] = "EVAL";
            args[1] = call.script->body;
            Append(g.connection.get(), args);
          } else {
            Append(g.connection.get(), call.args);
          }
        }
        Flush(g.connection.get());
      } catch (const std::exception& e) {
        problem = g.link->Name() + ": " + e.what();
        g.connection.reset();
      }
    }
    for (Group& g : groups) {
      std::size_t read = 0;
      try {
        if (!g.connection) throw std::runtime_error(problem);
        for (; read < g.calls.size(); ++read) {
          Pending& p = g.calls[read];
          if (p.ask) ReadReply(g.connection.get());
          RedisReply r = ReadReply(g.connection.get());
          RedisRedirect redirect;
          if (IsError(r.get())) redirect = ReadRedirect(ErrorText(r.get()), g.link->Address());
          using Kind = RedisRedirect::Kind;
          switch (redirect.kind) {
            case Kind::None:
              out[p.index] = std::move(r);
              continue;
            case Kind::Moved:
              Moved(redirect.slot, redirect.to);
              p.ask.reset();
              break;
            case Kind::Ask:
              counts_.asked.fetch_add(1);
              p.ask = redirect.to;
              break;
            case Kind::TryAgain:
              counts_.waited.fetch_add(1);
              pause = true;
              p.ask.reset();
              break;
            case Kind::Down:
              counts_.waited.fetch_add(1);
              pause = refresh = true;
              p.ask.reset();
              break;
            case Kind::NoScript:
              if (!calls[p.index].script) {
                out[p.index] = std::move(r);
                continue;
              }
              p.body = true;
              break;
          }
          problem = g.link->Name() + ": " + ErrorText(r.get());
          again.push_back(p);
        }
        g.link->GiveBack(std::move(g.connection));
      } catch (const std::exception& e) {
        // The connection is gone: what it had not answered is sent again.
        problem = g.link->Name() + ": " + e.what();
        for (; read < g.calls.size(); ++read) {
          g.calls[read].ask.reset();
          again.push_back(g.calls[read]);
        }
        pause = refresh = true;
      }
    }
    todo = std::move(again);
    if (todo.empty()) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("Redis did not answer within " + std::to_string(retryFor.count()) + " ms: " + problem);
    }
    if (refresh || refreshDue_.load()) {
      try {
        Refresh();
      } catch (const std::exception& e) {
        problem = e.what();
      }
    }
    // Redirections go round at once, but never for long: nodes may disagree for a while.
    if (pause || ++rounds > 3) backoff.Pause();
  }
  return out;
}

}  // namespace bws
