// The routines on their own, on a clock the test moves; the world only makes the owners.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Routines.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"

namespace {

// Sets its flag when the routine's frame is destroyed.
struct Witness {
  // Points at a local of the test body, so the frame must be destroyed before that test returns.
  bool* gone;
  ~Witness() { *gone = true; }
};

// Its routines write to the log of the object that owns them, so the order of resumption can be
// read from one list.
class Owner : public bw::Component {
  BW_COMPONENT(Owner, bw::Component)
 public:
  std::vector<std::string> log;
  bw::Routines* routines = nullptr;
  // The name is taken by value, so it lives in the routine's frame after the caller's temporary
  // string is gone. The wait comes before the log, so starting it logs nothing.
  bw::Routine Ticks(std::string name) {
    while (true) {
      co_await bw::NextFrame{};
      log.push_back(name);
    }
  }
  bw::Routine Wait(bw::Seconds s) {
    co_await s;
    log.push_back("scaled");
  }
  bw::Routine WaitReal(bw::SecondsRealtime s) {
    co_await s;
    log.push_back("unscaled");
  }
  // Starts another routine when its wait is over.
  bw::Routine Spawner() {
    co_await bw::NextFrame{};
    log.push_back("spawning");
    routines->Start(*this, Ticks("spawned"));
  }
  // Waits first, so the exception leaves RunDue and not Start.
  bw::Routine Thrower() {
    co_await bw::NextFrame{};
    throw std::runtime_error("broken");
  }
  // Calls StopAll while its own body is running, when its frame cannot yet be destroyed. The body
  // goes on to the wait, and the last line must never be reached.
  bw::Routine StopsItself(bool* gone) {
    Witness w{gone};
    routines->StopAll(*this);
    co_await bw::NextFrame{};
    log.push_back("resumed after stopping");
  }
  // Never ends by itself, so the witness can only go when the frame is destroyed from outside.
  bw::Routine Holds(bool* gone) {
    Witness w{gone};
    while (true) co_await bw::NextFrame{};
  }
};
BW_DEFINE_COMPONENT_TYPE(Owner)

class RoutinesTest : public ::testing::Test {
 protected:
  // The pointer must be set before Spawner or StopsItself runs, as both go through it.
  void SetUp() override {
    owner = world.CreateObject("owner")->AddComponent<Owner>();
    owner->routines = &routines;
  }
  // The next frame: its clocks moved on by `dt` (scaled by `scale`), its routines run.
  void Frame(double dt = 0.1, double scale = 1) {
    // The count moves before RunDue, so a routine that waited in the last frame is due. A scale of
    // 0 stops `time` while `unscaledTime` goes on.
    ++time.frameCount;
    time.unscaledTime += dt;
    time.time += dt * scale;
    routines.RunDue();
  }
  bw::World world{bw::ProgramServices()};
  bw::Time time;
  // Takes `time` in its constructor, so it is declared after it. Being later than both, it is also
  // destroyed before the clock and the world.
  bw::Routines routines{time};
  Owner* owner = nullptr;
};

TEST_F(RoutinesTest, ARoutineIsResumedAtMostOnceAFrameInTheOrderStarted) {
  EXPECT_NE(routines.Start(*owner, owner->Ticks("a")), 0);
  routines.Start(*owner, owner->Ticks("b"));
  routines.RunDue();
  EXPECT_TRUE(owner->log.empty()) << "it waited in this very frame";
  Frame();
  // A second pass in the same frame must resume nothing: the log still holds one "a" and one "b".
  routines.RunDue();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"a", "b"}));
  Frame();
  EXPECT_EQ(owner->log.size(), 4u);
  EXPECT_EQ(routines.count(), 2u);
}

