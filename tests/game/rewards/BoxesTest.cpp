/*
 * Checks two message boxes by pressing their buttons and reading the game state afterwards. The
 * keys box either continues a crashed run or ends it, and the end goes to banking or to the
 * first-play bonus depending on bonusFirst. The rate box opens the store link and saves that it
 * did so. Both are opened through SendMessage by method name, so renaming CallStart would break
 * their callers without a compile error. The fixtures build on RewardsFixture, whose SetUp has to
 * run before any object is created.
 */
#include "game/pages/PageMainGame.h"
#include "game/rewards/MessageBuyKeys.h"
#include "game/rewards/MessageRate.h"
#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

// Records being started, for the pages the end of a run opens.
class PageProbe : public bw::Component {
  BW_COMPONENT(PageProbe, bw::Component)
 public:
  int started = 0;
  void CallStart() { ++started; }
  // Binding the method under its string name is what lets a caller that knows only the name start
  // this component.
  static void RegisterMethods(bw::MethodBinder<PageProbe>& m) { m.Add("CallStart", &PageProbe::CallStart); }
};
BW_REGISTER_COMPONENT(PageProbe)

class KeysBoxTest : public RewardsFixture {
 protected:
  void SetUp() override {
    RewardsFixture::SetUp();
    // The main page first: it links its (empty) fields into the game state as it wakes.
    bw::GameObject* pageObject = world.CreateObject("MainPage");
    page = pageObject->AddComponent<PageMainGame>();
    page->textNeedKeys = bw::Handle<bw::Text>(MakeText("NeedKeys", pageObject));
    page->textTotalKeySave = bw::Handle<bw::Text>(MakeText("TotalKeys", pageObject));
    Modules::containMainGame = bw::Handle<bw::GameObject>(world.CreateObject("ContainMainGame"));
    // The pages that can follow a run start switched off, each with a probe that answers
    // CallStart.
    for (auto* link : {&Modules::containHighScore, &Modules::containOpenBox, &Modules::containAchievement}) {
      bw::GameObject* p = world.CreateObject("Page");
      p->SetActive(false);
      world.CreateObject("MainCamera", p)->AddComponent<PageProbe>();
      *link = bw::Handle<bw::GameObject>(p);
    }
    bw::GameObject* bonus = world.CreateObject("BonusFirst");
    bonus->SetActive(false);
    Modules::bonusFirstBox = bw::Handle<bw::GameObject>(bonus);
    box = world.CreateObject("NotEnoughKeys")->AddComponent<MessageBuyKeys>();
    // The reset comes before the two assignments below so that it cannot undo them. With
    // bonusFirst at 1 the bonus counts as already given, so ending the run banks it directly.
    Modules::ResetGame();
    Modules::bonusFirst = 1;
    Modules::statusGame = StatusGame::over;  // crashed, waiting on the continue
  }
  bool Banked() const { return Modules::gameOverHandled; }

  PageMainGame* page = nullptr;
  MessageBuyKeys* box = nullptr;
};

TEST_F(KeysBoxTest, OpeningShowsTheKeysNeededAndTheKeysHeld) {
  // At this setting the price is 8 keys while 5 are held, so the two labels cannot be mistaken for
  // each other.
  Modules::timeSaveMe = 3;
  Modules::totalKey = 5;
  ASSERT_TRUE(box->gameObject().SendMessage("CallStart")) << "the save-me box opens it by this name";
  EXPECT_EQ(page->textNeedKeys->text, AllLanguages::playKeyNeed[0] + " 8");
  EXPECT_EQ(page->textTotalKeySave->text, "5");
}

TEST_F(KeysBoxTest, ApplyContinuesWhenTheKeysNowSufficeAndOtherwiseEndsTheRunLikeCancel) {
  struct Case {
    const char* name;
    int keys;
    int bonusFirst;
    bool apply;
    bool continued, banked, bonusShown;
  };
  // Cancel ends the run even with 4 keys in hand, so holding enough keys is not what continues it;
  // only apply does that. On a first play the bonus box appears and the run is not yet banked.
  const Case cases[] = {
      {"apply with enough keys", 4, 1, true, true, false, false},
      {"apply still short", 0, 1, true, false, true, false},
      {"cancel", 4, 1, false, false, true, false},
      {"apply short on a first play", 0, 0, true, false, false, true},
      {"cancel on a first play", 4, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case changes the run's state, so the page, the box and the linked objects are built
    // anew and the pointers moved to them.
    SetUp();
    Modules::totalKey = c.keys;
    Modules::bonusFirst = c.bonusFirst;
    box->gameObject().SetActive(true);
    // Silences earlier sounds, so the check at the end of the round hears only this click. The
    // button sound is expected when the run ends, not when it continues.
    StopSound();
    c.apply ? box->ButtonApply() : box->ButtonCancel();
    EXPECT_EQ(Modules::statusGame == StatusGame::play, c.continued);
    EXPECT_EQ(Banked(), c.banked);
    EXPECT_EQ(Modules::bonusFirstBox->activeSelf(), c.bonusShown);
    EXPECT_FALSE(box->gameObject().activeSelf()) << "the box hides itself";
    EXPECT_EQ(ButtonSoundPlayed(), !c.continued);
  }
}

class RateBoxTest : public RewardsFixture {
 protected:
  void SetUp() override {
    RewardsFixture::SetUp();
    bw::GameObject* o = world.CreateObject("RateBox");
    // Added before MessageRate, so the animator is already on the object when the box component
    // arrives.
    o->AddComponent<bw::Animator>();
    rate = o->AddComponent<MessageRate>();
    rate->textTitle = bw::Handle<bw::Text>(MakeText("Title", o));
    rate->textNote = bw::Handle<bw::Text>(MakeText("Note", o));
    rate->textButton = bw::Handle<bw::Text>(MakeText("Button", o));
  }
  MessageRate* rate = nullptr;
};

TEST_F(RateBoxTest, RatingOpensTheStoreOnceAndIsRemembered) {
  // A language other than the first shows that all three labels follow the index.
  Modules::indexLanguage = 3;
  ASSERT_TRUE(rate->gameObject().SendMessage("CallStart")) << "the main page opens it by this name";
  EXPECT_EQ(rate->textTitle->text, AllLanguages::menuRate[3]);
  EXPECT_EQ(rate->textNote->text, AllLanguages::menuNoteRate[3]);
  EXPECT_EQ(rate->textButton->text, AllLanguages::menuButtonRate[3]);

  Modules::linkStoreGame = "https://store.example.org/brindlewick";
  rate->ButtonRateClick();
  // Comparing the whole list also proves that the link was opened exactly once.
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://store.example.org/brindlewick"}));
  EXPECT_EQ(Modules::clickRate, 1);
  EXPECT_EQ(SaveLoadData::LoadData("SaveRateGame", true), "1");
  EXPECT_TRUE(ButtonSoundPlayed());
}

TEST_F(RateBoxTest, ClosingRemembersNothing) {
  rate->ButtonCloseClick();
  EXPECT_EQ(Modules::clickRate, 0);
  // The key must be absent altogether, not merely hold a zero, so closing the box writes nothing.
  EXPECT_FALSE(store->HasKey("SaveRateGame"));
  EXPECT_TRUE(app.openedUrls().empty());
  EXPECT_TRUE(ButtonSoundPlayed());
}

}  // namespace
}  // namespace rewards_test
