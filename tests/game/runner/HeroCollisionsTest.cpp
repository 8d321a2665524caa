/*
 * Checks what hitting things costs the hero: a stumble, a push back to the old lane, the loss of
 * the hoverboard or the end of the run. Tests either call the hero's collision methods directly or
 * move an obstacle onto it and let the contact arrive by itself. The outcome is read from Modules
 * and from the hero's status: fallA for a front hit, fallB for a side hit, fallC when the chaser
 * catches it. Follow-up steps run on timers, so several tests step frames before looking again.
 */
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "tests/game/runner/HeroRig.h"

using runnertest::HeroRig;

namespace {

class HeroCollisionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.StartRun();
    // Two stumbles away from being caught: a stumble takes this from 2 to 1, and another before it
    // recovers takes it to 0, which ends the run.
    Modules::distanceEnemy = 2;
  }
  void RideHoverboard() {
    Modules::totalSkis = 3;
    rig.hero->UseSkis();
    // A failed ASSERT returns from this helper only; the calling test would carry on without a
    // board.
    ASSERT_TRUE(Modules::useSkis);
    rig.Frames(2);  // the board's panel starts
  }
  HeroRig rig;
};

TEST_F(HeroCollisionsTest, StumbleThenSecondStumbleLetsTheChaserCatchTheHero) {
  rig.hero->ColliderObjectSlowSpeed();
  EXPECT_EQ(Modules::distanceEnemy, 1);
  EXPECT_EQ(Modules::speedAddMoreUse, Modules::speedSlowCollider);
  EXPECT_TRUE(rig.hero->IsInvoking("UpdateFarEnemy"));
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  rig.hero->ColliderObjectSlowSpeed();
  EXPECT_EQ(Modules::distanceEnemy, 0);
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
  EXPECT_EQ(rig.hero->statusHero, StatusHero::fallC);
  EXPECT_EQ(rig.hero->mesAniRunNow, TypeAniRun::dieCatch);
}