TEST_F(RoutinesTest, EachWaitEndsByItsOwnClock) {
  routines.Start(*owner, owner->Wait(bw::Seconds{0.3f}));
  routines.Start(*owner, owner->WaitReal(bw::SecondsRealtime{0.3f}));
  // Three real steps of 0.1 reach the unscaled wait of 0.3 while the scaled clock stands at 0.
  Frame(0.1, 0);  // paused: only real time goes on
  Frame(0.1, 0);
  EXPECT_TRUE(owner->log.empty());
  Frame(0.1, 0);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"unscaled"}));
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(owner->log.size(), 1u);
  // The wait is given as a float and the steps as doubles, so rounding can part the two; the third
  // step must end the wait all the same.
  Frame(0.1);  // 0.1 + 0.1 + 0.1 summed falls a hair short of 0.3: still over
  EXPECT_EQ(owner->log, (std::vector<std::string>{"unscaled", "scaled"}));
  EXPECT_EQ(routines.count(), 0u);
}

TEST_F(RoutinesTest, ARoutineStartedDuringAPassFirstRunsToItsWaitAndIsResumedNextFrame) {
  routines.Start(*owner, owner->Spawner());
  // The spawner resumes, logs and starts Ticks, which runs to its first wait inside Start. The
  // pass still under way must not resume it, or "spawned" would already be logged.
  Frame();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"spawning"}));
  EXPECT_EQ(routines.count(), 1u) << "the spawner ended; the routine it started waits";
  Frame();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"spawning", "spawned"}));
}

TEST_F(RoutinesTest, WhatARoutineThrowsComesOutAndOnlyThatRoutineEnds) {
  routines.Start(*owner, owner->Thrower());
  routines.Start(*owner, owner->Ticks("other"));
  // Moved by hand instead of through Frame, so that only RunDue stands inside the check for the
  // throw. NextFrame needs no clock to move.
  ++time.frameCount;
  EXPECT_THROW(routines.RunDue(), std::runtime_error);
  EXPECT_EQ(routines.count(), 1u) << "the pass stopped at the throw; the other waits for the next";
  EXPECT_TRUE(owner->log.empty());
  // The thrower is gone, so this pass reaches the routine that the last one left out.
  Frame();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"other"}));
  EXPECT_EQ(routines.count(), 1u);
}

TEST_F(RoutinesTest, AStoppedRoutineIsNeverResumedAndItsFrameIsFreed) {
  bool gone = false;
  routines.Start(*owner, owner->StopsItself(&gone));
  // The routine stopped itself before its first wait, so it is no longer counted when Start
  // returns, though its frame still exists.
  EXPECT_EQ(routines.count(), 0u);
  EXPECT_FALSE(gone) << "freed at the end of a pass, not inside the routine";
  Frame();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(owner->log.empty());

  bool held = false;
  const int id = routines.Start(*owner, owner->Holds(&held));
  routines.Stop(*owner, id + 1);
  Frame();
  EXPECT_FALSE(held) << "another id stops nothing";
  // Stopping only marks the end here too; the pass in the next Frame is what frees the frame.
  routines.Stop(*owner, id);
  Frame();
  EXPECT_TRUE(held);
}

TEST_F(RoutinesTest, RoutinesEndWithTheirOwnerAndAnInactiveOwnerStartsNone) {
  bool deactivated = false, destroyed = false, cleared = false;
  Owner* other = world.CreateObject("other")->AddComponent<Owner>();
  routines.Start(*owner, owner->Holds(&deactivated));
  routines.Start(*other, other->Holds(&destroyed));
  owner->gameObject().SetActive(false);
  // Destroys `other` as well, so the pointer must not be used from here on. Its routine has to end
  // without touching the owner.
  world.DestroyImmediate(&other->gameObject());
  Frame();
  EXPECT_TRUE(deactivated);
  EXPECT_TRUE(destroyed);
  // An id of 0 means that nothing was started.
  EXPECT_EQ(routines.Start(*owner, owner->Ticks("never")), 0);
  EXPECT_EQ(routines.count(), 0u);

  owner->gameObject().SetActive(true);
  routines.Start(*owner, owner->Holds(&cleared));
  // Unlike Stop, this frees the frame at once, with no pass in between.
  routines.Clear();
  EXPECT_TRUE(cleared);
  EXPECT_EQ(routines.count(), 0u);
}

}  // namespace
