/*
 * Checks power-ups from pickup to expiry, along with the stock items, the hoverboard and the
 * challenge letters. RunFunctionItem applies an item, while a board is started from the stock by
 * UseSkis. A timed power-up sets a Modules flag and gets a panel; when the panel closes, the
 * effect is taken back, so tests step a few frames after the start and after a removal. Saved
 * values are checked by spoiling them in memory and loading them again.
 */
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "tests/game/runner/HeroRig.h"

using runnertest::HeroRig;

namespace {

class HeroPowerUpsTest : public ::testing::Test {
 protected:
  void SetUp() override { rig.StartRun(); }
  HeroRig rig;
};

// Level and flag are pointers to static Modules fields, so one loop body can set the level and
// watch the flag for each kind.
struct DurationCase {
  const char* name;
  TypeItems kind;
  int* level;
  bool* flag;
};

TEST_F(HeroPowerUpsTest, EachPowerUpLastsItsUpgradedTime) {
  const DurationCase cases[] = {
      {"sneakers", TypeItems::sneaker, &Modules::levelUpgradePower, &Modules::usePower},
      {"magnet", TypeItems::magnet, &Modules::levelUpgradeMagnet, &Modules::useMagnet},
      {"multiplier", TypeItems::xpoint, &Modules::levelUpgradeXPoint, &Modules::useXPoint},
      {"jetpack", TypeItems::jetpack, &Modules::levelUpgradeRocket, &Modules::useRocket},
      {"hoverbike", TypeItems::hoverbike, &Modules::levelUpgradeCable, &Modules::useCable},
      {"hoverboard", TypeItems::hoverboard, &Modules::levelUpgradeSkis, &Modules::useSkis},
  };
  int level = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *c.level = level;
    // Steps through the levels as 0, 2, 4, 1, 3, 0, so the six kinds cover all five. The level
    // must be set before the time range is asked for, since the range depends on it.
    level = (level + 2) % 5;
    const bw::Vec2 range = Modules::GetTimeItemUse(c.kind);
    EXPECT_EQ(range.x, (c.kind == TypeItems::hoverboard ? 10.0f : 5.0f) + Modules::timeAddPerLevel * *c.level);
    // A hoverboard run as an item only adds to the stock, so this kind has to be started through
    // UseSkis.
    if (c.kind == TypeItems::hoverboard) {
      Modules::totalSkis = 1;
      rig.hero->UseSkis();
    } else {
      rig.hero->RunFunctionItem(c.kind, 0, false);
    }
    ASSERT_TRUE(*c.flag);
    rig.Frames(2);
    PanelShowUseItem* panel = rig.Panel(c.kind);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->timeUseItem, range);
    // Two frames have already run since the start. The loop gives up after 3600, a minute, so an
    // effect that never ends fails the upper limit below.
    int frames = 2;
    while (*c.flag && frames < 60 * 60) {
      rig.Frames(1);
      ++frames;
    }
    const float seconds = static_cast<float>(frames) / 60.0f;
    EXPECT_GE(seconds, range.x - 0.5f);
    EXPECT_LE(seconds, range.y + 1.0f);
    // Back on the ground before the next one.
    rig.FramesUntil(600, [&] { return rig.hero->doneJumpHero && !rig.hero->checkFalling; });
    rig.Frames(30);
  }
}

TEST_F(HeroPowerUpsTest, TwoMultipliersInARowDoubleOnce) {
  Modules::xPointPlayer = 3;
  rig.hero->RunFunctionItem(TypeItems::xpoint, 0, false);
  EXPECT_EQ(Modules::xPointPlayer, 6);
  rig.Frames(10);
  rig.hero->RunFunctionItem(TypeItems::xpoint, 0, false);
  // The second pickup renews the time but must not double again: 3 becomes 6, stays 6, and goes
  // back to 3 at the end. Doubling to 12 would leave 6 behind.
  EXPECT_EQ(Modules::xPointPlayer, 6);
  rig.Frames(2);
  EXPECT_EQ(rig.PanelCount(TypeItems::xpoint), 1);
  rig.hero->RemoveProgress(TypeItems::xpoint);
  rig.Frames(30);
  EXPECT_EQ(Modules::xPointPlayer, 3);
  EXPECT_FALSE(Modules::useXPoint);
}

