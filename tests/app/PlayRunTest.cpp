// The run on the shipped scenes, played through input only: rolls over the seams of the
// road, a whole run with a crash, a continue and a game over, the bonus road from its
// take-off to the return, and a magnet pulling coins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

}  // namespace
