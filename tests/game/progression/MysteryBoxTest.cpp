// The mystery-box page: one box at a time, a prize each, the way out, and its refusal to
// start without the templates it animates.
#include <gtest/gtest.h>

#include <map>

#include "engine/animation/Animator.h"
#include "game/pages/StandIns.h"
#include "game/progression/PageOpenMysteryBox.h"
#include "tests/game/progression/ProgressionRig.h"

namespace {

// The draws sit on both sides of each threshold: 39 is still kind 0 and 40 is already kind 1. Over
// the draws 0 to 99 that gives shares of 40, 20, 15, 15 and 10 percent, the same shares the
// 400-box test below expects.
TEST(MysteryPrizes, DrawsSplitIntoTheFiveKindsAtTheirThresholds) {
  const std::pair<int, int> cases[] = {{0, 0},  {39, 0}, {40, 1}, {59, 1}, {60, 2},
                                       {74, 2}, {75, 3}, {89, 3}, {90, 4}, {99, 4}};
  for (auto [r, kind] : cases) EXPECT_EQ(MysteryPrizes::KindOfDraw(r), kind) << r;
}

// A tie goes to the even hundred: 150 is 1.5 hundreds and pays 200, 250 is 2.5 and also pays 200,
// and 350 is 3.5 and pays 400. Past the tie, 251 pays 300. A draw of 0 or 30 would round to
// nothing, so the floor lifts it to 100.
TEST(MysteryPrizes, CoinsAreAtLeastAHundredRoundedToHundredsHalfToEven) {
  const std::pair<int, int> cases[] = {{0, 100},   {30, 100},  {149, 100}, {150, 200},
                                       {250, 200}, {251, 300}, {350, 400}, {1049, 1000}};
  for (auto [drawn, paid] : cases) EXPECT_EQ(MysteryPrizes::CoinAmount(drawn), paid) << drawn;
}

// Builds the page by hand with the links a scene would give it, so each test can call CallStart
// and TapScene and then move the clock through the rig. The rig resets Modules when it is
// constructed, so a test only sets the counts it cares about.
class MysteryBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container = rig.world.CreateObject("ContainOpenBox");
    Modules::containOpenBox = bw::Handle<bw::GameObject>(container);
    // The page lives on a child of the container, so leaving the page shows up as the container
    // being switched off.
    bw::GameObject* cam = rig.world.CreateObject("MainCamera", container);
    page = cam->AddComponent<PageOpenMysteryBox>();
    bw::GameObject* templates = rig.world.CreateObject("Templates");
    // The parent is switched off so that the box, aura and prize templates below it stay inactive
    // in the scene. The prize holder hangs from the page's own object instead.
    templates->SetActive(false);
    page->mysteryBox = bw::Handle<bw::GameObject>(Animated("Box", templates));
    page->effectAura = bw::Handle<bw::GameObject>(Animated("Aura", templates));
    page->containItemBonus = bw::Handle<bw::GameObject>(Animated("ContainItemBonus", cam));
    for (int kind = 0; kind < 5; ++kind) {
      bw::GameObject* prize = rig.world.CreateObject("Prize" + std::to_string(kind), templates);
      auto* info = prize->AddComponent<ItemBonusInformation>();
      info->indexInfo = kind;
      // Kind 0 gives a coin range and the others a range of one to three pieces. No range reaches
      // zero, so every opened box must raise some counter.
      info->valueItem = kind == 0 ? bw::Vec2{100, 1000} : bw::Vec2{1, 3};
      page->listItemBonus.push_back(bw::Handle<bw::GameObject>(prize));
    }
    page->textBox = bw::Handle<bw::Text>(rig.Label("TextBox", cam));
    page->textStatus = bw::Handle<bw::Text>(rig.Label("TextStatus", cam));
    page->textTitleItem = bw::Handle<bw::Text>(rig.Label("Title", cam));
    page->textNoteItem = bw::Handle<bw::Text>(rig.Label("Note", cam));
    page->textCoin = bw::Handle<bw::Text>(rig.Label("Coin", cam));
    for (auto [name, link] : {std::pair{"ContainAchievement", &Modules::containAchievement},
                              std::pair{"ContainShopItem", &Modules::containShopItem}}) {
      bw::GameObject* next = rig.world.CreateObject(name);
      next->SetActive(false);
      pages[name] = rig.world.CreateObject("MainCamera", next)->AddComponent<StandInPage>();
      *link = bw::Handle<bw::GameObject>(next);
    }
    rig.Frames(1);
  }
  bw::GameObject* Animated(const std::string& name, bw::GameObject* parent) {
    bw::GameObject* o = rig.world.CreateObject(name, parent);
    o->AddComponent<bw::Animator>();
    return o;
  }
  // Reads the label object's own switch, not that of its parents.
  bool Shows(bw::Text* t) const { return t->gameObject().activeSelf(); }

  // Declared first, so it is destroyed last. The raw pointers below refer to objects in its world
  // and own nothing.
  progtest::Rig rig;
  bw::GameObject* container = nullptr;
  PageOpenMysteryBox* page = nullptr;
  std::map<std::string, StandInPage*> pages;
};

