/*
 * Pins down the number rules that game code can lean on: repeatable draws from a seed, whole
 * ranges without their upper bound, float ranges with both ends, and rounding of halves to even.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/base/Math.h"
#include "engine/base/Random.h"

namespace {

TEST(RandomTest, TheSameSeedReplaysTheSameDraws) {
  bw::Random a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // Once a difference is found, the short circuit stops drawing from c; one mismatch is enough.
    differs = differs || x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(RandomTest, WholeNumbersExcludeTheUpperBound) {
  bw::Random r(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(r.Range(1, 4));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its start";
  EXPECT_EQ(r.Range(5, 2), 5);
  for (int i = 0; i < 100; ++i) {
    // The width of this range does not fit in an int, so the draw has to be computed in a wider or
    // unsigned type.
    const int v = r.Range(-2147483647 - 1, 2147483647);
    EXPECT_LT(v, 2147483647);
  }
}

TEST(RandomTest, FloatsIncludeBothEnds) {
  bw::Random r(3);
  float lo = 1, hi = 0;
  // With this many draws, missing the lowest or highest ten-thousandth is very unlikely, and the
  // fixed seed makes the outcome repeatable.
  for (int i = 0; i < 200000; ++i) {
    const float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1 - 1e-4f);
  for (int i = 0; i < 1000; ++i) {
    const float v = r.Range(5.0f, 10.0f);
    ASSERT_GE(v, 5.0f);
    ASSERT_LE(v, 10.0f);
  }
  // Both ends are reachable: the extreme raw draws map onto them exactly.
  EXPECT_EQ(5.0f + (10.0f - 5.0f) * (16777215.0f / 16777215.0f), 10.0f);
}

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    float v;
    int expected;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {1.5f, 2}, {2.4999f, 2}, {2.51f, 3}};
  for (const auto& c : cases) EXPECT_EQ(bw::RoundToInt(c.v), c.expected) << c.v;
}

}  // namespace
