// The hero and hoverboard page on the shipped hero and board prefabs: what it shows, what
// a purchase costs and saves, and the turning thumbnails.
#include <gtest/gtest.h>

#include <memory>

#include "engine/content/ContentLibrary.h"
#include "engine/ui/RectTransform.h"
#include "game/progression/PageConstructHero.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerDisplay.h"
#include "tests/game/progression/ProgressionRig.h"

namespace {

// The page is linked by hand, but heroes and boards are the shipped prefabs. The prices 12000 and
// 8000 and the name Stella used below therefore come from the data, and changing them there means
// changing these tests.
class HeroPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library = std::make_unique<bw::ContentLibrary>(rig.world, BW_TEST_SOURCE_DIR "/data");
    for (const char* name : {"runner/Hero001", "runner/Hero002"}) {
      bw::GameObject* t = library->Prefab(name);
      // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
      // template in the catalogue.
      ASSERT_NE(t, nullptr) << library->errors().ToString();
      Modules::listHeroUse.push_back(bw::Handle<bw::GameObject>(t));
    }
    for (const char* name : {"runner/Hoverboard001", "runner/Hoverboard002", "runner/Hoverboard003"}) {
      bw::GameObject* t = library->Prefab(name);
      ASSERT_NE(t, nullptr) << library->errors().ToString();
      Modules::listSkisUse.push_back(bw::Handle<bw::GameObject>(t));
    }
    container = rig.world.CreateObject("ContainHeroConstruct");
    Modules::containHeroConstruct = bw::Handle<bw::GameObject>(container);
    bw::GameObject* cam = rig.world.CreateObject("MainCamera", container);
    page = cam->AddComponent<PageConstructHero>();
    page->textCoin = bw::Handle<bw::Text>(rig.Label("Coin", cam));
    page->textValueHero = bw::Handle<bw::Text>(rig.Label("ValueHero", cam));
    page->textValueSkis = bw::Handle<bw::Text>(rig.Label("ValueSkis", cam));
    page->textNoteHero = bw::Handle<bw::Text>(rig.Label("NoteHero", cam));
    page->panelBuyHero = bw::Handle<bw::GameObject>(rig.world.CreateObject("PanelHero", cam));
    page->panelBuySkis = bw::Handle<bw::GameObject>(rig.world.CreateObject("PanelSkis", cam));
    // The loop goes over pointers to the page's own fields, so the assignment at its end fills the
    // page and not a copy.
    for (auto* content : {&page->contentHero, &page->contentSkis}) {
      bw::GameObject* c = rig.world.CreateObject("Content", cam);
      // An unusual starting position, so a test can tell a list that was scrolled from one that
      // was left alone.
      c->AddComponent<bw::RectTransform>()->anchoredPosition = {5, 7};
      *content = bw::Handle<bw::GameObject>(c);
    }
    // The entry templates lie under an inactive parent, so they are not shown themselves; the page
    // puts its entries under the content objects.
    bw::GameObject* templates = rig.world.CreateObject("Templates", cam);
    templates->SetActive(false);
    for (auto* tmpl : {&page->itemTempHero, &page->itemTempSkis}) {
      bw::GameObject* entry = rig.world.CreateObject("Entry", templates);
      entry->AddComponent<bw::Image>();
      entry->AddComponent<ChangeImageClick>()->colorFontButton = {1, 1, 0, 1};
      // The badge is the first child of an entry, so the thumbnail the page adds becomes the
      // second. The board test relies on this when it asks for child 1.
      rig.Picture("Badge", entry);
      *tmpl = bw::Handle<bw::GameObject>(entry);
    }
    // One x position for each catalogue entry, in the same order.
    page->valueScrollHero = {-10, -200};
    page->valueScrollSkis = {0, -150, -300};
    rig.Frames(1);
  }
  void Open() {
    page->CallStart();
    rig.Frames(10);  // one entry a physics step
  }
  ChangeImageClick* Entry(const bw::Handle<bw::GameObject>& content, int i) {
    return content->GetChild(i)->GetComponent<ChangeImageClick>();
  }

  progtest::Rig rig;
  std::unique_ptr<bw::ContentLibrary> library;
  bw::GameObject* container = nullptr;
  PageConstructHero* page = nullptr;
};

