// What a person meets playing the shipped game at the window, headless on the shipped
// scenes and driven by input only: the guided first run's arrow and its instruction
// beside the pause box and its countdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/pages/PageMainGame.h"
#include "tests/support/UiPlay.h"
#include "tests/support/WindowPlay.h"

namespace {

class GuidedFirstRun : public ::testing::Test, protected bwtest::WindowPlay {
 protected:
  void BeforeLoading() override { SaveLoadData::SaveData("SaveGameGuide", "YES", true); }
  const char* kGuide = "ContainMainGame/UIPlay/PanelGameGuide";
  const bw::Image* Arrow() const {
    bw::GameObject* o = At(std::string(kGuide) + "/ArrowGuide");
    return o ? o->GetComponent<bw::Image>() : nullptr;
  }
  // Texts drawn over each other anywhere on the screen.
  std::vector<std::string> Overlaps() const {
    std::vector<std::string> out;
    for (const auto& problem : bwtest::CheckInterface(canvas))
      if (problem.find("drawn over each other") != std::string::npos) out.push_back(problem);
    return out;
  }
  std::string Instruction() const {
    bw::GameObject* o = At(std::string(kGuide) + "/TextGuide");
    const auto* t = o ? o->GetComponent<bw::Text>() : nullptr;
    return t ? t->visibleText() : "";
  }
};

// The interface draws no rotation: the arrow the player sees must itself point the way
// the instruction asks, step after step.
TEST_F(GuidedFirstRun, TheArrowPointsTheWayEachStepAsks) {
  LoadToMenu();
  PlayToRun();
  ASSERT_EQ(Modules::gameGuide, "YES");
  struct Step {
    Way swipe;          // the move that takes the step before (none for the first)
    const char* asks;   // the instruction's English text then
    const char* points;
  };
  const std::vector<Step> steps = {
      {Way::Left, "Swipe left to move left", "left"},
      {Way::Left, "Swipe right to move right", "right"},
      {Way::Right, "Swipe up to jump", "up"},
      {Way::Up, "Swipe down to roll", "down"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(s.asks);
    if (i > 0) {
      Swipe(s.swipe);
      Frames(60);
    }
    EXPECT_EQ(Instruction(), s.asks);
    const bw::Image* arrow = Arrow();
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(bwtest::UiShown(*arrow));
    ASSERT_NE(arrow->sprite, nullptr);
    EXPECT_EQ(HeavySide(*arrow->sprite), s.points);
  }
}

// The pause box and the resume countdown are drawn where the instruction stands: it goes
// while they are up and comes back, as it was, when the run goes on.
TEST_F(GuidedFirstRun, TheInstructionMakesWayForThePauseBoxAndItsCountdown) {
  LoadToMenu();
  PlayToRun();
  Swipe(Way::Left);
  Frames(60);
  const std::string asked = Instruction();
  ASSERT_EQ(asked, "Swipe right to move right");
  bw::GameObject* guide = At(kGuide);
  for (const char* how : {"back key", "pause button"}) {
    SCOPED_TRACE(how);
    if (std::string(how) == "back key")
      Back();
    else
      Tap("ContainMainGame/UIPlay/ButtonPause", 30);
    ASSERT_TRUE(Shown(At("Boxes/MesPauseGame")));
    EXPECT_FALSE(Shown(guide));
    for (const auto& problem : Overlaps()) ADD_FAILURE() << problem;
    Back(1);
    ASSERT_TRUE(Shown(At("Boxes/CountTimeResume")));
    EXPECT_FALSE(Shown(guide));
    for (const auto& problem : Overlaps()) ADD_FAILURE() << problem;
    ASSERT_TRUE(FramesUntil([this] { return world.time().timeScale == 1; }, 60 * 5));
    Frames(2);
    EXPECT_TRUE(Shown(guide));
    EXPECT_EQ(Instruction(), asked);
    EXPECT_EQ(Modules::stepGuide, 1);
  }
  // The guide goes on from where it was.
  Swipe(Way::Right);
  Frames(60);
  EXPECT_EQ(Instruction(), "Swipe up to jump");
}

// Home from the pause box ends the run: the next run's guide starts afresh and shows.
TEST_F(GuidedFirstRun, HomeFromThePauseBoxLeavesTheNextGuideShown) {
  LoadToMenu();
  PlayToRun();
  Back();
  ASSERT_TRUE(Shown(At("Boxes/MesPauseGame")));
  Tap("Boxes/MesPauseGame/Window/ButtonHome", 30);
  ASSERT_EQ(Modules::statusGame, StatusGame::menu);
  PlayToRun();
  EXPECT_TRUE(Shown(At(kGuide)));
  EXPECT_EQ(Instruction(), "Swipe left to move left");
}

}  // namespace
