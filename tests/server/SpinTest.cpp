// When the server's threads may look again for work instead of sleeping: only while no task
// waits for a core, read from the kernel's count of runnable tasks and the cores allowed.
#include <gtest/gtest.h>

#include "server/lib/Spin.h"

namespace {

TEST(Spin, LookingAgainStopsWhenTasksOutnumberTheCoresAndResumesOnlyWhenTheSleepersFit) {
  struct Case {
    const char* what;
    bool looking;
    double runnable;
    int sleeping;
    int cores;
    bool spare;
  };
  const Case cases[] = {
      {"a quiet machine", true, 3, 0, 15, true},
      {"every core taken, none waiting", true, 15, 0, 15, true},
      {"one task waiting", true, 15.5, 0, 15, false},
      {"a competing load of one busy process a core", true, 31, 0, 15, false},
      {"asleep, and the sleepers would fit", false, 6, 9, 15, true},
      // Had they looked, they would have tipped the machine over at once.
      {"asleep, and the sleepers would not fit", false, 8, 9, 15, false},
      {"asleep under the competing load", false, 24, 9, 15, false},
      {"one core", true, 1, 0, 1, true},
      {"one core and another task", true, 2, 0, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bws::SpareCores(c.looking, c.runnable, c.sleeping, c.cores), c.spare) << c.what;
}

TEST(Spin, TheRunnableCountIsReadFromLoadavgAndAnythingElseIsNone) {
  struct Case {
    const char* text;
    int runnable;
  };
  const Case cases[] = {
      {"0.50 0.40 0.30 3/412 9876\n", 3},
      {"23.07 19.80 12.01 31/466 5040\n", 31},
      {"0.00 0.00 0.00 1/80 1", 1},
      {"", -1},
      {"0.50 0.40 0.30", -1},
      {"0.50 0.40 0.30 x/412 9876", -1},
      {"0.50 0.40 0.30 3 412", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(bws::RunnableInLoadavg(c.text), c.runnable) << c.text;
}

TEST(Spin, AQuotaOfTheControlGroupAllowsFewerCoresThanTheSet) {
  struct Case {
    int set;
    const char* cpuMax;
    int cores;
  };
  const Case cases[] = {
      {15, "max 100000\n", 15},
      {15, "200000 100000\n", 2},
      {15, "150000 100000", 2},  // a part of a core counts as one
      {15, "50000 100000", 1},
      {4, "800000 100000", 4},  // never more than the set
      {8, "", 8},               // no such file
      {8, "garbage", 8},
      {0, "", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(bws::CoresAllowed(c.set, c.cpuMax), c.cores) << c.cpuMax;
}

}  // namespace
