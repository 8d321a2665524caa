#pragma once
// The Redis nodes a store talks to: one instance, or the masters of a Redis Cluster found from
// seed nodes. A command goes to the node that serves its key's slot; MOVED and ASK answers are
// followed, the slot map is learnt again (CLUSTER SHARDS, or CLUSTER SLOTS before Redis 7) when
// it turns out wrong, and every node keeps its own pool of connections (RedisLink).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lib/ListenAddress.h"
#include "server/lib/RedisLink.h"
#include "server/lib/RedisSlots.h"

namespace bws {

// "HOST:PORT" or a comma-separated list of them, each with a port above 0 and none twice.
std::optional<std::vector<ListenAddress>> ParseRedisAddresses(std::string_view text);

// What an error answer asks of the client.
struct RedisRedirect {
  enum class Kind {
    None,      // an answer of the command itself
    Moved,     // the slot is served by `to` now
    Ask,       // this command goes to `to` after ASKING: the slot is moving there
    TryAgain,  // the slot is moving and the command's keys are split between the two nodes
    Down,      // the node cannot serve now: failing over, loading, or no longer a master
    NoScript,  // the node does not know the script: send its text
  };
  Kind kind = Kind::None;
  int slot = -1;
  ListenAddress to;
};
// Reads the error text of an answer from `from` (whose host an address without one means).
RedisRedirect ReadRedirect(std::string_view error, const ListenAddress& from);

// One command for the node that serves `slot` (-1: any node).
struct RedisCall {
  int slot = -1;
  std::vector<std::string> args;
  // EVALSHA calls: the script, sent by its text when the node does not know it.
  const RedisScript* script = nullptr;
};

class RedisCluster {
 public:
  // Every slot on one instance; no cluster command is sent.
  static std::unique_ptr<RedisCluster> Single(ListenAddress instance);
  // Learns the slot map from the first seed that answers; throws when none does.
  static std::unique_ptr<RedisCluster> FromSeeds(std::vector<ListenAddress> seeds);
  ~RedisCluster();
  RedisCluster(const RedisCluster&) = delete;
  RedisCluster& operator=(const RedisCluster&) = delete;

  bool IsCluster() const { return cluster_; }
  // The node that serves `slot` as last learnt; null while none is known.
  RedisLink* NodeFor(int slot) const { return slots_[static_cast<std::size_t>(slot)].load(std::memory_order_acquire); }
  // A node that serves some slot (for commands without a key); null while none is known.
  RedisLink* AnyNode() const;
  // The link to `address`, made on first use and kept as long as this object.
  RedisLink& Node(const ListenAddress& address);
  // The nodes that serve at least one slot, each once.
  std::vector<RedisLink*> Masters() const;
  // Moves on with every change of the slot map.
  std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

  // A MOVED answer: `slot` is served by `to` now. The whole map is learnt again by the next
  // Refresh, which this makes due at once.
  void Moved(int slot, const ListenAddress& to);
  // Learns the map again unless that was done less than `minGap` ago (or Moved made it due).
  // Throws when no node answers.
  void Refresh(std::chrono::milliseconds minGap = std::chrono::milliseconds(50));

  // Each call on the node of its slot, one pipeline a node with every node at work at once;
  // the answers in the calls' order. Follows MOVED and ASK, waits out TRYAGAIN, failovers
  // and lost connections until `retryFor` has passed, then throws. Other error answers are
  // returned as they are. A call whose answer was lost with its connection is sent again.
  std::vector<RedisReply> Run(std::vector<RedisCall> calls, std::chrono::milliseconds retryFor);

  // How often each thing happened, for tests and the log.
  struct Counts {
    std::atomic<long> moved{0}, asked{0}, waited{0}, refreshed{0};
  };
  const Counts& counts() const { return counts_; }
  Counts& counts() { return counts_; }

 private:
  RedisCluster() = default;
  struct Range {
    int first = 0, last = 0;
    ListenAddress master;
  };
  std::vector<Range> AskForMap(RedisLink& link);
  void Apply(const std::vector<Range>& ranges);

  bool cluster_ = false;
  std::vector<ListenAddress> seeds_;
  std::array<std::atomic<RedisLink*>, kSlotCount> slots_{};
  std::atomic<std::uint64_t> generation_{1};
  Counts counts_;

  mutable std::mutex nodesMutex_;
  std::vector<std::unique_ptr<RedisLink>> nodes_;  // never shrinks: the map points into it
  std::vector<RedisLink*> masters_;                // guarded by nodesMutex_

  std::mutex refreshMutex_;
  std::chrono::steady_clock::time_point lastRefresh_{};
  std::atomic<bool> refreshDue_{false};
};

// Pauses between tries of something a cluster is busy with: 1 ms, doubling up to 50 ms.
class RedisBackoff {
 public:
  void Pause();

 private:
  std::chrono::milliseconds next_{1};
};

}  // namespace bws
