// The run on the shipped scenes, played through input only: rolls over the seams of the
// road, a whole run with a crash, a continue and a game over, the bonus road from its
// take-off to the return, and a magnet pulling coins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/graphics/Camera.h"
#include "game/world/ItemInformation.h"
#include "game/world/MagnetController.h"
#include "game/world/TerrainInformation.h"
#include "tests/support/RunPlay.h"

namespace {

// ---- a roll keeps the hero on the road ----------------------------------------------------

struct RollCase {
  float speed;      // Modules::speedGame
  float seamAhead;  // where the seam between the first two chunks is, from the hero's centre, at the roll
};

class RollOnTheRoad : public ::testing::TestWithParam<RollCase>, protected bwtest::RunPlay {};

// The run starts on A00 with A01 next; the middle lane is clear over their seam.
TEST_P(RollOnTheRoad, KeepsTheHeroOnTheRoad) {
  const RollCase& c = GetParam();
  LoadToMenu();
  StartRun();
  TerrainController* track = Track();
  ASSERT_NE(track, nullptr);
  ASSERT_GE(track->listShowTerrain.size(), 2u);
  bw::GameObject* first = track->listShowTerrain[0].get();
  auto seam = [&] {
    const auto* info = first->GetComponent<TerrainInformation>();
    return first->transform().position().z + 0.5f * info->lengthTerrain;
  };
  // The speed, trimmed by less than a frame's travel over the wait, so that the seam
  // is exactly where the case wants it in the frame the roll is taken (the swipe's
  // second frame).
  const float perFrameAtOne = track->numEditSpeed;
  const float way = seam() - c.seamAhead;
  const int frames = static_cast<int>(std::floor(way / (perFrameAtOne * c.speed)));
  ASSERT_GE(frames, 3) << "the seam is already too near";
  Modules::speedGame = way / (perFrameAtOne * static_cast<float>(frames));
  Frames(frames - 2);
  Swipe(Way::Down);  // the roll is taken on its second frame; one more frame follows
  ASSERT_TRUE(Hero()->isDown) << "the swipe rolled";
  const float seamAtRoll = seam() + perFrameAtOne * Modules::speedGame;
  EXPECT_NEAR(seamAtRoll, c.seamAhead, 0.02f);
  // The push of the roll and what follows, while the hero is still on A01 (the ramp of
  // A02 begins 45 units after the seam).
  const int watch = static_cast<int>(35 / (perFrameAtOne * Modules::speedGame));
  float lowest = HeroAt().y;
  for (int f = 0; f < watch; ++f) {
    Frame();
    lowest = std::min(lowest, HeroAt().y);
  }
  EXPECT_GT(lowest, -0.05f) << "the hero sank into the road";
  EXPECT_NEAR(HeroAt().y, 0, 0.05f) << "the hero is on the road";
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

std::vector<RollCase> RollCases() {
  std::vector<RollCase> cases;
  // The run's first speed, between, and the top speed.
  for (float speed : {0.78f, 1.1f, 1.5f})
    // The seam well behind, under the back of the hero, its centre, its front, the next
    // chunk just arriving, and well ahead.
    for (float seam : {-2.0f, -0.4f, 0.0f, 0.4f, 0.7f, 2.0f}) cases.push_back({speed, seam});
  return cases;
}

std::string RollName(const ::testing::TestParamInfo<RollCase>& info) {
  auto part = [](float v) {
    const int n = static_cast<int>(std::lround(v * 100));
    return (n < 0 ? "minus" : "") + std::to_string(std::abs(n));
  };
  return "speed" + part(info.param.speed) + "_seam" + part(info.param.seamAhead);
}

INSTANTIATE_TEST_SUITE_P(PlayRun, RollOnTheRoad, ::testing::ValuesIn(RollCases()), RollName);

// ---- magnets ------------------------------------------------------------------------------

// Coins on the track now, and how many of them a magnet is pulling.
int CoinsPulled(bw::World& world) {
  int pulled = 0;
  world.ForEachEnabled(MoveToMagnet::StaticType(), true, [&pulled](bw::Component*) { ++pulled; });
  return pulled;
}

class MagnetPlay : public ::testing::Test, protected bwtest::RunPlay {
 protected:
  std::function<void()> saved;
  void BeforeLoading() override {
    if (saved) saved();
  }
};

// B06 under the hero, then B07 and B05: a coin magnet in the left lane of B05 at z 5 from
// its centre, a row of coins in its middle lane from -12 to 5.5; then B00, with coins in
// the middle lane from 4. The hero runs the left lane (clear but for pickups), takes
// the magnet, and the coins of the middle lane come to it. (Pickups nearer than 30 are
// hidden at the menu; these are further.)
TEST_F(MagnetPlay, TheCoinMagnetPullsTheCoinsOfTheNextLane) {
  saved = [this] { SaveTrackPosition(1, 5, 0); };
  LoadToMenu();
  ASSERT_EQ(Track()->ShownChunk(0)->codeTerrain, "B06");
  ASSERT_EQ(Track()->ShownChunk(2)->codeTerrain, "B05");
  ASSERT_EQ(Track()->ShownChunk(3)->codeTerrain, "B00");
  bw::GameObject* b00 = Track()->listShowTerrain[3].get();
  StartRun();
  Swipe(Way::Left);
  ASSERT_TRUE(FramesUntil([] { return Modules::useMagnet; }, 60 * 6)) << "the magnet was not taken";
  EXPECT_NE(Hero()->gameObject().FindDescendant("Magnet"), nullptr) << "the hero holds the magnet";
  const int before = Modules::coinPlayer;
  // Until the coins of B00 come near.
  int mostPulled = 0;
  while (b00->transform().position().z + 4 > 12) {
    Frame();
    ASSERT_NEAR(HeroAt().x, -5, 1e-3f) << "the hero stays in its lane";
    mostPulled = std::max(mostPulled, CoinsPulled(world));
  }
  EXPECT_GE(mostPulled, 1) << "coins fly to the magnet";
  EXPECT_GE(Modules::coinPlayer - before, 2) << "the coins of the middle lane near the magnet are counted";
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

// A07 under the hero, then A00 with six coins in the middle lane from 4 to 16.5 (from its
// centre). On the
// hoverboard the hero jumps over them, and the hoverboard's magnet takes those left
// below and behind.
TEST_F(MagnetPlay, TheHoverboardsMagnetTakesTheCoinsJumpedOver) {
  saved = [this] { SaveTrackPosition(0, 7, -10); };
  LoadToMenu();
  ASSERT_EQ(Track()->ShownChunk(1)->codeTerrain, "A00");
  bw::GameObject* a00 = Track()->listShowTerrain[1].get();
  StartRun();
  DoubleTap();
  ASSERT_TRUE(Modules::useSkis) << "the hoverboard was called";
  // The jump as the first coin is 5 ahead.
  ASSERT_TRUE(FramesUntil([&] { return a00->transform().position().z + 4 < 5; }, 60 * 3));
  Swipe(Way::Up);
  ASSERT_FALSE(Hero()->doneJumpHero) << "the hero jumped";
  int mostPulled = 0;
  // Until the last coin (16.5) is well behind and no coin is on its way.
  for (int f = 0; f < 60 * 5 && (a00->transform().position().z + 16.5f > -6 || CoinsPulled(world) > 0); ++f) {
    Frame();
    mostPulled = std::max(mostPulled, CoinsPulled(world));
  }
  EXPECT_GE(mostPulled, 1) << "coins jumped over fly to the hero";
  // (A01's first coin may be reached while the last pulls end.)
  EXPECT_GE(Modules::coinPlayer, 6) << "every coin of the row is counted";
}

}  // namespace

namespace {

// ---- the bonus road -----------------------------------------------------------------------

class BonusRoadPlay : public ::testing::Test, protected bwtest::RunPlay {
 protected:
  // B03 under the hero (its oncoming train in the left lane goes by behind), then B04
  // with the road-bonus pickup in the left lane at 10 from its centre.
  void BeforeLoading() override { SaveTrackPosition(1, 3, -19); }
  static bool Covered() {
    bw::GameObject* overlay = Modules::panelBGEffectBonus.get();
    auto* animator = overlay ? overlay->GetComponent<bw::Animator>() : nullptr;
    return overlay && overlay->activeInHierarchy() && animator &&
           animator->GetCurrentStateName() == "BGEffectBonusRoadShow";
  }
};

TEST_F(BonusRoadPlay, FromTheTakeOffOverTheBonusRoadAndBack) {
  LoadToMenu();
  ASSERT_EQ(Track()->ShownChunk(1)->codeTerrain, "B04");
  StartRun();
  Frames(6);
  Swipe(Way::Left);
  ASSERT_TRUE(FramesUntil([] { return Modules::useBonus; }, 60 * 3)) << "the road-bonus pickup was not taken";
  EXPECT_EQ(Modules::statusGame, StatusGame::bonusEffect);
  bw::GameObject* overlay = Modules::panelBGEffectBonus.get();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(Shown(overlay)) << "the cover comes over the screen";

  // The take-off: up to the bonus height while the screen is covered; the hero is hidden
  // and the bonus scene is laid.
  ASSERT_TRUE(FramesUntil([this] { return Hero()->hideMeshBonus; }, 60 * 10)) << "the screen was never covered";
  EXPECT_NEAR(HeroAt().y, Hero()->jumpBonusHeight, 1e-3f);
  ASSERT_TRUE(FramesUntil([overlay] { return !overlay->activeSelf(); }, 60 * 3)) << "the cover never went away";
  const std::string bonusFirst = Track()->ShownChunk(0)->codeTerrain;
  EXPECT_EQ(bonusFirst[0], 'C') << "a bonus scene is laid";

  // The fly-past backwards, then the drop onto the bonus road.
  ASSERT_TRUE(FramesUntil([] { return Modules::statusGame == StatusGame::play; }, 60 * 20))
      << "the bonus road never began";
  EXPECT_TRUE(Modules::useBonus);
  EXPECT_FALSE(Hero()->hideMeshBonus) << "the hero is shown again";
  ASSERT_TRUE(FramesUntil([] { return std::fabs(HeroAt().y) < 0.05f; }, 60 * 5)) << "the hero never landed";
  EXPECT_EQ(Track()->runFront, 1) << "the bonus road runs forwards";

  // The bonus road ends (by a fall off its end, a crash or the bonus box) and the
  // cover brings the hero back to the normal track, from above the middle lane.
  ASSERT_TRUE(FramesUntil([] { return !Modules::useBonus; }, 60 * 60)) << "the bonus road never ended";
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  EXPECT_NEAR(HeroAt().x, 0, 1e-3f);
  EXPECT_GT(HeroAt().y, 10.0f) << "the hero drops back from above";
  EXPECT_EQ(Track()->ShownChunk(0)->codeTerrain[0], 'B') << "the scene before the bonus road is back";
  ASSERT_TRUE(FramesUntil([] { return std::fabs(HeroAt().y) < 0.05f; }, 60 * 5)) << "the hero never landed";
  ASSERT_TRUE(FramesUntil([overlay] { return !overlay->activeSelf(); }, 60 * 3)) << "the cover never went away";
  Frames(30);
  EXPECT_EQ(Modules::statusGame, StatusGame::play) << "the run goes on";
  EXPECT_TRUE(Hero()->doneJumpHero);
}

}  // namespace

namespace {

// ---- a whole run: a crash, a continue paid with keys, a crash and the game over ---------

class WholeRunPlay : public ::testing::Test, protected bwtest::RunPlay {
 protected:
  // A key for the first continue (it costs 1; the second 2).
  void BeforeLoading() override { SaveLoadData::SaveData("SaveKey", "1", true); }
  bw::GameObject* SaveMe() const { return At("Boxes/MesSaveMe"); }
  // Where the hero's middle shows in the main camera's view (0..1 from the lower left).
  bw::Vec3 HeroOnScreen() {
    bw::GameObject* cam = world.FindWithTag("MainCamera");
    auto* camera = cam ? cam->GetComponent<bw::Camera>() : nullptr;
    if (!camera) return {-1, -1, -1};
    return camera->WorldToViewportPoint(HeroAt() + bw::Vec3(0, 1, 0), 480.0f / 800.0f);
  }
};

TEST_F(WholeRunPlay, ACrashOpensTheSaveMeBoxKeysPayForAContinueAndTheNextCrashEndsTheRun) {
  LoadToMenu();
  StartRun();
  // Running straight on, the middle lane leads into a train.
  ASSERT_TRUE(FramesUntil([this] { return Shown(SaveMe()); }, 60 * 20)) << "no crash opened the save-me box";
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
  EXPECT_FALSE(Modules::gameOverHandled);
  Frames(20);
  const int keys = Modules::totalKey;  // the one saved and any picked up on the way
  Tap("Boxes/MesSaveMe/Window/ButtonSaveMe");
  ASSERT_EQ(Modules::statusGame, StatusGame::play) << "the keys paid for a continue";
  EXPECT_EQ(Modules::totalKey, keys - 1);
  EXPECT_EQ(Modules::timeSaveMe, 1);
  Frames(60);

  // After "Save me" the hero runs on upright, in the middle lane, in the middle of the view.
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  bw::GameObject* hips = Hero()->gameObject().FindDescendant("Hips");
  ASSERT_NE(hips, nullptr);
  const glm::quat q = hips->transform().localRotation();
  EXPECT_GT(std::fabs(q.w), 0.99f) << "the hero still lies as the crash left it";
  EXPECT_NEAR(HeroAt().x, 0, 1e-3f);
  EXPECT_GT(HeroAt().y, -0.05f);
  const bw::Vec3 onScreen = HeroOnScreen();
  EXPECT_GT(onScreen.z, 0) << "the hero is in front of the camera";
  EXPECT_NEAR(onScreen.x, 0.5f, 0.15f) << "the hero is at the side of the view";
  EXPECT_GT(onScreen.y, 0.1f);
  EXPECT_LT(onScreen.y, 0.7f);
  EXPECT_EQ(Hero()->statusHero, StatusHero::run);

  // The next crash: too few keys; the player lets the box go and the run ends.
  // The left lane soon meets a wall or a train.
  Swipe(Way::Left);
  ASSERT_TRUE(FramesUntil([this] { return Shown(SaveMe()); }, 60 * 30)) << "no second crash";
  EXPECT_LT(Modules::totalKey, Modules::CostSaveMe());
  ASSERT_TRUE(FramesUntil([this] { return !Shown(SaveMe()); }, 60 * 5)) << "the save-me countdown never ran out";
  // The first run's end gives the first-play bonus in a box of its own.
  if (Shown(At("Boxes/BonusFirstBox"))) Tap("Boxes/BonusFirstBox/Window/ButtonClose", 10);
  EXPECT_TRUE(Modules::gameOverHandled) << "the run ended";
  EXPECT_TRUE(Shown(Modules::containHighScore.get()) || Shown(Modules::containAchievement.get()) ||
              Shown(Modules::containOpenBox.get()))
      << "a page after the run is on view";
}

}  // namespace

namespace {

// The bonus road's pieces dip under the hero's feet and fall away; jumping from piece to
// piece, the hero reaches the bonus box at the end of C05, which ends the bonus road with a
// reward.
TEST_F(BonusRoadPlay, JumpingAlongTheBonusRoadReachesTheBonusBox) {
  LoadToMenu();
  StartRun();
  Frames(6);
  Swipe(Way::Left);
  ASSERT_TRUE(FramesUntil([] { return Modules::useBonus; }, 60 * 3));
  ASSERT_TRUE(FramesUntil([] { return Modules::statusGame == StatusGame::play; }, 60 * 30));
  const int before = Modules::totalKey + Modules::totalSkis + Modules::totalHeadStart + Modules::totalScoreBooster;
  int frames = 0;
  for (; frames < 60 * 60 && Modules::useBonus; ++frames) {
    if (Modules::statusGame == StatusGame::play && Hero()->doneJumpHero && !Hero()->checkFalling) {
      Swipe(Way::Up);
      frames += 3;
    } else {
      Frame();
    }
  }
  EXPECT_FALSE(Modules::useBonus);
  const int after = Modules::totalKey + Modules::totalSkis + Modules::totalHeadStart + Modules::totalScoreBooster;
  // 15 keys, 15 hoverboards, 10 head starts or 7 score boosters.
  EXPECT_TRUE(after - before == 15 || after - before == 10 || after - before == 7)
      << "the bonus box paid one reward: " << after - before;
  EXPECT_TRUE(FramesUntil([] { return std::fabs(HeroAt().y) < 0.05f; }, 60 * 5)) << "the hero lands on the track";
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

}  // namespace
