/*
 * Puts a hero on a test rig through its clip choice, its balloon flight, its return from the bonus
 * road and its gates, then checks the game state that results. Both fixtures start a run in SetUp;
 * a test sets static Modules fields, calls the hero directly and steps frames for what takes time.
 * Hero and tests share Modules, so inputs go in before the call that reads them. Flight tests pass
 * pickups straight to the hero's trigger callback and watch objects that may be destroyed through
 * handles, which read false once the object is gone.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/scene/GameObject.h"
#include "game/runner/ChangeHeightFog.h"
#include "game/runner/ShadowFixed.h"
#include "tests/game/runner/HeroRig.h"

using runnertest::HeroRig;

namespace {

class HeroAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { rig.StartRun(); }
  float Speed(const char* clip) { return rig.anim->GetState(clip)->speed; }
  HeroRig rig;
};

// With no added speed the run clip plays at exactly maxSpeedAni, 1.75, and the jump clip at three
// times that, 3 * 1.75 = 5.25. The side and down clips have speeds of their own.
TEST_F(HeroAnimationTest, ClipSpeedsFollowTheSpeedRule) {
  Modules::moreSpeedAni = 0;
  Modules::maxSpeedAni = 1.75f;
  rig.hero->SetReturnRunBasic(false);
  EXPECT_FLOAT_EQ(Speed("RunNormal"), 1.75f);
  rig.hero->PlayJumpClip();
  EXPECT_FLOAT_EQ(Speed("JumpNormal"), 5.25f);
  rig.hero->PlaySideClip(true);
  EXPECT_FLOAT_EQ(Speed("LeftNormal"), 2.25f);
  rig.hero->PlayDownClip();
  EXPECT_FLOAT_EQ(Speed("DownNormal"), 3.0f);
  Modules::usePower = true;
  rig.hero->PlayJumpClip();
  EXPECT_EQ(rig.anim->GetState("JumpPower")->wrapMode, bw::WrapMode::Loop);
}

TEST_F(HeroAnimationTest, EmptyListsAndMissingClipsPlayNothing) {
  EXPECT_EQ(HeroController::PickClip({}), nullptr);
  rig.hero->aniJumpNormal.clear();
  // The checks for jumping and returning to the run go by mesAniRunNow. A call that starts nothing
  // must leave it alone, or they would judge by a clip that never played.
  const TypeAniRun before = rig.hero->mesAniRunNow;
  rig.hero->PlayJumpClip();
  EXPECT_EQ(rig.hero->mesAniRunNow, before);
  rig.hero->CallAniNew(nullptr, TypeAniRun::dieFront, false, 1, 0, -1);
  EXPECT_EQ(rig.hero->mesAniRunNow, before);
}

TEST_F(HeroAnimationTest, MenuClipReturnsItsDuration) {
  auto clip = runnertest::MakeClip("MenuTwo", 2);
  // Duration is length over speed, 2 / 0.5 = 4. Speed 0 would divide by zero and a null clip has
  // no length, so both report 0.
  EXPECT_FLOAT_EQ(rig.hero->CallAniMenu(clip, 0.5f, false), 4);
  EXPECT_EQ(rig.hero->CallAniMenu(clip, 0, false), 0);
  EXPECT_EQ(rig.hero->CallAniMenu(nullptr, 1, false), 0);
}

TEST_F(HeroAnimationTest, BonusRunClipIsNotARunClip) {
  rig.hero->CallAniNew(rig.hero->aniRunBonus, TypeAniRun::runBonus, false, 1, 0, -1);
  ASSERT_TRUE(rig.FramesUntil(60, [&] { return rig.hero->mesAniRunNow == TypeAniRun::runNormal; }));
  EXPECT_TRUE(rig.anim->IsPlaying("RunNormal"));
}

TEST_F(HeroAnimationTest, ChecksRefuseWhatTheClipOnScreenDoesNotAllow) {
  // Each row is a clip on screen and the three answers expected for it. The falls set the first
  // two apart: a new jump may cut a fall short, but the run clip may not replace it.
  const struct {
    TypeAniRun now;
    bool jump, returnRun, runBasic;
  } cases[] = {
      {TypeAniRun::runNormal, true, true, true},   {TypeAniRun::runJumper, true, true, true},
      {TypeAniRun::runBonus, true, true, false},   {TypeAniRun::jumpNormal, false, false, false},
      {TypeAniRun::jumpSkisMagnetPower, false, false, false}, {TypeAniRun::fallNormal, true, false, false},
      {TypeAniRun::fallJumper, true, false, false}, {TypeAniRun::moveNormalLeft, true, true, false},
  };
  for (const auto& c : cases) {
    rig.hero->mesAniRunNow = c.now;
    EXPECT_EQ(rig.hero->CheckAniAllowJump(), c.jump) << static_cast<int>(c.now);
    EXPECT_EQ(rig.hero->CheckAniAllowReturnRun(), c.returnRun) << static_cast<int>(c.now);
    EXPECT_EQ(rig.hero->CheckAniRunBasic(), c.runBasic) << static_cast<int>(c.now);
  }
  rig.hero->mesAniRunNow = TypeAniRun::runNormal;
  Modules::useCable = true;
  EXPECT_FALSE(rig.hero->CheckAniAllowJump());
  EXPECT_FALSE(rig.hero->CheckAniAllowDown());
  EXPECT_FALSE(rig.hero->CheckAniAllowSkis());
}

TEST_F(HeroAnimationTest, MenuCopyLosesItsBodyAndIgnoresRestarts) {
  rig.heroObj->AddComponent<ShadowFixed>();
  rig.hero->SetupShowMenu(2);
  rig.Frames(1);
  EXPECT_EQ(rig.heroObj->GetComponent<bw::Rigidbody>(), nullptr);
  EXPECT_EQ(rig.heroObj->GetComponent<ShadowFixed>(), nullptr);
  EXPECT_EQ(rig.heroObj->FindChild("HeroCollider"), nullptr);
  // Off the lanes and above the ground, so the exact comparison fails if the restart or one of the
  // five frames moves the copy.
  rig.heroObj->transform().SetPosition({3, 2, 0});
  rig.hero->ReStart();
  rig.Frames(5);
  EXPECT_EQ(rig.heroObj->transform().position(), bw::Vec3(3, 2, 0));
}

// ---- balloon, bonus road and gates ----

class HeroFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.hero->balloonHeight = 20;
    fog = rig.camera->AddComponent<ChangeHeightFog>();
    fog->SetEnabled(false);
    rig.StartRun();
  }
  // The position is set after parenting and is a world position. The raw pointer can't tell that
  // the object was destroyed; take a Handle where that matters.
  bw::GameObject* Pickup(TypeItems kind, const bw::Vec3& at, bw::GameObject* parent = nullptr) {
    bw::GameObject* o = rig.world.CreateObject("Pickup", parent);
    o->transform().SetPosition(at);
    o->AddComponent<bw::BoxCollider>()->isTrigger = true;
    o->AddComponent<ItemInformation>()->typeItem = kind;
    return o;
  }
  // Calls the callback directly, so the pickup needn't overlap the hero and may stand far down the
  // track.
  void Take(bw::GameObject* pickup) { rig.hero->OnTriggerEnter(*pickup->GetComponent<bw::Collider>()); }
  HeroRig rig;
  ChangeHeightFog* fog = nullptr;
};

TEST_F(HeroFlightTest, BalloonClimbsDropsOnceAndLandsBackInPlay) {
  bw::GameObject* balloon = Pickup(TypeItems::balloon, {0, 0.5f, 0});
  Take(balloon);
  EXPECT_EQ(Modules::statusGame, StatusGame::flyScene);
  EXPECT_FALSE(balloon->activeSelf());
  ASSERT_TRUE(rig.hero->myHotAirBalloon);
  EXPECT_FALSE(rig.hero->myHotAirBalloon->GetComponent<bw::Collider>()->enabled());
  int tops = 0;
  bool wasFlying = false;
  float top = 0;
  // Ends when the status is back to play, or after 1800 frames (30 s), so a flight that never
  // lands fails the checks instead of hanging.
  for (int i = 0; i < 60 * 30 && Modules::statusGame != StatusGame::play; ++i) {
    rig.Frames(1);
    top = std::max(top, rig.Y());
    // Counts changes of isFlying from false to true; a drop that began a frame late would show as
    // one such change.
    if (rig.hero->isFlying && !wasFlying) ++tops;
    // The drop starts in the very frame the top is reached.
    EXPECT_FALSE(rig.hero->isFlying);
    wasFlying = rig.hero->isFlying;
    if (rig.hero->mesFlyBalloon) {
      EXPECT_TRUE(fog->enabled());
    }
  }
  EXPECT_FLOAT_EQ(top, 20);
  EXPECT_EQ(tops, 0);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  EXPECT_FALSE(fog->enabled());
  EXPECT_FALSE(rig.hero->myHotAirBalloon);
  ASSERT_TRUE(rig.hero->landedBalloon);
}

TEST_F(HeroFlightTest, LandedBalloonRemovesItselfEvenWhenTheHeroCrashes) {
  Take(Pickup(TypeItems::balloon, {0, 0.5f, 0}));
  ASSERT_TRUE(rig.FramesUntil(60 * 30, [&] { return Modules::statusGame == StatusGame::play; }));
  bw::Handle<bw::GameObject> copy = rig.hero->landedBalloon;
  ASSERT_TRUE(copy);
  rig.hero->CancelInvoke();  // what a crash does to the hero's own calls
  // With the hero's calls cancelled, the copy must go by something that doesn't depend on them,
  // within 190 frames or a little over three seconds.
  rig.Frames(60 * 3 + 10);
  EXPECT_FALSE(copy);
}

TEST_F(HeroFlightTest, RestartAndCrashRemoveALandedBalloon) {
  for (int crash = 0; crash < 2; ++crash) {
    SCOPED_TRACE(crash ? "crash" : "restart");
    Modules::statusGame = StatusGame::play;
    rig.hero->ReStart();
    rig.Frames(30);
    Take(Pickup(TypeItems::balloon, {0, 0.5f, 0}));
    ASSERT_TRUE(rig.FramesUntil(60 * 30, [&] { return Modules::statusGame == StatusGame::play; }));
    bw::Handle<bw::GameObject> copy = rig.hero->landedBalloon;
    ASSERT_TRUE(copy);
    if (crash) rig.hero->ColliderWithBarrier(TypeFalling::front);
    else rig.hero->ReStart();
    rig.Frames(1);
    EXPECT_FALSE(copy);
  }
}

TEST_F(HeroFlightTest, SecondBalloonReplacesTheFirstCopy) {
  Take(Pickup(TypeItems::balloon, {0, 0.5f, 0}));
  bw::Handle<bw::GameObject> first = rig.hero->myHotAirBalloon;
  // The first pickup left the status at flyScene. Forcing it back to play lets the second balloon
  // be taken while the first copy still exists.
  Modules::statusGame = StatusGame::play;
  Take(Pickup(TypeItems::balloon, {0, 0.5f, 0}));
  rig.Frames(1);
  EXPECT_FALSE(first);
  EXPECT_TRUE(rig.hero->myHotAirBalloon);
}

TEST_F(HeroFlightTest, BonusBoxGivesOneOfItsFourPrizes) {
  struct Totals {
    int keys, skis, head, boost;
  };
  const Totals base{Modules::totalKey, Modules::totalSkis, Modules::totalHeadStart, Modules::totalScoreBooster};
  int seen[5] = {};
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    // Totals return to the base for each seed, so a difference is the gift of one box. Flag and
    // status are restored too, because the previous box ended the road.
    Modules::totalKey = base.keys;
    Modules::totalSkis = base.skis;
    Modules::totalHeadStart = base.head;
    Modules::totalScoreBooster = base.boost;
    Modules::useBonus = true;
    Modules::statusGame = StatusGame::play;
    bw::Random::Global().Seed(seed);
    rig.hero->RunFunctionItem(TypeItems::boxBonus, 0, false);
    const int dk = Modules::totalKey - base.keys, ds = Modules::totalSkis - base.skis,
              dh = Modules::totalHeadStart - base.head, db = Modules::totalScoreBooster - base.boost;
    const int changed = (dk != 0) + (ds != 0) + (dh != 0) + (db != 0);
    // Has to stop the test: with no change at all, the chain below would fall through to prize 4.
    ASSERT_EQ(changed, 1) << seed;
    const int r = dk ? 1 : ds ? 2 : dh ? 3 : 4;
    // Three of the four differences are 0, so the sum is the prize itself. A gift of 10 head
    // starts gives r = 3 and value 10, matching expected[3]; index 0 is never used.
    const int value = dk + ds + dh + db;
    const int expected[] = {0, 15, 15, 10, 7};
    EXPECT_EQ(value, expected[r]) << seed;
    ++seen[r];
    EXPECT_EQ(Modules::statusGame, StatusGame::bonusEffect);  // the road ends
    EXPECT_TRUE(rig.hero->overBonusRoad);
  }
  // Together the 24 fixed seeds must draw every prize. A change in how random numbers are consumed
  // can break this even when the prizes are right.
  for (int r = 1; r <= 4; ++r) EXPECT_GT(seen[r], 0) << r;
}

TEST_F(HeroFlightTest, BonusBoxOffTheBonusRoadGivesNothing) {
  const int keys = Modules::totalKey;
  bw::GameObject* box = Pickup(TypeItems::boxBonus, {0, 1, 0});
  Take(box);
  EXPECT_FALSE(box->activeSelf());
  EXPECT_EQ(Modules::totalKey, keys);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

TEST_F(HeroFlightTest, ReturnFromTheBonusRoadWaitsForTheCoveredScreen) {
  bw::GameObject* overlay = rig.world.CreateObject("Overlay");
  auto controller = bw::AnimatorController::Create("Overlay");
  // Both states loop, so the overlay stays in either one until its trigger arrives.
  controller->AddState("Hidden").Loop().On("TriOpen", "BGEffectBonusRoadShow");
  controller->AddState("BGEffectBonusRoadShow").Loop().On("TriClose", "Hidden");
  auto* animator = overlay->AddComponent<bw::Animator>();
  animator->SetController(controller);
  overlay->SetActive(false);
  Modules::panelBGEffectBonus = overlay;
  Modules::useBonus = true;
  Modules::distanceEnemy = 2;
  rig.hero->SetDownBonusRoad(0);
  rig.hero->SetDownBonusRoad(1);  // a second start changes nothing
  EXPECT_EQ(rig.hero->mesAniRunNow, TypeAniRun::fallNormal);
  EXPECT_TRUE(overlay->activeSelf());
  ASSERT_TRUE(rig.FramesUntil(60, [&] { return Modules::statusGame == StatusGame::play; }));
  EXPECT_FALSE(Modules::useBonus);
  EXPECT_EQ(rig.X(), 0);
  EXPECT_FALSE(rig.hero->doneJumpHero);
  rig.hero->MoveUp(true);  // no jump before landing
  EXPECT_FALSE(rig.hero->mesStartJump);
  ASSERT_TRUE(rig.FramesUntil(240, [&] { return rig.hero->doneJumpHero; }));
  EXPECT_NEAR(rig.Y(), 0, 0.05f);
}

TEST_F(HeroFlightTest, GateIsPutBackAndHiddenNeverDestroyed) {
  bw::GameObject* chunk = rig.world.CreateObject("Chunk");
  // Away from the origin, so that local and world positions differ: the gate's world (0, 1, 30) is
  // (0, 1, 0) in the chunk. Mixing them up on restore fails the last comparison.
  chunk->transform().SetPosition({0, 0, 30});
  bw::GameObject* gate = Pickup(TypeItems::nextGate, {0, 1, 30}, chunk);
  bw::GameObject* point = rig.world.CreateObject("Point", gate);
  gate->GetComponent<ItemInformation>()->pointFllow = point;
  const bw::Vec3 local = gate->transform().localPosition();
  Take(gate);
  EXPECT_EQ(gate->parent(), nullptr);
  EXPECT_EQ(rig.cam->objectFollow.get(), point);
  EXPECT_TRUE(gate->activeSelf());
  rig.Frames(60 * 2 + 5);
  EXPECT_EQ(rig.cam->objectFollow.get(), rig.heroObj);
  // Two more frames run after the gate is back, so a destruction still pending would empty this
  // handle before the gate is used again.
  bw::Handle<bw::GameObject> kept(gate);
  rig.Frames(2);
  ASSERT_TRUE(kept);
  EXPECT_EQ(gate->parent(), chunk);
  EXPECT_EQ(gate->transform().localPosition(), local);
  EXPECT_FALSE(gate->activeSelf());
}

TEST_F(HeroFlightTest, SecondGateWithinTwoSecondsPutsTheFirstBack) {
  bw::GameObject* chunkA = rig.world.CreateObject("ChunkA");
  bw::GameObject* chunkB = rig.world.CreateObject("ChunkB");
  bw::GameObject* first = Pickup(TypeItems::nextGate, {0, 1, 10}, chunkA);
  bw::GameObject* second = Pickup(TypeItems::nextGate, {0, 1, 20}, chunkB);
  first->GetComponent<ItemInformation>()->pointFllow = rig.world.CreateObject("P1", first);
  second->GetComponent<ItemInformation>()->pointFllow = rig.world.CreateObject("P2", second);
  Take(first);
  // Counting frames from the first gate, the second is taken at 60. The check at 130 falls after
  // the first's end at 120 and before the second's at 180; the last, at 190, falls after both. A
  // leftover timer of the first gate would put the second back too early.
  rig.Frames(60);
  Take(second);
  EXPECT_EQ(first->parent(), chunkA);
  EXPECT_FALSE(first->activeSelf());
  rig.Frames(70);  // the first gate's 2 s are over, the second's not
  EXPECT_EQ(second->parent(), nullptr);
  rig.Frames(60);
  EXPECT_EQ(second->parent(), chunkB);
}

TEST_F(HeroFlightTest, CrashDuringAGateGivesTheCameraBack) {
  bw::GameObject* chunk = rig.world.CreateObject("Chunk");
  bw::GameObject* gate = Pickup(TypeItems::nextGate, {0, 1, 10}, chunk);
  gate->GetComponent<ItemInformation>()->pointFllow = rig.world.CreateObject("P", gate);
  Take(gate);
  // No frame runs after the crash, so the camera and the gate must be restored inside this call,
  // not by the two-second timer.
  rig.hero->ColliderWithBarrier(TypeFalling::front);
  EXPECT_EQ(rig.cam->objectFollow.get(), rig.heroObj);
  EXPECT_EQ(gate->parent(), chunk);
}

TEST_F(HeroFlightTest, GateWithoutAPointAndTunnelMarksStayOnTheTrack) {
  bw::GameObject* gate = Pickup(TypeItems::nextGate, {0, 1, 10});
  bw::GameObject* start = Pickup(TypeItems::startTunner, {0, 1, 10});
  bw::GameObject* end = Pickup(TypeItems::endTunner, {0, 1, 10});
  Take(gate);
  EXPECT_TRUE(gate->activeSelf());
  Take(start);
  // The start mark forbids the hoverbike until the end mark allows it again. Neither is switched
  // off when touched, unlike a balloon.
  EXPECT_FALSE(Modules::allowUseHoverbike);
  EXPECT_TRUE(start->activeSelf());
  Take(end);
  EXPECT_TRUE(Modules::allowUseHoverbike);
  EXPECT_TRUE(end->activeSelf());
}

}  // namespace
