// The in-run item buttons on a hero in its run, and the expandable entries of item lists.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/pages/ButtonItemBuy.h"
#include "game/progression/ButtonDownItem.h"
#include "tests/game/progression/ProgressionRig.h"
#include "tests/game/runner/HeroRig.h"

namespace {

// Places item buttons next to a hero that can really start a run, so a tap is checked through to
// the counts, the hoverbike flag and the saved values.
class ItemButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Modules::mainCharacter = bw::Handle<bw::GameObject>(rig.heroObj);
    holder = rig.world.CreateObject("ContainButtonBuy");
    Modules::containButtonBuy = bw::Handle<bw::GameObject>(holder);
    // The guide panel needs children with these names, since the text shown to the player is found
    // by name.
    guide = rig.world.CreateObject("PanelGameGuide");
    rig.world.CreateObject("TextGuide", guide)->AddComponent<bw::Text>();
    rig.world.CreateObject("IconItemBuy", guide)->AddComponent<bw::Image>();
    Modules::panelGameGuide = bw::Handle<bw::GameObject>(guide);
  }
  // Makes a button for the given item code. The number and animator members point to the latest
  // button made, so a test with two buttons can read only the second one's number through them.
  ButtonItemBuy* Button(const std::string& code) {
    bw::GameObject* b = rig.world.CreateObject("Button", holder);
    number = rig.world.CreateObject("Number", b)->AddComponent<bw::Text>();
    animator = b->AddComponent<bw::Animator>();
    auto* c = b->AddComponent<ButtonItemBuy>();
    c->codeItem = code;
    return c;
  }
  // Resets Modules before loading, so the count returned comes from saved data and not from
  // memory. That also wipes the state of the run, so tests call it last. "head" selects head
  // starts and any other key the boosters.
  int Saved(const std::string& key) {
    Modules::ResetToDefaults();
    Modules::LoadDataSave();
    return key == "head" ? Modules::totalHeadStart : Modules::totalScoreBooster;
  }

  runnertest::HeroRig rig;
  bw::GameObject *holder = nullptr, *guide = nullptr;
  bw::Text* number = nullptr;
  bw::Animator* animator = nullptr;
};

TEST_F(ItemButtonsTest, TwoHeadStartsAtTheStartOfARunAreSpentOneATap) {
  Modules::totalHeadStart = 2;
  // Saves the starting count of 2, so the 0 read back at the end must have been written by the
  // taps.
  Modules::SaveHeadStart();
  ButtonItemBuy* b = Button("headStart");
  rig.StartRun();
  ASSERT_EQ(Modules::statusGame, StatusGame::play);
  b->ClickButton();
  EXPECT_TRUE(Modules::useCable) << "the head start rides the hoverbike";
  EXPECT_EQ(Modules::totalHeadStart, 1);
  EXPECT_EQ(number->text, "1");
  rig.Frames(5);
  b->ClickButton();
  EXPECT_EQ(Modules::totalHeadStart, 0);
  EXPECT_EQ(number->text, "0");
  b->ClickButton();
  EXPECT_EQ(Modules::totalHeadStart, 0) << "nothing below none";
  EXPECT_EQ(Saved("head"), 0) << "saved at once";
}

TEST_F(ItemButtonsTest, AHeadStartOutsidePlayOrWhileLockedChangesNothing) {
  Modules::totalHeadStart = 2;
  ButtonItemBuy* b = Button("headStart");
  b->ClickButton();  // in the menu
  EXPECT_EQ(Modules::totalHeadStart, 2);
  rig.StartRun();
  // The run is in play by now and two head starts are in stock, so the lock is the only thing left
  // to stop the tap.
  Modules::allowUseHoverbike = false;
  b->ClickButton();
  EXPECT_EQ(Modules::totalHeadStart, 2);
  EXPECT_FALSE(Modules::useCable);
}

TEST_F(ItemButtonsTest, TheGuidedRunEndsAtItsHeadStartStepEvenWithNoneLeft) {
  rig.StartRun();
  Modules::gameGuide = "YES";
  Modules::stepGuide = 4;
  ButtonItemBuy* headStart = Button("headStart");
  ButtonItemBuy* booster = Button("scoreBooster");
  // With three boosters in stock, the refused tap is due to the guide and not to an empty count.
  Modules::totalScoreBooster = 3;
  booster->ClickButton();
  EXPECT_EQ(Modules::totalScoreBooster, 3) << "no booster during the guided run";
  headStart->ClickButton();
  EXPECT_EQ(Modules::stepGuide, 4) << "only the step that asks for it";
  // Step 5 is the one that waits for the head start. The tap moves on to 6 and ends the guide, but
  // the hoverbike is not ridden.
  Modules::stepGuide = 5;
  headStart->ClickButton();
  EXPECT_EQ(Modules::stepGuide, 6);
  EXPECT_EQ(Modules::gameGuide, "NO");
  EXPECT_EQ(guide->FindChild("TextGuide")->GetComponent<bw::Text>()->text,
            AllLanguages::playBeginMove[Modules::indexLanguage]);
  EXPECT_FALSE(Modules::useCable);
  rig.Frames(65);
  EXPECT_FALSE(guide->activeSelf()) << "the guide leaves a second later";
}