TEST_F(HeroPowerUpsTest, StockPickupsAreCappedAndSavedAtOnce) {
  Modules::totalKey = 4;
  Modules::totalSkis = Modules::maxHoverboard - 1;
  Modules::totalScoreBooster = Modules::maxScorebooster;
  Modules::totalHeadStart = 2;
  rig.hero->RunFunctionItem(TypeItems::key, 0, false);
  rig.hero->RunFunctionItem(TypeItems::hoverboard, 0, false);
  rig.hero->RunFunctionItem(TypeItems::hoverboard, 0, false);
  rig.hero->RunFunctionItem(TypeItems::scoreBooster, 0, false);
  rig.hero->RunFunctionItem(TypeItems::headStart, 0, false);
  EXPECT_FALSE(Modules::useSkis);  // a board on the track adds to the stock only
  // What the save store holds now is what a killed game would start with.
  Modules::totalKey = Modules::totalSkis = Modules::totalScoreBooster = Modules::totalHeadStart = -1;
  // Loading replaces the -1 values. The board count came from two pickups starting one below the
  // maximum, so the second had to be capped.
  Modules::LoadDataSave();
  EXPECT_EQ(Modules::totalKey, 5);
  EXPECT_EQ(Modules::totalSkis, Modules::maxHoverboard);
  EXPECT_EQ(Modules::totalScoreBooster, Modules::maxScorebooster);
  EXPECT_EQ(Modules::totalHeadStart, 3);
}

TEST_F(HeroPowerUpsTest, UsedScoreBoosterRaisesTheMultiplierByOne) {
  Modules::xPointPlayer = 2;
  // The last argument marks the booster as used, which raises the multiplier, where false adds it
  // to the stock.
  rig.hero->RunFunctionItem(TypeItems::scoreBooster, 0, true);
  EXPECT_EQ(Modules::xPointPlayer, 3);
  EXPECT_EQ(Modules::totalScoreBooster, 0);
}

TEST_F(HeroPowerUpsTest, TrampolineDuringAJetpackFlightEndsItAndStillThrowsTheHero) {
  rig.hero->RunFunctionItem(TypeItems::jetpack, 0, false);
  rig.Frames(20);
  ASSERT_TRUE(Modules::useRocket);
  // The flight has to end inside this call. Its panel closes only in the frames that follow, and
  // that late closing must not end the throw; speed and collider width return to normal when
  // useJumper goes off.
  rig.hero->RunFunctionItem(TypeItems::trampoline, 0, false);
  EXPECT_FALSE(Modules::useRocket);
  EXPECT_TRUE(Modules::useJumper);
  EXPECT_EQ(rig.hero->typeAniRun, TypeAniRun::runJumper);
  // The trampoline's own flight effect stays on: faster world, wider collider.
  EXPECT_EQ(Modules::speedAddMoreUse, Modules::speedAddUseRocket * 0.75f);
  EXPECT_EQ(rig.colliderObj->transform().localScale().x, 2 * rig.hero->originScaleX);
  rig.Frames(30);
  EXPECT_EQ(rig.PanelCount(TypeItems::jetpack), 0);
  ASSERT_TRUE(rig.FramesUntil(600, [&] { return !Modules::useJumper; }));
  EXPECT_EQ(Modules::speedAddMoreUse, 1);
  EXPECT_EQ(rig.colliderObj->transform().localScale().x, rig.hero->originScaleX);
}

