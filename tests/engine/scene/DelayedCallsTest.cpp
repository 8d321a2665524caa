// The delayed calls and timed destroys on their own, driven at times the test gives; the
// world only makes the owners (and carries out the destroys).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/DelayedCalls.h"
#include "engine/scene/World.h"

namespace {

class Clerk : public bw::Component {
  BW_COMPONENT(Clerk, bw::Component)
 public:
  // The pointers lead to the fixture's members and are filled in by Make. They must be set before
  // a call runs, since Note writes through the log without a check.
  std::vector<std::string>* log = nullptr;
  std::string name;
  bw::DelayedCalls* calls = nullptr;
  const double* now = nullptr;  // the time of the run going on
  Clerk* other = nullptr;
  void Note(const char* what) { log->push_back(name + "." + what); }
  void A() { Note("A"); }
  void B() { Note("B"); }
  // Schedules itself again, due at once.
  void Again() {
    Note("Again");
    calls->Schedule(*this, "Again", *now, 0, false);
  }
  void StopMe() {
    // Notes first and cancels second, so the log shows that the call ran although its entry is
    // withdrawn while it is running.
    Note("StopMe");
    calls->Cancel(*this, "StopMe", false);
  }
  void StopOther() {
    Note("StopOther");
    calls->Cancel(*other, {}, true);
  }
  static void RegisterMethods(bw::MethodBinder<Clerk>& m) {
    m.Add("A", &Clerk::A).Add("B", &Clerk::B).Add("Again", &Clerk::Again).Add("StopMe", &Clerk::StopMe)
        .Add("StopOther", &Clerk::StopOther);
  }
};
BW_DEFINE_COMPONENT_TYPE(Clerk)

class DelayedCallsTest : public ::testing::Test {
 protected:
  Clerk* Make(const std::string& name) {
    auto* c = world.CreateObject(name)->AddComponent<Clerk>();
    c->log = &log;
    c->name = name;
    c->calls = &calls;
    c->now = &now;
    return c;
  }
  // The time is stored before the run because Again reads it to schedule itself for the very
  // moment being run.
  void Run(double at) {
    now = at;
    calls.RunDue(at);
  }
  void SetUp() override { clerks = {Make("x"), Make("y")}; }

  bw::World world{bw::ProgramServices()};
  bw::DelayedCalls calls;
  std::vector<std::string> log;
  std::vector<Clerk*> clerks;
  double now = 0;
};

TEST_F(DelayedCallsTest, DueCallsRunEarliestFirstAndTiesInTheOrderScheduled) {
  Clerk& x = *clerks[0];
  Clerk& y = *clerks[1];
  // Scheduled out of time order on purpose. Three calls share 0.3 and must later run as they were
  // scheduled, x.A, y.B, x.B, although another owner's call lies between those of x.
  calls.Schedule(x, "A", 0.3, 0, false);
  calls.Schedule(y, "A", 0.1, 0, false);
  calls.Schedule(y, "B", 0.3, 0, false);
  calls.Schedule(x, "B", 0.2, 0, false);
  calls.Schedule(x, "B", 0.3, 0, false);
  EXPECT_EQ(calls.count(), 5u);
  Run(0.25);
  EXPECT_EQ(log, (std::vector<std::string>{"y.A", "x.B"}));
  log.clear();
  Run(0.3 - 5e-6);  // three frames of 0.1 s summed in floats fall short of 0.3 by less
  EXPECT_EQ(log, (std::vector<std::string>{"x.A", "y.B", "x.B"}));
  EXPECT_EQ(calls.count(), 0u);
  // With the last argument true the question covers any call of this owner, whatever its name.
  EXPECT_FALSE(calls.Has(x, {}, true));
}

TEST_F(DelayedCallsTest, ACallScheduledByACallWaitsForTheNextRunEvenWhenDue) {
  Clerk& x = *clerks[0];
  calls.Schedule(x, "Again", 0, 0, false);
  for (int run = 1; run <= 3; ++run) {
    // Again puts in a new call that is already due. If the same run took it too, the run would
    // never end; instead each run adds exactly one entry and leaves one call pending.
    Run(run);
    EXPECT_EQ(log.size(), static_cast<std::size_t>(run));
  }
  EXPECT_EQ(calls.count(), 1u);
  EXPECT_TRUE(calls.Has(x, "Again", false));
}

TEST_F(DelayedCallsTest, ARepeatingCallThatFellBehindIsCalledOnceThenGoesOnFromNow) {
  Clerk& x = *clerks[0];
  calls.Schedule(x, "A", 0.1, 0.1f, true);
  // First due at 0.1 and then every 0.1, so about ten calls are owed by now. One is made, and the
  // next falls due at 1.0 + 0.1, not at an old multiple; that is why 1.05 brings nothing and 1.1
  // and 1.2 bring one each.
  Run(1.0);
  EXPECT_EQ(log.size(), 1u) << "no catching up on the periods it missed";
  Run(1.05);
  EXPECT_EQ(log.size(), 1u);
  Run(1.1);
  Run(1.2);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(calls.count(), 1u);
}

TEST_F(DelayedCallsTest, ACallCanCancelItselfOrAnotherOwnersCallsDueInTheSameRun) {
  Clerk& x = *clerks[0];
  Clerk& y = *clerks[1];
  x.other = &y;
  // The order of scheduling matters: all of the first three are due at 0.1, and StopOther must run
  // before y's A to show that a call already due in this run can still be withdrawn. StopMe
  // repeats, so it must also not be put back after cancelling itself.
  calls.Schedule(x, "StopMe", 0.1, 0.1f, true);
  calls.Schedule(x, "StopOther", 0.1, 0, false);
  calls.Schedule(y, "A", 0.1, 0, false);
  calls.Schedule(y, "B", 0.5, 0.1f, true);
  Run(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"x.StopMe", "x.StopOther"}));
  EXPECT_EQ(calls.count(), 0u);
  // Late enough for y's B at 0.5 and for further periods of StopMe, had either survived.
  Run(1.0);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(DelayedCallsTest, ANameNoMethodHasIsKeptToMatchAndLoggedWhenDue) {
  Clerk& x = *clerks[0];
  std::vector<std::string> lines;
  bw::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  calls.Schedule(x, "Nope", 0.1, 0, false);
  calls.Schedule(x, "Nope2", 0.1, 0, false);
  EXPECT_TRUE(calls.Has(x, "Nope", false));
  // A is a real method of x but was not scheduled, so an unknown name must not be mistaken for it.
  EXPECT_FALSE(calls.Has(x, "A", false));
  calls.Cancel(x, "Nope2", false);
  Run(0.1);
  // The sink refers to the local vector, so it is taken out before the test can end. It has to
  // come ahead of the ASSERT, which returns from the test when it fails.
  bw::SetLogSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "No method 'Nope' on Clerk of 'x'");
  EXPECT_EQ(calls.count(), 0u);
}

