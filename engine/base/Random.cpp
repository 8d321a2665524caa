/*
 * Runs the xoshiro128** generator on four 32-bit words spread from one 64-bit seed. Whole numbers
 * and floats are both made from NextU32, so the order of calls after seeding decides every result.
 */
#include "engine/base/Random.h"

namespace bw {
namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(std::uint64_t seed) {
  // SplitMix advances seed through its reference, so the two calls give different numbers.
  std::uint64_t a = SplitMix(seed), b = SplitMix(seed);
  s_[0] = static_cast<std::uint32_t>(a);
  s_[1] = static_cast<std::uint32_t>(a >> 32);
  s_[2] = static_cast<std::uint32_t>(b);
  s_[3] = static_cast<std::uint32_t>(b >> 32);
  // From an all-zero state the generator would return zero for ever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

// xoshiro128**
std::uint32_t Random::NextU32() {
  const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The subtraction is done in 64 bits because the distance between two ints can exceed an int.
  const std::uint32_t span =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps every value equally likely.
  const std::uint32_t limit = static_cast<std::uint32_t>(-span) % span;
  // The high half of draw * span is the offset. For span 6 the limit is 2^32 mod 6 = 4; a draw of
  // 3000000000 gives 18000000000, whose high half is 4 and whose low half is well above the limit,
  // so it is kept.
  std::uint64_t m;
  do {
    m = static_cast<std::uint64_t>(NextU32()) * span;
  } while (static_cast<std::uint32_t>(m) < limit);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(m >> 32));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps, so 0 and 1 are both reachable.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
  const float v = minInclusive + (maxInclusive - minInclusive) * Value();
  // Guard the top end against rounding past it.
  if (minInclusive <= maxInclusive) return v > maxInclusive ? maxInclusive : v;
  // Reversed bounds count downwards, so here the guard is against falling below maxInclusive.
  return v < maxInclusive ? maxInclusive : v;
}

Random& Random::Global() {
  static Random r(0x5EED);
  return r;
}

}  // namespace bw
