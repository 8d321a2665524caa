/*
 * Checks the hero's swipes: lane changes, jumps, rolls and the steps of the guided run. Lanes -1,
 * 0 and 1 lie at x = lane * 5; numberLaneOld is the lane the hero has reached and numberLaneNew
 * the one it is heading for. A swipe that comes too early waits in addMoreMove and is replayed
 * when the current change ends. Tests make a move, step frames until the hero's done flags are
 * set, and then compare positions.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/runner/HeroRig.h"

using runnertest::HeroRig;

namespace {

class HeroMovesTest : public ::testing::Test {
 protected:
  void SetUp() override { rig.StartRun(); }
  bool LaneChangeDone() { return rig.hero->doneMoveLeftRight; }
  HeroRig rig;
};

TEST_F(HeroMovesTest, LaneChangeEndsExactlyInTheNextLane) {
  ASSERT_NEAR(rig.Y(), 0, 0.05f);
  rig.hero->MoveRight(true);
  EXPECT_FALSE(rig.hero->doneMoveLeftRight);
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return LaneChangeDone(); }));
  EXPECT_EQ(rig.X(), 5.0f);
  EXPECT_EQ(rig.hero->numberLaneOld, 1);
  EXPECT_EQ(rig.hero->GetOldPoint().x, 5.0f);
}

TEST_F(HeroMovesTest, SwipeDuringALaneChangeIsReplayedWhenItEnds) {
  rig.hero->MoveLeft(true);
  rig.Frames(3);
  rig.hero->MoveRight(true);  // too early: kept
  EXPECT_EQ(rig.hero->addMoreMove, 2);
  // The first change has just ended in lane -1. In that same frame the kept swipe must already
  // have set the new target, -1 + 1 = 0.
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return rig.hero->numberLaneOld == -1; }));
  // The replayed swipe takes the hero back to the middle.
  EXPECT_EQ(rig.hero->numberLaneNew, 0);
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return LaneChangeDone(); }));
  EXPECT_EQ(rig.X(), 0.0f);
  EXPECT_EQ(rig.hero->addMoreMove, 0);
}

TEST_F(HeroMovesTest, ASecondEarlySwipeInTheSameTouchIsDropped) {
  rig.hero->MoveLeft(true);
  rig.hero->MoveRight(false);
  EXPECT_EQ(rig.hero->addMoreMove, 0);
}

TEST_F(HeroMovesTest, BufferedLeftSwipeIsDroppedWhenTheHeroEndsInTheLeftLane) {
  rig.hero->MoveLeft(true);
  rig.Frames(2);
  rig.hero->MoveLeft(true);
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return LaneChangeDone(); }));
  rig.Frames(30);
  // Replaying the kept swipe would have sent the hero on from lane -1 to -2, so 30 idle frames
  // must leave it where it is.
  EXPECT_EQ(rig.hero->numberLaneOld, -1);
  EXPECT_EQ(rig.X(), -5.0f);
}

// One row of the edge test. The setup is a plain function pointer, which a lambda converts to only
// without captures; static Modules fields are within its reach.
struct EdgeCase {
  const char* name;
  void (*setup)();
  bool refused;
};

TEST_F(HeroMovesTest, EdgeSwipeFromTheOuterLane) {
  const EdgeCase cases[] = {
      {"plain run goes on towards the edge", [] {}, false},
      {"guided run", [] { Modules::gameGuide = "YES"; Modules::stepGuide = 5; }, true},
      {"bonus road", [] { Modules::useBonus = true; }, true},
      {"jetpack", [] { Modules::useRocket = true; }, true},
      {"trampoline", [] { Modules::useJumper = true; }, true},
      {"hoverbike", [] { Modules::useCable = true; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // x = 5 is lane 1, the outer one. Hero, buffer and flags are cleared before the row's setup,
    // as the flags are static and would carry over from the row before.
    rig.hero->SetLaneFollowItem(5);
    rig.hero->ResetStatus();
    rig.hero->addMoreMove = 0;
    Modules::gameGuide = "NO";
    Modules::useBonus = Modules::useRocket = Modules::useJumper = Modules::useCable = false;
    c.setup();
    rig.hero->MoveRight(true);
    if (c.refused) {
      EXPECT_TRUE(rig.hero->doneMoveLeftRight);
      EXPECT_EQ(rig.hero->numberLaneNew, 1);
      EXPECT_EQ(rig.hero->addMoreMove, 0);
    } else {
      EXPECT_FALSE(rig.hero->doneMoveLeftRight);
      // Lane 2 would lie at x = 10, beyond the outer lane. A refused swipe keeps target 1 and
      // isn't buffered either.
      EXPECT_EQ(rig.hero->numberLaneNew, 2);
    }
  }
}

TEST_F(HeroMovesTest, MovingPastTheTrackEdgeEndsTheRun) {
  rig.hero->SetLaneFollowItem(5);
  rig.hero->MoveRight(true);
  // Nothing stops the hero here: x = 10 itself is still on the track.
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return LaneChangeDone(); }));
  EXPECT_EQ(rig.X(), 10.0f);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  rig.heroObj->transform().SetPosition({10.5f, rig.Y(), 0});
  rig.Frames(1);
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
}

TEST_F(HeroMovesTest, JumpTopsAtItsHeightAndComesDown) {
  const float startY = rig.Y();
  rig.hero->MoveUp(true);
  EXPECT_EQ(rig.hero->statusHero, StatusHero::jump);
  float top = startY;
  int framesAtTop = 0;
  for (int i = 0; i < 240; ++i) {
    rig.Frames(1);
    top = std::max(top, rig.Y());
    if (rig.Y() >= startY + rig.hero->jumpNormalHeight - 1e-4f) ++framesAtTop;
  }
  EXPECT_NEAR(top, startY + rig.hero->jumpNormalHeight, 1e-4f);
  // At 60 frames per second 0.2 s is 12 frames, which leaves two to spare.
  EXPECT_GE(framesAtTop, 10);  // the hang at the top (0.2 s)
  EXPECT_NEAR(rig.Y(), startY, 0.05f);
  EXPECT_TRUE(rig.hero->doneJumpHero);
  EXPECT_FALSE(rig.hero->checkFalling);
  EXPECT_EQ(rig.hero->statusHero, StatusHero::run);
}

TEST_F(HeroMovesTest, RiseSlowsByAtMostAHalf) {
  // Too high to reach in 80 frames, so the rise lasts long enough for timeBeginJump to come up
  // against its limit of 1.5.
  rig.hero->jumpNormalHeight = 1000;
  rig.hero->MoveUp(true);
  rig.Frames(80);
  EXPECT_FLOAT_EQ(rig.hero->timeBeginJump, 1.5f);
}

TEST_F(HeroMovesTest, RollSwitchesToTheRollingProfileAndBack) {
  const bw::Vec3 standScale = rig.colliderObj->transform().localScale();
  const bw::Vec3 standPoint = rig.colliderObj->transform().localPosition();
  rig.hero->MoveDown(true);
  EXPECT_TRUE(rig.hero->isDown);
  EXPECT_FLOAT_EQ(rig.colliderObj->transform().localScale().y, standScale.y * 0.5f);
  // Height and centre are halved together to keep the feet in place: a collider of height 2
  // centred at 1 spans 0 to 2, and halved it spans 0 to 1. Halving the height alone would lift it
  // off the ground.
  EXPECT_FLOAT_EQ(rig.colliderObj->transform().localPosition().y, standPoint.y * 0.5f);
  EXPECT_FLOAT_EQ(rig.colliderObj->transform().localScale().x, standScale.x);
  // The profile holds through the roll, then the clip ends it.
  rig.Frames(10);
  EXPECT_FLOAT_EQ(rig.colliderObj->transform().localScale().y, standScale.y * 0.5f);
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return !rig.hero->isDown; }));
  EXPECT_EQ(rig.colliderObj->transform().localScale(), standScale);
  EXPECT_EQ(rig.colliderObj->transform().localPosition(), standPoint);
}

TEST_F(HeroMovesTest, RollInTheAirEndsTheRiseAndDropsFast) {
  rig.hero->MoveUp(true);
  rig.Frames(10);
  // Makes sure the hero is well off the ground, or the quick landing below would prove nothing.
  ASSERT_GT(rig.Y(), 0.5f);
  rig.hero->MoveDown(true);
  EXPECT_TRUE(rig.hero->doneJumpHero);
  EXPECT_FALSE(rig.hero->mesStartJump);
  // Pushed down hard: on the ground within a few frames, where gravity alone takes many.
  EXPECT_TRUE(rig.FramesUntil(4, [&] { return rig.Y() < 0.05f; }));
}

// The outer lanes begin at 1.5 from the middle, not halfway at 2.5: x = -1.5 gives lane -1 and
// moves the hero to -5, while -1.4 gives lane 0 and moves it to 0.
TEST_F(HeroMovesTest, LaneOfAnItemRoundsItsX) {
  const struct {
    float x;
    int lane;
  } cases[] = {{-5, -1}, {-2.5f, -1}, {-1.5f, -1}, {-1.4f, 0}, {0, 0}, {1.5f, 1}, {2.5f, 1}, {4.9f, 1}};
  for (const auto& c : cases) {
    rig.hero->SetLaneFollowItem(c.x);
    EXPECT_EQ(rig.hero->numberLaneOld, c.lane) << c.x;
    EXPECT_EQ(rig.X(), static_cast<float>(c.lane) * 5) << c.x;
  }
}

TEST_F(HeroMovesTest, GuidedRunStepsAdvanceOnlyWithTheirMove) {
  Modules::gameGuide = "YES";
  Modules::stepGuide = 0;
  rig.hero->MoveUp(true);  // not step 0's move: the jump happens, the step does not
  EXPECT_EQ(Modules::stepGuide, 0);
  // The jump has to be over, fall included, before the swipe that step 0 waits for.
  rig.FramesUntil(240, [&] { return rig.hero->doneJumpHero && !rig.hero->checkFalling; });
  rig.Frames(10);
  rig.hero->MoveLeft(true);
  EXPECT_EQ(Modules::stepGuide, 1);
}

}  // namespace
