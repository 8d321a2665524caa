/*
 * Drives the chasing enemy, the follow camera, the smoothing function and the road bend in small
 * steps and checks their state after each stage. The chaser and camera fixtures start a run on a
 * HeroRig and advance it by frames, while the maths is called directly. Much of the input travels
 * through the static fields of Modules, so a test that restarts the chaser sets distanceEnemy
 * before ReStart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/scene/GameObject.h"
#include "game/runner/CurvedController.h"
#include "tests/game/runner/HeroRig.h"

using runnertest::HeroRig;

namespace {

// The run starts before the chaser is added, and one frame passes before a test calls it directly.
// The active state of the child Model, not the chaser's own, tells the tests whether the enemy is
// shown.
class ChaserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.StartRun();
    chaserObj = rig.world.CreateObject("Chaser");
    chaser = chaserObj->AddComponent<EnemyController>();
    chaser->pointZNear = -6;
    chaser->pointZFar = -20;
    chaser->playAudio = false;
    model = rig.world.CreateObject("Model", chaserObj);
    rig.Frames(1);
  }
  HeroRig rig;
  bw::GameObject* chaserObj = nullptr;
  bw::GameObject* model = nullptr;
  EnemyController* chaser = nullptr;
};

TEST_F(ChaserTest, ReplaysTheHerosPathNineStepsLate) {
  Modules::distanceEnemy = 1;
  chaser->ReStart(false);
  const bw::Vec3 offset = chaser->detalPoint;
  // Move the hero along a known path, one x per physics step.
  std::vector<float> path;
  for (int step = 0; step < 40; ++step) {
    const float x = 0.1f * static_cast<float>(step);
    rig.heroObj->transform().SetPosition({x, rig.Y(), 0});
    rig.physics.SyncTransforms();
    chaser->FixedUpdate();
    path.push_back(x);
    if (step < chaser->timeDelayFollow - 1) {
      EXPECT_EQ(chaser->pointNewEnemy.x, chaser->pointX) << step;
    } else {
      // The 9 is timeDelayFollow - 1 written out, so the two must change together. With a delay of
      // 10, step 9 reads path[0] = 0 and step 39 reads path[30] = 3, each less the offset taken
      // after ReStart.
      EXPECT_FLOAT_EQ(chaser->pointNewEnemy.x, path[static_cast<std::size_t>(step - 9)] - offset.x) << step;
    }
  }
  EXPECT_EQ(chaser->stepHero.size(), static_cast<std::size_t>(chaser->timeDelayFollow - 1));
}

TEST_F(ChaserTest, SlidesInWhenTheHeroStumblesAndBackWhenItRecovers) {
  // From 2 the chaser starts far away and hidden; the catch test starts from 1, where the same
  // stumble ends in a fall.
  Modules::distanceEnemy = 2;
  chaser->ReStart(false);
  EXPECT_FALSE(model->activeSelf());
  EXPECT_EQ(chaserObj->transform().position().z, chaser->pointZFar);
  rig.Frames(30);
  rig.hero->ColliderObjectSlowSpeed();
  rig.Frames(1);
  EXPECT_TRUE(model->activeSelf());  // shown at the start of the slide in
  // The z positions are compared exactly, so the test first waits for mesMoveNearFar to drop, and
  // ASSERT ends it if the slide never finishes.
  ASSERT_TRUE(rig.FramesUntil(240, [&] { return !chaser->mesMoveNearFar; }));
  EXPECT_EQ(chaserObj->transform().position().z, chaser->pointZNear);
  ASSERT_TRUE(rig.FramesUntil(60 * 6, [&] { return Modules::distanceEnemy == 2; }));
  rig.Frames(1);
  EXPECT_TRUE(model->activeSelf());  // still shown on the way back
  ASSERT_TRUE(rig.FramesUntil(240, [&] { return !chaser->mesMoveNearFar; }));
  EXPECT_EQ(chaserObj->transform().position().z, chaser->pointZFar);
  EXPECT_FALSE(model->activeSelf());
}

TEST_F(ChaserTest, CatchPlacesTheChaserNearAndPlaysItsAttackOnce) {
  chaser->aniAttack = runnertest::MakeClip("Attack", 0.5f);
  chaser->aniStan = runnertest::MakeClip("Stan", 0.5f);
  chaserObj->AddComponent<bw::Animation>()->playAutomatically = false;
  chaser->aniEnemy = chaserObj->GetComponent<bw::Animation>();
  Modules::distanceEnemy = 1;
  chaser->ReStart(false);
  rig.hero->ColliderObjectSlowSpeed();
  rig.Frames(1);
  EXPECT_EQ(rig.hero->statusHero, StatusHero::fallC);
  EXPECT_EQ(chaserObj->transform().position().z, chaser->pointZNear);
  EXPECT_TRUE(model->activeSelf());
  EXPECT_TRUE(chaser->overGame);
  EXPECT_EQ(chaser->mesRunAniNow, StatusHero::fallC);
  rig.Frames(60);
  EXPECT_FALSE(chaser->aniEnemy->isPlaying());  // once, not again
}

TEST_F(ChaserTest, ShowingDuringTheBonusRoadDoesNothing) {
  Modules::useBonus = true;
  chaser->HideMesh();
  chaser->ShowMesh();
  EXPECT_FALSE(model->activeSelf());
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.cam->originPoint = {0, 8, -10};
    rig.cam->originAngle = {15, 0, 0};
    auto controller = bw::AnimatorController::Create("CameraRig");
    controller->AddState("CameraMenu").Loop().On("TriRun", "CameraMenuRun");
    controller->AddState("CameraMenuRun").Loop();
    animator = rig.camera->AddComponent<bw::Animator>();
    animator->SetController(controller);
    rig.StartRun();
  }
  HeroRig rig;
  bw::Animator* animator = nullptr;
};

TEST_F(CameraTest, HandsOverFromTheMenuAnimationToTheFollow) {
  rig.cam->CallStart();
  rig.Frames(30);
  EXPECT_FALSE(rig.cam->mesStartFollow);
  animator->SetTrigger("TriRun");
  rig.Frames(10);
  EXPECT_TRUE(rig.cam->mesStartFollow);
  EXPECT_FALSE(animator->enabled());
  EXPECT_EQ(rig.cam->deltaPoint, rig.cam->originPoint);
  EXPECT_EQ(rig.cam->objectFollow.get(), rig.heroObj);
}

TEST(SmoothDampTest, ApproachesWithoutOvershootAndKeepsItsVelocity) {
  bw::Vec3 v{0, 0, 0};
  bw::Vec3 p{0, 0, 0};
  const bw::Vec3 target{10, 0, 0};
  float last = 0;
  for (int i = 0; i < 120; ++i) {
    // The velocity v is passed by reference and carries over from call to call. The 120 steps
    // cover 2 s, eight times the smoothing time of 0.25 s.
    p = SmoothDampVec(p, target, v, 0.25f, 1.0f / 60);
    EXPECT_GE(p.x, last);
    EXPECT_LE(p.x, 10);
    last = p.x;
  }
  EXPECT_NEAR(p.x, 10, 0.01f);
  // One step of the formula by hand: omega 8, x = 8/60.
  bw::Vec3 v2{0, 0, 0};
  const float x = 8.0f / 60;
  const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float t = (0 + 8 * -10.0f) / 60;
  // With e about 0.8753 and t = -1.3333, the point moves from 0 to about 0.0796 and v2.x becomes
  // about 9.337. This call writes v2, so it has to come before the velocity check.
  EXPECT_FLOAT_EQ(SmoothDampVec({0, 0, 0}, target, v2, 0.25f, 1.0f / 60).x, 10 + (-10 + t) * e);
  EXPECT_FLOAT_EQ(v2.x, (0 - 8 * t) * e);
}

TEST_F(CameraTest, CeilingRuleLowersTheOffsetUnderARoofOnly) {
  rig.cam->deltaPoint = {0, 8, -10};
  rig.cam->objectFollow = rig.heroObj;
  Modules::allowUseHoverbike = false;
  // From 0 up to 13.9 the rows fit 8 - (y + 1) / 2.5, so y = 5 gives 5.6 and 13.9 gives 2.04; at
  // 14 the full 8 is back at once. Below zero, -5 keeps 8 while -10 gives 3.72.
  const struct {
    float y;
    float offsetY;
  } cases[] = {{0, 8 - 0.4f}, {5, 8 - 2.4f}, {13.9f, 8 - 14.9f / 2.5f}, {14, 8}, {20, 8}, {-5, 8}, {-10, 8 - (10.7f / 2.5f)}};
  ASSERT_TRUE(rig.cam->CeilingRuleApplies());
  for (const auto& c : cases) EXPECT_NEAR(rig.cam->CeilingOffset(c.y).y, c.offsetY, 1e-4f) << c.y;
  Modules::allowUseHoverbike = true;
  EXPECT_FALSE(rig.cam->CeilingRuleApplies());
  // Each flag is put back before the next check, so that a refusal has just one possible cause:
  // the hoverbike, the rocket, or a followed object that is not the hero.
  Modules::allowUseHoverbike = false;
  Modules::useRocket = true;
  EXPECT_FALSE(rig.cam->CeilingRuleApplies());
  Modules::useRocket = false;
  bw::GameObject* gatePoint = rig.world.CreateObject("GatePoint");
  rig.cam->objectFollow = gatePoint;
  EXPECT_FALSE(rig.cam->CeilingRuleApplies());
}

TEST_F(CameraTest, FixedShotHoldsThenGlidesBack) {
  rig.cam->mesStartFollow = true;
  rig.cam->deltaPoint = {0, 8, -10};
  rig.cam->SetPointAngle({0, 19.5f, -5.5f}, {25, 0, 0}, 1.5f, 1);
  // At 60 frames a second, 85 frames last 1.42 s, inside the hold of 1.5 s, and ten more pass its
  // end. The hero's x cycles through 0, 1 and 2 to show that the held camera ignores it.
  for (int i = 0; i < 85; ++i) {
    rig.heroObj->transform().SetPosition({static_cast<float>(i % 3), 0, 0});
    rig.Frames(1);
    ASSERT_EQ(rig.camera->transform().position(), bw::Vec3(0, 19.5f, -5.5f)) << i;
  }
  rig.Frames(10);
  EXPECT_TRUE(rig.cam->allowFollow);
  EXPECT_NE(rig.camera->transform().position(), bw::Vec3(0, 19.5f, -5.5f));
  EXPECT_EQ(rig.cam->timeFollow, 1);
}

TEST(CurvedDriftTest, StaysInItsBoundsAndClampsExactly) {
  bw::Random random(5);
  CurvedDrift d;
  d.min = -0.5f;
  d.max = 0.3f;
  d.speed = {-0.2f, 0.2f};
  int clamps = 0;
  for (int i = 0; i < 5000; ++i) {
    // One step either draws a new change or moves the value, and which one depends on the state
    // before the call, so both fields are saved first.
    const bool wasRunning = d.running;
    const float before = d.value;
    d.Step(random, 1.5f);
    ASSERT_GE(d.value, d.min);
    ASSERT_LE(d.value, d.max);
    if (!wasRunning) {
      EXPECT_EQ(d.value, before);  // a drawing step does not move
      EXPECT_GE(d.change, -0.2f * 1.5f);
      EXPECT_LE(d.change, 0.2f * 1.5f);
    }
    if (wasRunning && !d.running) {
      ++clamps;
      EXPECT_TRUE(d.value == d.min || d.value == d.max);
    }
  }
  // Keeps the test from passing on a drift that hardly ever reaches its bounds.
  EXPECT_GT(clamps, 10);
}

TEST(CurvedDriftTest, SwitchedOffTheWorldNeverBends) {
  HeroRig rig;
  Modules::curvedWorld = 0;
  bw::GameObject* obj = rig.world.CreateObject("Curved");
  auto* curved = obj->AddComponent<CurvedController>();
  curved->maxXBend = 1;
  curved->minXBend = -1;
  Modules::statusGame = StatusGame::play;
  rig.Frames(60);
  EXPECT_FALSE(obj->activeSelf());
  EXPECT_EQ(curved->xBend, 0);
}

}  // namespace