TEST_F(MysteryBoxTest, TwoBoxesFromARunAreOpenedOneAfterTheOtherThenTheLeaderboardOpens) {
  Modules::totalMysteryBox = 2;
  Modules::nextPageOpenBox = "ShowAchievement";
  page->CallStart();
  EXPECT_EQ(page->textBox->text, "2");
  EXPECT_EQ(page->textStatus->text, "Tap to open!");
  EXPECT_FALSE(Shows(page->textTitleItem));
  ASSERT_TRUE(page->mysteryBoxUse);
  page->TapScene();
  // 0.45 s is 27 frames and the next 0.1 s adds 6, so the two checks fall at 27 and 33 frames,
  // either side of the 30 frames that make half a second.
  rig.Seconds(0.45f);
  EXPECT_FALSE(page->openDone);
  rig.Seconds(0.1f);
  EXPECT_TRUE(page->openDone) << "the prize comes 0.5 s after the tap";
  EXPECT_FALSE(page->mysteryBoxUse) << "the opened box is gone";
  EXPECT_EQ(page->textStatus->text, "Tap to continue");
  EXPECT_TRUE(Shows(page->textTitleItem));
  EXPECT_EQ(Modules::totalMysteryBox, 1);
  page->TapScene();
  EXPECT_TRUE(page->openDone) << "taps within the first second are ignored";
  // 30 more frames bring the total to 63, about 1.05 s after the opening tap, so the same tap that
  // was just ignored is now accepted.
  rig.Seconds(0.5f);
  page->TapScene();
  EXPECT_FALSE(page->openDone);
  EXPECT_EQ(page->textBox->text, "1");
  // Leaving a prize and opening the next box take separate taps: the one before only brought the
  // page back to waiting with one box left.
  page->TapScene();
  rig.Seconds(1.1f);
  EXPECT_EQ(Modules::totalMysteryBox, 0);
  // No box is left, so this tap leaves the page, and nextPageOpenBox decides which container is
  // switched on.
  page->TapScene();
  EXPECT_FALSE(container->activeSelf());
  EXPECT_TRUE(Modules::containAchievement->activeSelf());
  EXPECT_TRUE(pages["ContainAchievement"]->opened);
}

TEST_F(MysteryBoxTest, ABoxBoughtInTheShopPaysOnceAndReturnsToTheShop) {
  // A bought box is not added to the count. The page still opens one box at zero, and the count
  // must stay at zero rather than go negative.
  Modules::totalMysteryBox = 0;
  Modules::nextPageOpenBox = "ShopItems";
  const int coins = Modules::totalCoin, keys = Modules::totalKey, skis = Modules::totalSkis;
  page->CallStart();
  page->TapScene();
  rig.Seconds(1.1f);
  EXPECT_EQ(Modules::totalMysteryBox, 0);
  // The kind of prize is left to the draw, so the gains of all five counters are summed. Head
  // starts and score boosters need no starting value because the rig's reset left them at zero.
  const int gained = (Modules::totalCoin - coins) + (Modules::totalKey - keys) + (Modules::totalSkis - skis) +
                     Modules::totalHeadStart + Modules::totalScoreBooster;
  EXPECT_GT(gained, 0);
  page->TapScene();
  EXPECT_TRUE(Modules::containShopItem->activeSelf());
  EXPECT_TRUE(pages["ContainShopItem"]->opened);
  EXPECT_FALSE(container->activeSelf());
}