TEST_F(ItemButtonsTest, AScoreBoosterRaisesTheMultiplier) {
  Modules::totalScoreBooster = 1;
  ButtonItemBuy* b = Button("scoreBooster");
  rig.StartRun();
  // Read after the run has started, so whatever starting does to the multiplier is not counted as
  // the booster's work.
  const int before = Modules::xPointPlayer;
  b->ClickButton();
  EXPECT_EQ(Modules::xPointPlayer, before + 1);
  EXPECT_EQ(Modules::totalScoreBooster, 0);
  EXPECT_EQ(Saved("boost"), 0);
}

// Sets up two expandable entries in one scrolling list, sharing the list, the scroll area and the
// content that moves, so that opening one can affect the other.
class ExpandingEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = rig.world.CreateObject("List");
    scroll = list->AddComponent<bw::ScrollRect>();
    // Both scroll values are set to known numbers, because an entry changes the scrolling while it
    // grows and must put them back afterwards.
    scroll->elasticity = 0.3f;
    scroll->decelerationRate = 0.2f;
    content = rig.world.CreateObject("Content")->AddComponent<bw::RectTransform>();
    for (int i = 0; i < 2; ++i) {
      bw::GameObject* item = rig.world.CreateObject("Item", list);
      layouts[i] = item->AddComponent<bw::LayoutElement>();
      layouts[i]->preferredHeight = 80;
      bw::GameObject* all = rig.world.CreateObject("AllElements", item);
      entries[i] = rig.world.CreateObject("ButDown", all)->AddComponent<ButtonDownItem>();
      entries[i]->listItems = bw::Handle<bw::GameObject>(list);
      entries[i]->myScrollrect = bw::Handle<bw::ScrollRect>(scroll);
      entries[i]->objParent = bw::Handle<bw::RectTransform>(content);
      // The height that separates high taps from low ones: 600 leaves the list in place, 100 makes
      // it move up.
      entries[i]->pointWorld = 300;
    }
    rig.Frames(1);
  }
  // Advances in steps of 0.02 s, each of which moves a running entry on by one stage of its
  // animation.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rig.world.Tick(0.02f);
  }
  // Only moves the pointer. The click itself is a separate call to ButtonClick, which takes the
  // tap's height from the pointer position.
  void TapAt(float y) {
    rig.input.QueueMouseMove({240, y});
    rig.input.BeginFrame();
  }

  progtest::Rig rig;
  bw::GameObject* list = nullptr;
  bw::ScrollRect* scroll = nullptr;
  bw::RectTransform* content = nullptr;
  bw::LayoutElement* layouts[2] = {};
  ButtonDownItem* entries[2] = {};
};

TEST_F(ExpandingEntriesTest, AnEntryGrowsInTenStepsAndIsOpenAtTheEleventh) {
  // One step is a tenth of the closed height: 80 / 10 = 8. Ten steps take the entry from 80 to
  // 160.
  EXPECT_FLOAT_EQ(entries[0]->stepRun, 8);
  TapAt(600);  // high on the screen: the list stays
  entries[0]->ButtonClick();
  EXPECT_EQ(scroll->elasticity, 0) << "no inertia while it grows";
  for (int i = 1; i <= 10; ++i) {
    Steps(1);
    EXPECT_FLOAT_EQ(layouts[0]->preferredHeight, 80 + 8.0f * i) << i;
    EXPECT_FALSE(entries[0]->statusOpen);
  }
  // Falls between the last growth step and the one that marks the entry open. If it were accepted,
  // the entry would not be found open at 160 after the next step.
  entries[0]->ButtonClick();  // taps during the animation are ignored
  Steps(1);
  EXPECT_TRUE(entries[0]->statusOpen);
  EXPECT_FLOAT_EQ(layouts[0]->preferredHeight, 160);
  EXPECT_FLOAT_EQ(scroll->elasticity, 0.3f);
  EXPECT_FLOAT_EQ(scroll->decelerationRate, 0.2f);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
}

TEST_F(ExpandingEntriesTest, OpeningASecondEntryClosesTheFirstAndALowTapMovesTheList) {
  TapAt(600);
  entries[0]->ButtonClick();
  Steps(11);
  ASSERT_TRUE(entries[0]->statusOpen);
  TapAt(100);  // 100 x 800 / 800 is below 300
  entries[1]->ButtonClick();
  // The same eleven steps open the second entry and close the first, so the two animations run
  // side by side.
  Steps(11);
  EXPECT_TRUE(entries[1]->statusOpen);
  EXPECT_FALSE(entries[0]->statusOpen);
  EXPECT_FLOAT_EQ(layouts[0]->preferredHeight, 80);
  EXPECT_FLOAT_EQ(layouts[1]->preferredHeight, 160);
  // The first entry was opened by a high tap and left the content at 0, so the 80 comes from the
  // second alone: ten steps of 8.
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 80) << "the content moved up as far as the entry grew";
  // The pointer is still at 100, below the limit, so the list stays put because the entry is
  // closing and not because of where the tap was.
  entries[1]->ButtonClick();
  Steps(11);
  EXPECT_FALSE(entries[1]->statusOpen);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 80) << "closing leaves the list where it is";
}

}  // namespace
