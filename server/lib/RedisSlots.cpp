/*
 * Maps keys to cluster slots and player ids to buckets. The bucket tags are found once, by trying
 * names through KeySlot until one lands well inside its bucket's share of the slots, so changing
 * either hash or kBuckets would send lookups to other keys than the stored ones.
 */
#include "server/lib/RedisSlots.h"

#include <array>
#include <stdexcept>

namespace bws {

std::uint16_t Crc16(std::string_view data) {
  std::uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= static_cast<std::uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

int KeySlot(std::string_view key) {
  const std::size_t open = key.find('{');
  if (open != std::string_view::npos) {
    const std::size_t close = key.find('}', open + 1);
    if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
  }
  return Crc16(key) % kSlotCount;
}

int BucketOf(std::string_view id) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // FNV's low bits depend only on the bytes' low bits; mix the high ones in before the modulo.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<int>(h % kBuckets);
}

namespace {

struct Tags {
  Tags() {
    for (int b = 0; b < kBuckets; ++b) {
      // Bucket 17 owns slots 4642 up to but not including 4915; a quarter of that is 68, so its
      // tag must hash to 4710 through 4846.
      const int low = b * kSlotCount / kBuckets, high = (b + 1) * kSlotCount / kBuckets;
      const int quarter = (high - low) / 4;
      for (int n = 0;; ++n) {
        std::string tag = "b" + std::to_string(b) + "-" + std::to_string(n);
        const int slot = KeySlot(tag);
        if (slot >= low + quarter && slot < high - quarter) {
          tags[b] = std::move(tag);
          slots[b] = slot;
          break;
        }
      }
    }
  }
  std::array<std::string, kBuckets> tags;
  std::array<int, kBuckets> slots{};
};

const Tags& AllTags() {
  static const Tags tags;
  return tags;
}

}  // namespace

// A bucket outside 0 to 59 makes at() throw std::out_of_range; a negative one becomes a huge index
// first.
const std::string& BucketTag(int bucket) { return AllTags().tags.at(static_cast<std::size_t>(bucket)); }
int BucketSlot(int bucket) { return AllTags().slots.at(static_cast<std::size_t>(bucket)); }

}  // namespace bws