// Hero 002 is at index 1, so the list moves to x = -200, the second scroll value, and keeps its y
// of 7. The entry, the large view and the label must all agree on the same hero.
TEST_F(HeroPageTest, OpeningShowsTheCurrentHeroSelectedWithItsEntryOpenAndInView) {
  Modules::listHeroUnlock = {"001", "002"};
  Modules::codeHeroUse = "002";
  Open();
  EXPECT_EQ(page->textValueHero->text, "SELECTED");
  ASSERT_TRUE(page->heroChooseShow);
  EXPECT_EQ(page->heroChooseShow->GetComponent<HeroController>()->idHero, "002");
  ASSERT_EQ(page->contentHero->childCount(), 2);
  EXPECT_FALSE(Entry(page->contentHero, 0)->isOpen());
  EXPECT_TRUE(Entry(page->contentHero, 1)->isOpen());
  EXPECT_EQ(Entry(page->contentHero, 1)->codeObject, "002");
  EXPECT_EQ(page->contentHero->GetComponent<bw::RectTransform>()->anchoredPosition, bw::Vec2(-200, 7));
  EXPECT_EQ(page->textNoteHero->text.rfind("Name: Stella", 0), 0u);
}

// Index 1 has no value in a list of one, so the position stays at the (5, 7) from SetUp instead of
// reading past the end.
TEST_F(HeroPageTest, AScrollListShorterThanTheCatalogueLeavesTheListWhereItIs) {
  Modules::listHeroUnlock = {"001", "002"};
  Modules::codeHeroUse = "002";
  page->valueScrollHero = {-10};
  Open();
  EXPECT_EQ(page->contentHero->GetComponent<bw::RectTransform>()->anchoredPosition, bw::Vec2(5, 7));
}

// 11999 is one coin short and is refused. The coins are then raised while the error still shows,
// so the tap after 0.5 s is ignored for the error's sake and not for lack of money. After 1.1 s
// the price is back, and 12000 buys the hero and leaves 0.
TEST_F(HeroPageTest, AHeroIsBoughtWithExactlyEnoughCoinsAndStaysBoughtAfterARestart) {
  Open();
  page->ButtonHeroClick("002");
  EXPECT_EQ(page->textValueHero->text, "12000");
  Modules::totalCoin = 11999;
  page->ButtonCoinHeroClick();
  EXPECT_EQ(page->textValueHero->text, "NOT ENOUGH");
  EXPECT_EQ(page->textValueHero->color, page->colorError);
  Modules::totalCoin = 12000;
  rig.Seconds(0.5f);
  page->ButtonCoinHeroClick();
  EXPECT_EQ(Modules::totalCoin, 12000) << "a tap while the error shows is ignored";
  rig.Seconds(0.6f);
  EXPECT_EQ(page->textValueHero->text, "12000");
  EXPECT_NE(page->textValueHero->color, page->colorError);
  page->ButtonCoinHeroClick();
  EXPECT_EQ(Modules::totalCoin, 0);
  EXPECT_EQ(page->textCoin->text, "0");
  EXPECT_EQ(page->textValueHero->text, "SELECTED");
  EXPECT_EQ(Modules::codeHeroUse, "002");
  EXPECT_EQ(Modules::statusGame, StatusGame::over) << "the main page is rebuilt on the way back";
  // What is read after the restart has to come from the save, so this shows that coins, choice and
  // unlocked list were all written.
  rig.Restart();
  EXPECT_EQ(Modules::totalCoin, 0);
  EXPECT_EQ(Modules::codeHeroUse, "002");
  EXPECT_EQ(Modules::listHeroUnlock, (StringList{"001", "002"}));
}

TEST_F(HeroPageTest, ThePriceComesFromTheCatalogueNotFromTheLabel) {
  Open();
  page->ButtonHeroClick("002");
  Modules::totalCoin = 500;
  // With 500 coins the hero costing 12000 must stay out of reach, whatever the label says: a text
  // meaning owned, a zero, a negative number or a word in another language.
  for (const char* shown : {"SELECTED", "0", "-5000", "ENTSPERRT"}) {
    page->textValueHero->text = shown;
    page->ButtonCoinHeroClick();
    // Longer than the error is shown. With a shorter wait the next tap would be ignored, and the
    // remaining labels would not be tested at all.
    rig.Seconds(1.1f);
    EXPECT_EQ(Modules::totalCoin, 500) << shown;
    EXPECT_EQ(Modules::codeHeroUse, "001") << shown;
  }
  // A catalogue price that is not a price cannot be paid either way.
  auto* tmpl = Modules::listHeroUse[1]->GetComponent<HeroController>();
  // Taking away -3000 would raise 500 to 3500. The purchase must be refused instead, with neither
  // the coins nor the unlocked list changed.
  tmpl->costHero = -3000;
  page->ButtonCoinHeroClick();
  EXPECT_EQ(Modules::totalCoin, 500);
  EXPECT_EQ(Modules::listHeroUnlock, (StringList{"001"}));
}