TEST_F(HeroPowerUpsTest, DoubleTapDoesNothingWithoutABoardInFlightOrOnTheBonusRoad) {
  const struct {
    const char* name;
    void (*setup)();
  } cases[] = {
      {"no board", [] { Modules::totalSkis = 0; }},
      {"flight", [] { Modules::useCable = true; }},
      {"bonus road", [] { Modules::useBonus = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with boards in stock and no flags, so the refusal is due to its own setup. A
    // refused tap must not cost a board.
    Modules::totalSkis = 2;
    Modules::useCable = Modules::useBonus = false;
    c.setup();
    const int before = Modules::totalSkis;
    rig.hero->UseSkis();
    EXPECT_FALSE(Modules::useSkis);
    EXPECT_EQ(Modules::totalSkis, before);
  }
}

TEST_F(HeroPowerUpsTest, GuidedRunEndsWithTheBoardOrOffersTheHeadStart) {
  bw::GameObject* panel = rig.world.CreateObject("PanelGameGuide");
  rig.world.CreateObject("TextGuide", panel)->AddComponent<bw::Text>();
  bw::GameObject* icon = rig.world.CreateObject("IconItemBuy", panel);
  auto* iconText = icon->AddComponent<bw::Text>();
  Modules::panelGameGuide = panel;
  // Using the board at step 4 leads to step 5. With no head start in stock the guide ends there
  // and its panel is hidden within 70 frames; with two in stock it stays open, shows the icon's
  // text and allows the hoverbike.
  const struct {
    int headStarts;
    bool guideEnds;
  } cases[] = {{0, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headStarts);
    iconText->SetEnabled(false);
    panel->SetActive(true);
    Modules::gameGuide = "YES";
    Modules::totalHeadStart = c.headStarts;
    Modules::allowUseHoverbike = false;
    Modules::totalSkis = 2;
    Modules::useSkis = false;
    Modules::stepGuide = 3;
    rig.hero->UseSkis();  // not yet: the board is step 4's move
    EXPECT_FALSE(Modules::useSkis);
    Modules::stepGuide = 4;
    rig.hero->UseSkis();
    EXPECT_TRUE(Modules::useSkis);
    EXPECT_EQ(Modules::stepGuide, 5);
    EXPECT_EQ(Modules::gameGuide == "NO", c.guideEnds);
    EXPECT_EQ(Modules::allowUseHoverbike, !c.guideEnds);
    EXPECT_EQ(iconText->enabled(), !c.guideEnds);
    rig.Frames(70);
    EXPECT_EQ(panel->activeSelf(), !c.guideEnds);
    rig.hero->RemoveSkisItem(false);
  }
  // The end of the guide is saved at once.
  Modules::gameGuide = "YES";
  // The second row also left the guide at YES in memory, so the NO must come from the store, where
  // the first row's ending put it.
  Modules::LoadDataSave();
  EXPECT_EQ(Modules::gameGuide, "NO");
}

TEST_F(HeroPowerUpsTest, BoardWithoutACallClipLoopsItsRunClip) {
  rig.hero->aniCallSkis = nullptr;
  Modules::totalSkis = 1;
  rig.hero->UseSkis();
  EXPECT_EQ(rig.hero->mesAniRunNow, TypeAniRun::runSkis);
  rig.Frames(120);  // far past the clip's length
  EXPECT_TRUE(rig.anim->IsPlaying("RunSkis"));
  EXPECT_EQ(rig.hero->mesAniRunNow, TypeAniRun::runSkis);
}

// A letter counts when its index is the next one due. B at index 1 is refused while nothing is
// collected; A at 0 and then B at 1 complete the word, and the challenge moves from
// dataChallengeUse to dataChallengeOld.
TEST_F(HeroPowerUpsTest, ChallengeLettersCountOnlyInOrder) {
  Modules::listTextRequire = {"A", "B"};
  Modules::dataChallengeUse = "offer";
  rig.hero->valueChallenge = "B";
  rig.hero->indexChallenge = 1;
  rig.hero->RunFunctionItem(TypeItems::challenge, 0, false);
  EXPECT_TRUE(Modules::listTextColect.empty());
  rig.hero->valueChallenge = "A";
  rig.hero->indexChallenge = 0;
  rig.hero->RunFunctionItem(TypeItems::challenge, 0, false);
  EXPECT_EQ(Modules::listTextColect, (StringList{"A"}));
  rig.hero->valueChallenge = "B";
  rig.hero->indexChallenge = 1;
  rig.hero->RunFunctionItem(TypeItems::challenge, 0, false);
  EXPECT_EQ(Modules::listTextColect.size(), 2u);
  EXPECT_TRUE(Modules::dataChallengeUse.empty());
  EXPECT_EQ(Modules::dataChallengeOld, "offer");
}

TEST_F(HeroPowerUpsTest, StepsThatUseTheHeroSkipWithoutOne) {
  // With no main character, the steps that need one must be skipped without failing, while the
  // flags still change: usePower is set by the pickup and useMagnet is off again after the
  // removals.
  Modules::mainCharacter = nullptr;
  for (TypeItems k : {TypeItems::sneaker, TypeItems::magnet, TypeItems::jetpack, TypeItems::hoverbike}) {
    rig.hero->RunFunctionItem(k, 0, false);
  }
  EXPECT_TRUE(Modules::usePower);
  rig.hero->RebornSkis();
  rig.hero->ResetItemUse();
  rig.hero->RemovePowerItem();
  rig.hero->RemoveMagnetItem(true);
  rig.hero->RemoveRocketItem(true);
  rig.hero->SetAniAddBalloon();
  rig.Frames(5);
  EXPECT_FALSE(Modules::useMagnet);
}

}  // namespace