TEST_F(MysteryBoxTest, PrizesFollowTheirShareAndAreSavedAtOnce) {
  // Many boxes with a seeded source: every kind comes up near its share.
  std::map<std::string, int> kinds;
  const int boxes = 400;
  for (int i = 0; i < boxes; ++i) {
    Modules::totalMysteryBox = 1;
    const int coins = Modules::totalCoin, keys = Modules::totalKey;
    const int skis = Modules::totalSkis;
    // These two counters have low limits. Without the reset they would fill up, a further prize
    // would leave them unchanged, and the kind could no longer be told from what moved.
    Modules::totalHeadStart = 0;
    Modules::totalScoreBooster = 0;
    page->CallStart();
    page->TapScene();
    rig.Seconds(1.05f);
    if (Modules::totalCoin != coins) {
      ++kinds["coin"];
      EXPECT_EQ((Modules::totalCoin - coins) % 100, 0);
      EXPECT_GE(Modules::totalCoin - coins, 100);
      EXPECT_EQ(page->textTitleItem->text, std::to_string(Modules::totalCoin - coins) + " COIN PACKAGE");
    } else if (Modules::totalKey != keys) {
      ++kinds["key"];
    } else if (Modules::totalSkis != skis) {
      ++kinds["skis"];
      EXPECT_EQ(page->textTitleItem->text, std::to_string(Modules::totalSkis - skis) + "x HOVERBOARD");
    } else if (Modules::totalHeadStart != 0) {
      ++kinds["head"];
    } else {
      ASSERT_NE(Modules::totalScoreBooster, 0);
      ++kinds["boost"];
    }
  }
  // The expected counts are 160, 80, 60, 60 and 40 of 400. The margins are wide, about four
  // standard deviations for coins, so ordinary scatter stays inside them.
  EXPECT_NEAR(kinds["coin"], boxes * 0.40, 40);
  EXPECT_NEAR(kinds["key"], boxes * 0.20, 30);
  EXPECT_NEAR(kinds["skis"], boxes * 0.15, 30);
  EXPECT_NEAR(kinds["head"], boxes * 0.15, 30);
  EXPECT_NEAR(kinds["boost"], boxes * 0.10, 25);
  const int coins = Modules::totalCoin, keys = Modules::totalKey;
  // Nothing here asks for a save, so the balances can only come back if opening the boxes stored
  // them.
  rig.Restart();
  EXPECT_EQ(Modules::totalCoin, coins);
  EXPECT_EQ(Modules::totalKey, keys);
}

TEST_F(MysteryBoxTest, ACountNearItsLimitStopsThereButTheTitleShowsTheDraw) {
  // Only head starts, three of them.
  for (auto& p : page->listItemBonus) p->GetComponent<ItemBonusInformation>()->valueItem = {3, 3};
  Modules::totalHeadStart = 9;
  // The kind cannot be chosen, so boxes are opened until a head start comes up. Stopping at the
  // first change keeps that prize's title on the label: 9 plus 3 would be 12, the count stops at
  // 10, and the title still says 3.
  for (int tries = 0; tries < 100 && Modules::totalHeadStart == 9; ++tries) {
    Modules::totalMysteryBox = 1;
    page->CallStart();
    page->TapScene();
    rig.Seconds(1.05f);
  }
  EXPECT_EQ(Modules::totalHeadStart, 10);
  EXPECT_EQ(page->textTitleItem->text, "3x HEADSTART");
}

TEST_F(MysteryBoxTest, TheBackKeyIsATapAndIsIgnoredWhileABoxOpens) {
  Modules::totalMysteryBox = 1;
  page->CallStart();
  rig.input.QueueKey(bw::Key::Escape, true);
  rig.Frames(1);
  rig.input.QueueKey(bw::Key::Escape, false);
  EXPECT_FALSE(page->allowTap);
  // The second press comes a few frames after the first, well inside the half second the box takes
  // to open.
  rig.Frames(3);
  rig.input.QueueKey(bw::Key::Escape, true);
  rig.Frames(1);
  rig.input.QueueKey(bw::Key::Escape, false);
  rig.Seconds(1.1f);
  EXPECT_TRUE(page->openDone);
  // The only box is used up, so an accepted second tap would have left the page. The active
  // container shows that the press was dropped.
  EXPECT_TRUE(container->activeSelf());
}

TEST_F(MysteryBoxTest, TemplatesWithoutTheirAnimatorsAreRefusedAndNothingIsOpened) {
  bw::GameObject* plain = rig.world.CreateObject("PlainBox");
  page->mysteryBox = bw::Handle<bw::GameObject>(plain);
  std::string why;
  EXPECT_FALSE(page->TemplatesUsable(&why));
  // The reason names the field at fault, so a broken scene link can be found from the message.
  EXPECT_NE(why.find("mysteryBox"), std::string::npos);
  Modules::totalMysteryBox = 2;
  Modules::nextPageOpenBox = "ShowAchievement";
  const int coins = Modules::totalCoin;
  page->CallStart();
  EXPECT_FALSE(page->mysteryBoxUse);
  // Two boxes are still waiting, yet the tap leads on to the next page instead of trapping the
  // player. The unchanged coins show that no prize was paid on the way.
  page->TapScene();
  rig.Seconds(1.1f);
  EXPECT_EQ(Modules::totalCoin, coins);
  EXPECT_FALSE(container->activeSelf()) << "a tap leaves a page that cannot open boxes";
  EXPECT_TRUE(Modules::containAchievement->activeSelf());
}

TEST_F(MysteryBoxTest, APrizeWithoutItsInformationIsRefused) {
  page->listItemBonus[3] = bw::Handle<bw::GameObject>(rig.world.CreateObject("Bare"));
  EXPECT_FALSE(page->TemplatesUsable());
  page->listItemBonus.pop_back();
  EXPECT_FALSE(page->TemplatesUsable());
}

}  // namespace