TEST_F(HeroPageTest, AnOwnedHeroIsChosenForFreeAndChoosingAlwaysMarksTheMainPage) {
  Modules::listHeroUnlock = {"001", "002"};
  Open();
  page->ButtonHeroClick("002");
  EXPECT_EQ(page->textValueHero->text, "UNLOCKED");
  // Zero coins show that choosing an owned hero costs nothing.
  Modules::totalCoin = 0;
  page->ButtonCoinHeroClick();
  EXPECT_EQ(Modules::codeHeroUse, "002");
  EXPECT_EQ(page->textValueHero->text, "SELECTED");
  // The status is put back so that the second tap, on a hero already selected, has to set it again
  // by itself.
  Modules::statusGame = StatusGame::menu;
  page->ButtonCoinHeroClick();
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
}

// A code without a template must not stop the page: the board tab still lists its three entries,
// and a tap on the price keeps the hero in use at 001.
TEST_F(HeroPageTest, ACodeWithoutATemplateLeavesTheLargeViewEmpty) {
  Open();
  page->ButtonHeroClick("999");
  EXPECT_FALSE(page->heroChooseShow);
  page->ButtonBuySkisClick(true);  // the board tab has no hero to stand on it
  rig.Frames(5);
  EXPECT_EQ(page->contentSkis->childCount(), 3);
  page->ButtonCoinHeroClick();
  EXPECT_EQ(Modules::codeHeroUse, "001");
}

// The board tab shows the hero last looked at, even one not bought. The open entry's thumbnail
// turns, and opening another entry must stop it.
TEST_F(HeroPageTest, TheBoardTabPutsTheHeroOnTheBoardAndTurnsTheOpenThumbnail) {
  Open();
  page->ButtonHeroClick("002");  // looked at, not bought
  page->ButtonBuySkisClick(true);
  rig.Frames(10);
  ASSERT_TRUE(page->heroChooseShow);
  auto* shown = page->heroChooseShow->GetComponent<HeroController>();
  EXPECT_EQ(shown->idHero, "002");
  // The shown hero refers to the catalogue's board template itself, so the pointers can be
  // compared.
  EXPECT_EQ(shown->mySkis.get(), Modules::listSkisUse[0].get());
  EXPECT_EQ(page->textValueSkis->text, "SELECTED");
  ASSERT_EQ(page->contentSkis->childCount(), 3);
  bw::GameObject* thumb = page->contentSkis->GetChild(0)->GetChild(1);
  auto* turn = thumb->GetComponent<RotateZModels>();
  ASSERT_NE(turn, nullptr);
  EXPECT_TRUE(turn->startStatus);
  const bw::Vec3 rest = turn->originAngle;
  const float z0 = thumb->transform().localEulerAngles().z;
  rig.Seconds(0.5f);
  // Half a second at 100 degrees a second gives 50; the tolerance of 2.5 degrees is 0.025 s of
  // turning.
  EXPECT_NEAR(thumb->transform().localEulerAngles().z - z0, 50, 2.5f) << "100 degrees a second";
  // Tapping the third entry stops the first, back at its rest angles.
  Entry(page->contentSkis, 2)->ButtonClick("ButtonSkisClick");
  EXPECT_FALSE(turn->startStatus);
  EXPECT_EQ(thumb->transform().localEulerAngles(), rest);
  EXPECT_TRUE(Entry(page->contentSkis, 2)->isOpen());
  EXPECT_EQ(page->codeSkisChoose, "003");
  EXPECT_EQ(page->textValueSkis->text, "8000");
  Modules::totalCoin = 8000;
  page->ButtonCoinSkisClick();
  EXPECT_EQ(Modules::totalCoin, 0);
  EXPECT_EQ(Modules::codeSkisUse, "003");
  rig.Restart();
  // Only the board that was paid for joins the list; 002 stays locked.
  EXPECT_EQ(Modules::listSkisUnlock, (StringList{"001", "003"}));
  EXPECT_EQ(Modules::codeSkisUse, "003");
}

}  // namespace
