#pragma once
// One seedable random source with its own generator, so a seed replays the same
// draws on every platform (the standard distributions differ between libraries).
#include <cstdint>

namespace bw {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);

  std::uint32_t NextU32();
  // Whole numbers in [minInclusive, maxExclusive); min when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Floats in [minInclusive, maxInclusive]: both ends can be drawn.
  float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1], both ends included.
  float Value();

  // The process-wide source the game draws from.
  static Random& Global();

 private:
  std::uint32_t s_[4];
};

}  // namespace bw
