#pragma once
// Players spread over several Redis instances: which instance holds a player, and how the
// instances' pages of one board make the board's page.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lib/ListenAddress.h"

namespace bws {

// "HOST:PORT" or a comma-separated list of them, each with a port above 0 and none twice.
std::optional<std::vector<ListenAddress>> ParseRedisAddresses(std::string_view text);

// The instance of a player among `count`: FNV-1a (64 bits) of the id, mixed by
// h ^= h >> 33; h *= 0xff51afd7ed558ccd; h ^= h >> 33, modulo the count. Fixed for good:
// stored players are found by it, and the seeding tools compute it too.
std::size_t ShardOf(std::string_view id, std::size_t count);

// A board entry as one instance ranks it: higher score first, and between equal scores the
// greater member first (the order of a sorted set read backwards).
struct RankedRow {
  std::string member;
  double score = 0;
  std::string name;
  std::string avatar;
};
bool RanksBefore(const RankedRow& a, const RankedRow& b);

// Each instance's rows in rank order, merged into one ranking; the first `skip` are passed
// over and at most `limit` follow.
std::vector<RankedRow> MergeRanked(std::vector<std::vector<RankedRow>> perShard, std::size_t skip,
                                   std::size_t limit);

}  // namespace bws