TEST_F(DelayedCallsTest, CancelledCallsSweptInBulkLeaveTheirEntriesToNewOnes) {
  Clerk& x = *clerks[0];
  Clerk& y = *clerks[1];
  // With y's call added there are 101 entries, of which 100 are then cancelled and one must stay
  // as it was.
  for (int i = 0; i < 100; ++i) calls.Schedule(x, "A", 5, 0, false);
  calls.Schedule(y, "A", 5, 0, false);
  calls.Cancel(x, {}, true);  // far more cancelled than live: swept now
  EXPECT_EQ(calls.count(), 1u);
  // The new calls may take over swept entries. A leftover owner, name or time would show as a
  // wrong or missing log line: the first run must give exactly 100 of x.B, the second 50 of y.B
  // and then y.A, the one call that outlived the sweep.
  for (int i = 0; i < 100; ++i) calls.Schedule(x, "B", 1, 0, false);
  for (int i = 0; i < 50; ++i) calls.Schedule(y, "B", 2, 0, false);
  Run(1);
  EXPECT_EQ(log, std::vector<std::string>(100, "x.B"));
  log.clear();
  Run(5);
  EXPECT_EQ(std::count(log.begin(), log.end(), "y.B"), 50);
  EXPECT_EQ(log.back(), "y.A");
  EXPECT_EQ(log.size(), 51u);
  EXPECT_EQ(calls.count(), 0u);
}

TEST_F(DelayedCallsTest, CallsOfAnOwnerGoneOrBeingDestroyedAreDropped) {
  Clerk& x = *clerks[0];
  Clerk& y = *clerks[1];
  calls.Schedule(x, "A", 0.1, 0.1f, true);
  calls.Schedule(y, "A", 0.1, 0, false);
  world.Destroy(&x.gameObject());     // being destroyed until the end of the frame
  world.DestroyImmediate(&y.gameObject());  // gone
  Run(0.1);
  EXPECT_TRUE(log.empty());
  // The repeating call of x is dropped as well and not put back for its next period.
  EXPECT_EQ(calls.count(), 0u);
  auto* z = Make("z");
  world.Destroy(z);
  calls.Schedule(*z, "A", 0.1, 0, false);
  EXPECT_EQ(calls.count(), 0u) << "nothing is scheduled for an owner being destroyed";
}

TEST_F(DelayedCallsTest, TimedDestroysComeWhenDueUnlessTheirTargetIsGone) {
  bw::GameObject* late = world.CreateObject("late");
  bw::GameObject* gone = world.CreateObject("gone");
  Clerk& x = *clerks[0];
  calls.DestroyLater(*late, 0.5);
  calls.DestroyLater(x, 0.2);
  calls.DestroyLater(*gone, 0.2);
  // This target goes before its time comes, so the run at 0.3 must pass over its entry and still
  // handle the others.
  world.DestroyImmediate(gone);
  calls.RunDueDestroys(0.3, world);
  EXPECT_TRUE(x.isDestroying());
  EXPECT_FALSE(x.gameObject().isDestroying()) << "a component goes alone";
  EXPECT_FALSE(late->isDestroying());
  // Timed destroys allow the same small shortfall as calls: 5e-6 s before 0.5 already counts as
  // due.
  calls.RunDueDestroys(0.5 - 5e-6, world);
  EXPECT_TRUE(late->isDestroying());
}

}  // namespace