TEST_F(HeroCollisionsTest, ChaserFallsBackAfterTheRecoveryTime) {
  rig.hero->ColliderObjectSlowSpeed();
  // The recovery time in frames at 60 per second, with 5 to spare. Back at 2, the next stumble
  // counts as a first one again.
  rig.Frames(static_cast<int>(Modules::timeFarEnemy * 60) + 5);
  EXPECT_EQ(Modules::distanceEnemy, 2);
  rig.hero->ColliderObjectSlowSpeed();
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

TEST_F(HeroCollisionsTest, WithTheHoverboardTheSecondStumbleCostsTheBoard) {
  RideHoverboard();
  rig.hero->ColliderObjectSlowSpeed();
  rig.hero->ColliderObjectSlowSpeed();
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  EXPECT_EQ(Modules::distanceEnemy, 2);
  rig.Frames(30);  // the panel closes, then ends the board
  EXPECT_FALSE(Modules::useSkis);
}

TEST_F(HeroCollisionsTest, GuidedRunSideHitsNeverSlowNorBringTheChaser) {
  Modules::gameGuide = "YES";
  rig.hero->ColliderObjectSlowSpeed();
  EXPECT_EQ(Modules::distanceEnemy, 2);
  EXPECT_EQ(Modules::speedAddMoreUse, 1);
}

TEST_F(HeroCollisionsTest, FrontHitCrashesAndOpensTheBoxAfterItsDelay) {
  // The obstacle is fetched below as the last root object, so nothing else may be created in
  // between.
  rig.Obstacle({0, 1, 4}, {3, 2, 1}, TypeBarrier::normal, TypeFalling::front);
  // The track scrolls the obstacle onto the hero.
  bw::GameObject* obstacle = rig.world.roots().back().get();
  // The condition also does the moving, 0.2 per check. From z = 4 the obstacle's centre needs 20
  // checks to reach z = 0, well inside the limit of 120.
  ASSERT_TRUE(rig.FramesUntil(120, [&] {
    bw::Vec3 p = obstacle->transform().position();
    obstacle->transform().SetPosition({p.x, p.y, p.z - 0.2f});
    return Modules::statusGame == StatusGame::over;
  }));
  EXPECT_EQ(rig.hero->statusHero, StatusHero::fallA);
  EXPECT_EQ(rig.hero->mesAniRunNow, TypeAniRun::dieFront);
  EXPECT_TRUE(rig.hero->IsInvoking("ShowBoxSaveMe"));
}

TEST_F(HeroCollisionsTest, HoverboardAbsorbsOneFrontHitAndClearsTheWay) {
  RideHoverboard();
  bw::GameObject* obstacle = rig.Obstacle({0, 1, 4}, {3, 2, 1});
  bw::GameObject* gate = rig.world.CreateObject("Gate");
  gate->transform().SetPosition({0, 1, 20});
  gate->AddComponent<bw::BoxCollider>()->isTrigger = true;
  gate->AddComponent<ItemInformation>()->typeItem = TypeItems::nextGate;
  ASSERT_TRUE(rig.FramesUntil(60, [&] {
    bw::Vec3 p = obstacle->transform().position();
    obstacle->transform().SetPosition({p.x, p.y, p.z - 0.2f});
    return !obstacle->activeSelf();
  }));
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  // The hit switches the obstacle off, but clearing the way must spare a gate further along the
  // track.
  EXPECT_TRUE(gate->activeSelf());
  rig.Frames(30);
  EXPECT_FALSE(Modules::useSkis);
  // The next hit is a crash.
  rig.hero->ColliderWithBarrier(TypeFalling::front);
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
}

TEST_F(HeroCollisionsTest, ACrashAfterTheRunIsOverChangesNothing) {
  rig.hero->ColliderWithBarrier(TypeFalling::front);
  ASSERT_EQ(Modules::statusGame, StatusGame::over);
  rig.Frames(30);
  rig.hero->ColliderWithBarrier(TypeFalling::backScene);
  EXPECT_EQ(rig.hero->statusHero, StatusHero::fallA);
  EXPECT_EQ(rig.hero->mesAniRunNow, TypeAniRun::dieFront);
  // Only the first crash's box is pending, still on its own clock.
  rig.Frames(32);
  // By now 30 + 32 = 62 frames have passed since the first crash. A call started again by the
  // second would be only 32 frames old.
  EXPECT_FALSE(rig.hero->IsInvoking("ShowBoxSaveMe"));
}

TEST_F(HeroCollisionsTest, ASecondSideHitDuringAPushBackCrashesBySide) {
  bw::GameObject* wall = rig.Obstacle({3, 1, 0}, {1, 2, 6});
  rig.hero->MoveRight(true);
  // The wall at x = 3 stands between the middle lane and the right one at x = 5, so the lane
  // change is cut short and the push back begins.
  ASSERT_TRUE(rig.FramesUntil(60, [&] { return !rig.hero->doneBackHero; }));
  EXPECT_EQ(Modules::distanceEnemy, 1);
  rig.hero->MoveRight(true);  // refused while pushed back, but kept
  EXPECT_EQ(rig.hero->addMoreMove, 2);
  // A second part of the wall meets the hero while it is still pushed back.
  bw::Collision second;
  second.gameObject = wall;
  bw::ContactPoint cp;
  // Half a unit to the right in the collider's own space, turned into a world point, so the
  // contact lies on the hero's side wherever the push back has taken it.
  cp.point = rig.colliderObj->transform().TransformPoint({0.5f, 0, 0});
  second.contacts.push_back(cp);
  rig.hero->OnCollisionEnter(second);
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
  EXPECT_EQ(rig.hero->statusHero, StatusHero::fallB);
}

TEST_F(HeroCollisionsTest, PushBackEndsInTheLaneAndForgetsTheNearbyObstacles) {
  rig.Obstacle({3, 1, 0}, {1, 2, 6});
  rig.hero->MoveRight(true);
  ASSERT_TRUE(rig.FramesUntil(60, [&] { return !rig.hero->doneBackHero; }));
  EXPECT_FALSE(rig.hero->listCollCheck.empty());
  ASSERT_TRUE(rig.FramesUntil(120, [&] { return rig.hero->doneBackHero; }));
  EXPECT_EQ(rig.X(), 0.0f);
  EXPECT_TRUE(rig.hero->listCollCheck.empty());
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

TEST_F(HeroCollisionsTest, AnObstacleSwitchedOffIsNotInTheWayOfAPushBack) {
  bw::GameObject* hidden = rig.Obstacle({0, 1, 0}, {3, 3, 3});
  hidden->SetActive(false);
  // Listed by hand, since an inactive obstacle makes no contact. It is centred on the point the
  // hero returns to, so it would be in the way if its being switched off were ignored.
  rig.hero->listCollCheck.emplace_back(hidden->GetComponent<bw::Collider>());
  rig.hero->oldPointBefore = {0, 0, 0};
  rig.heroObj->transform().SetPosition({1, 0, 0});
  rig.hero->BackHero(1);
  rig.Frames(1);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

TEST_F(HeroCollisionsTest, BackSceneCrashShowsTheCrackOnlyAfterItsClip) {
  bw::GameObject* crack = rig.world.CreateObject("Crack");
  crack->SetActive(false);
  Modules::panelCrackGlass = crack;
  rig.hero->ColliderWithBarrier(TypeFalling::backScene);
  EXPECT_EQ(rig.cam->timeFollow, 0.01f);
  rig.Frames(5);
  EXPECT_FALSE(crack->activeSelf());
  // One second at triple speed is 20 frames: the crack must be absent at frame 5 and present by
  // frame 45.
  rig.Frames(40);  // the clip lasts 1 s at three times its speed
  EXPECT_TRUE(crack->activeSelf());
  EXPECT_EQ(rig.cam->timeFollow, rig.cam->originTimeFollow);
}

TEST_F(HeroCollisionsTest, FlightIgnoresContacts) {
  Modules::useRocket = true;
  bw::GameObject* obstacle = rig.Obstacle({0, 1, 0.2f}, {1, 1, 1});
  bw::Collision c;
  c.gameObject = obstacle;
  bw::ContactPoint cp;
  cp.point = {0, 1, 0.5f};
  c.contacts.push_back(cp);
  rig.hero->OnCollisionEnter(c);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

TEST_F(HeroCollisionsTest, InAnOnlineRaceACrashOrLeavingTheTrackLeavesTheRoom) {
  for (int leave = 0; leave < 2; ++leave) {
    SCOPED_TRACE(leave ? "leaving the track" : "crash");
    // Joined anew in each round, because the round before ends by leaving the room.
    rig.JoinRoom();
    ASSERT_TRUE(rig.services.room.CurrentRoom().has_value());
    Modules::statusGame = StatusGame::play;
    Modules::startViewOnline = true;
    rig.hero->ReStart();
    if (leave) {
      rig.heroObj->transform().SetPosition({0, -60, 0});
      rig.Frames(1);
      EXPECT_FALSE(Modules::startViewOnline);
    } else {
      rig.hero->ColliderWithBarrier(TypeFalling::front);
      rig.Frames(70);  // the box's delay
    }
    EXPECT_EQ(Modules::statusGame, StatusGame::over);
    // Leaving the room is completed by the services, so they are pumped before the room is looked
    // at.
    for (int i = 0; i < 5; ++i) bw::PumpAllServices();
    EXPECT_FALSE(rig.services.room.CurrentRoom().has_value());
  }
}

}  // namespace
