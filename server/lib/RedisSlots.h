#pragma once
// Where keys live in a Redis Cluster: the hash slot of a key, and the buckets the players are
// spread over. Every key of a bucket carries the bucket's hash tag, so a post's script touches
// one slot; the tags are picked so the buckets sit evenly over the slot range.
#include <cstdint>
#include <string>
#include <string_view>

namespace bws {

constexpr int kSlotCount = 16384;

// CRC16-CCITT (polynomial 0x1021, initial 0, the XMODEM variant), as Redis Cluster hashes keys.
std::uint16_t Crc16(std::string_view data);

// The slot of `key`: of the text between its first "{" and the next "}" when that text is not
// empty, else of the whole key.
int KeySlot(std::string_view key);

// Players are spread over this many buckets, fixed for good: stored players are found by it.
// Sixty divides evenly among 1, 2, 3, 4, 5, 6, 10, 12, 15, 20 or 30 masters holding equal slot
// ranges, and a board read merges sixty short sorted-set pages.
constexpr int kBuckets = 60;

// The bucket of a player: FNV-1a (64 bits) of the id, mixed by h ^= h >> 33;
// h *= 0xff51afd7ed558ccd; h ^= h >> 33, modulo kBuckets. The seeding tools compute it too.
int BucketOf(std::string_view id);

// The hash tag of bucket `b` ("b17-60"): "b<b>-<n>" for the smallest n whose slot lies in the
// middle half of the b-th sixtieth of the slot range, so masters that split the slots into
// equal ranges (as `redis-cli --cluster create` and `rebalance` do) hold equal shares of the
// buckets.
const std::string& BucketTag(int bucket);
int BucketSlot(int bucket);

}  // namespace bws
