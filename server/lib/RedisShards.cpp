/*
 * Splits the configured instance list, maps a player id to a position in it, and merges the
 * instances' rows into one page. The position depends on the list's length, so adding an instance
 * moves most ids.
 */
#include "server/lib/RedisShards.h"

#include <algorithm>
#include <cstdint>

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

std::size_t ShardOf(std::string_view id, std::size_t count) {
  std::uint64_t h = 14695981039346656037ull;
  // Unsigned, so a byte above 127 is not sign-extended into the hash's high bits.
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // FNV's low bits depend only on the bytes' low bits; mix the high ones in before the modulo.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return count ? static_cast<std::size_t>(h % count) : 0;
}

bool RanksBefore(const RankedRow& a, const RankedRow& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.member > b.member;
}

// The skipped rows may all come from one instance, so each must supply its first skip + limit
// rows.
std::vector<RankedRow> MergeRanked(std::vector<std::vector<RankedRow>> perShard, std::size_t skip,
                                   std::size_t limit) {
  std::vector<RankedRow> all;
  for (auto& rows : perShard) std::move(rows.begin(), rows.end(), std::back_inserter(all));
  // Capping the limit first keeps a huge one from overflowing the sum. With 4 rows, skip 2 and
  // limit 3, wanted is min(4, 2 + 3) = 4, leaving two rows.
  const std::size_t wanted = std::min(all.size(), skip + std::min(limit, all.size()));
  if (skip >= wanted) return {};
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(wanted), all.end(), RanksBefore);
  all.resize(wanted);
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(skip));
  return all;
}

}  // namespace bws
