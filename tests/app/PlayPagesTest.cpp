// The shipped scenes, headless, played through their pages and boxes by input only: taps
// at the centre of shipped buttons found by their names, and the back key (Escape). Web
// answers are scripted; the clock is a fixed 60 Hz; the random source is seeded.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/services/desktop/HouseAdverts.h"
#include "engine/web/CurlWebClient.h"
#include "engine/web/WebPollSystem.h"
#include "server/lib/LeaderboardServer.h"
#include "server/lib/SqliteScoreStore.h"
#include "tests/support/TempDir.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/ButtonItemBuy.h"
#include "game/pages/LanguageBox.h"
#include "game/multiplayer/RunEffectViewEnemy.h"
#include "game/pages/PageHighScore.h"
#include "game/pages/PageMainGame.h"
#include "game/rewards/FreeRewardWait.h"
#include "game/rewards/RewardClock.h"
#include "game/runner/HeroController.h"
#include "tests/support/GameSceneStack.h"
#include "tests/support/UiPlay.h"

namespace {

const std::string kHost = "http://offers.test";
const std::string kMission = "7;2026-12-24;2;3;0;250";

class PlayPagesTest : public ::testing::Test, protected bwtest::GameSceneStack {
 protected:
  PlayPagesTest() : GameSceneStack(5, true) {}
  void SetUp() override {
    web.RouteIgnoringQuery(kHost + "/GetMissions.php", bw::FakeWebClient::Answer::Text(kMission + "\r\n"));
    web.RouteIgnoringQuery(kHost + "/GetChallenge.php", bw::FakeWebClient::Answer::Text("3;2026-12-24;RUN;1;2,5"));
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    SaveLoadData::SaveData("SaveGameGuide", "NO", true);
    BeforeLoading();
    ASSERT_TRUE(scenes->LoadScene("Loading"));
    Modules::linkGetMissions = kHost + "/GetMissions.php";
    Modules::linkGetChallenge = kHost + "/GetChallenge.php";
    for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) Frame();
    ASSERT_EQ(world.sceneName(), "MainGame");
    Frames(30);
    page = PageMainGame::Current();
    ASSERT_NE(page, nullptr);
    canvas = world.Find("UI");
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(AtMenu());
  }
  virtual void BeforeLoading() {}

  void Frame() {
    now += 1.0 / 60;
    world.Tick(1.0f / 60);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  bw::GameObject* At(const std::string& path) const {
    return bwtest::FindPath(canvas, path);
  }
  static bool Shown(const bw::GameObject* o) { return o && o->activeInHierarchy(); }
  bool Shown(const std::string& path) const { return Shown(At(path)); }

  void Tap(bw::GameObject* button, int framesAfter = 60) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Shown(button)) << button->name() << " is not on the screen";
    auto* rt = button->GetComponent<bw::RectTransform>();
    ASSERT_NE(rt, nullptr);
    const bw::Vec2 p = rt->ScreenRect().center();
    input.QueueTouch(0, bw::TouchAction::Down, p);
    input.QueueTouch(0, bw::TouchAction::Up, p);
    Frames(framesAfter);
  }
  void Tap(const std::string& path, int framesAfter = 60) {
    SCOPED_TRACE(path);
    Tap(At(path), framesAfter);
  }
  // The back key, down and up, then time for what it opened or closed to animate.
  void Back(int framesAfter = 60) {
    input.QueueKey(bw::Key::Escape, true);
    Frame();
    input.QueueKey(bw::Key::Escape, false);
    Frames(framesAfter);
  }

  bool AtMenu() const {
    return Modules::statusGame == StatusGame::menu && Shown(At("ContainMainGame/UIMenu")) && page->CheckNoMessageShow();
  }
  // Tap play and wait for the run to be under way.
  void Play() {
    Tap("ContainMainGame/UIMenu/ButtonPlay", 1);
    for (int i = 0; i < 600 && Modules::statusGame != StatusGame::play; ++i) Frame();
    ASSERT_EQ(Modules::statusGame, StatusGame::play);
    Frames(30);
  }

  PageMainGame* page = nullptr;
  bw::GameObject* canvas = nullptr;
};

// Where a page or box is opened from the menu, what shows it, and its ways back.
struct Place {
  const char* name;
  std::vector<std::string> open;  // taps from the menu
  const char* shown;              // the page container or box
  const char* backButton;         // a visible button that returns to the menu ("" none)
  enum Key { KeyIgnored, KeyCloses } key;
};

const std::vector<Place>& MenuPlaces() {
  static const std::vector<Place> places = {
      {"shop", {"ContainMainGame/UIMenu/ButtonShop"}, "ContainShopItem", "ContainShopItem/MainCamera/ButtonHome",
       Place::KeyCloses},
      {"heroes", {"ContainMainGame/UIMenu/ButtonHero"}, "ContainHeroConstruct",
       "ContainHeroConstruct/MainCamera/ButtonHome", Place::KeyCloses},
      {"leaderboard", {"ContainMainGame/UIMenu/ButtonRanking"}, "ContainAchievement",
       "ContainAchievement/MainCamera/ButtonHome", Place::KeyCloses},
      {"missions", {"ContainMainGame/UIMenu/ButtonMissions"}, "Boxes/MissionsBox", "Boxes/MissionsBox/ButtonClose",
       Place::KeyIgnored},
      {"challenge", {"ContainMainGame/UIMenu/ButtonChallenge"}, "Boxes/ChallengeBox", "Boxes/ChallengeBox/ButtonClose",
       Place::KeyIgnored},
      {"settings", {"ContainMainGame/UIMenu/ButtonSetting"}, "Boxes/MesSetting", "Boxes/MesSetting/ButtonClose",
       Place::KeyCloses},
      {"share", {"ContainMainGame/UIMenu/ButtonShare"}, "Boxes/ShareFBBox", "Boxes/ShareFBBox/ButtonClose",
       Place::KeyIgnored},
      {"invite", {"ContainMainGame/UIMenu/ButtonInvite"}, "Boxes/InviteFBBox", "Boxes/InviteFBBox/ButtonClose",
       Place::KeyIgnored},
      {"free hoverboard", {"ContainMainGame/UIMenu/ButtonSkis"}, "Boxes/GetSkisBox", "Boxes/GetSkisBox/ButtonClose",
       Place::KeyIgnored},
      {"free keys", {"ContainMainGame/UIMenu/ButtonKey"}, "Boxes/GetKeysBox", "Boxes/GetKeysBox/ButtonClose",
       Place::KeyIgnored},
      {"online", {"ContainMainGame/UIMenu/ButtonOnline"}, "Boxes/FindOpponentsBox",
       "Boxes/FindOpponentsBox/ButtonClose", Place::KeyIgnored},
  };
  return places;
}

// The key that pleases one page must not reach a second one in the same frame: the box
// the menu opens with it stays open, a page that goes home with it opens no settings box.
TEST_F(PlayPagesTest, TheBackKeyDoesWhatEachPageAndBoxSays) {
  Back();
  EXPECT_TRUE(Shown("Boxes/MesSetting")) << "the menu's back key opens the settings box, which stays";
  Tap("Boxes/MesSetting/ButtonLanguage");
  ASSERT_TRUE(Shown("Boxes/ListLanguageBox"));
  Back();
  EXPECT_FALSE(Shown("Boxes/ListLanguageBox"));
  EXPECT_TRUE(Shown("Boxes/MesSetting")) << "the language box takes the key for itself";
  Back();
  EXPECT_TRUE(AtMenu());

  for (const Place& p : MenuPlaces()) {
    SCOPED_TRACE(p.name);
    for (const auto& step : p.open) Tap(step);
    ASSERT_TRUE(Shown(p.shown));
    Back();
    if (p.key == Place::KeyCloses) {
      EXPECT_FALSE(Shown(p.shown));
      EXPECT_TRUE(AtMenu()) << "and nothing else opened";
    } else {
      EXPECT_TRUE(Shown(p.shown)) << "the box has no back key of its own";
      EXPECT_FALSE(Shown("Boxes/MesSetting")) << "nor does the menu take it while a box is open";
      Tap(p.backButton);
      EXPECT_TRUE(AtMenu());
    }
  }
}

TEST_F(PlayPagesTest, InPlayTheBackKeyPausesAndAgainResumesAfterTheCountdown) {
  Play();
  Back();
  ASSERT_TRUE(Shown("Boxes/MesPauseGame")) << "the pause box opens and stays";
  EXPECT_EQ(world.time().timeScale, 0);
  const float before = Modules::scorePlayer;
  Frames(120);
  EXPECT_EQ(Modules::scorePlayer, before) << "the run stands still while paused";
  Back(1);
  EXPECT_FALSE(Shown("Boxes/MesPauseGame")) << "the box goes as its countdown starts, not after play restarts";
  ASSERT_TRUE(Shown("Boxes/CountTimeResume"));
  EXPECT_EQ(world.time().timeScale, 0);
  for (const auto& problem : bwtest::CheckInterface(At("Boxes/CountTimeResume"))) ADD_FAILURE() << problem;
  for (int i = 0; i < 60 * 5 && world.time().timeScale == 0; ++i) Frame();
  EXPECT_EQ(world.time().timeScale, 1);
  EXPECT_FALSE(Shown("Boxes/CountTimeResume"));
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

// From every page and box the menu reaches, a visible button leads back to the menu.
TEST_F(PlayPagesTest, NoDeadEnds) {
  for (const Place& p : MenuPlaces()) {
    SCOPED_TRACE(p.name);
    for (const auto& step : p.open) Tap(step);
    ASSERT_TRUE(Shown(p.shown));
    ASSERT_TRUE(Shown(p.backButton));
    Tap(p.backButton);
    EXPECT_TRUE(AtMenu());
  }
  // The language box, two boxes deep, closes back onto the settings box.
  Tap("ContainMainGame/UIMenu/ButtonSetting");
  Tap("Boxes/MesSetting/ButtonLanguage");
  Tap("Boxes/ListLanguageBox/ButtonClose");
  EXPECT_TRUE(Shown("Boxes/MesSetting"));
  Tap("Boxes/MesSetting/ButtonClose");
  EXPECT_TRUE(AtMenu());
  // A run: the pause box's home button.
  Play();
  Tap("ContainMainGame/UIPlay/ButtonPause");
  ASSERT_TRUE(Shown("Boxes/MesPauseGame"));
  Tap("Boxes/MesPauseGame/Window/ButtonHome");
  EXPECT_TRUE(AtMenu());
}

// Texts of the language table that carry colour markup show it as colour, not as tags.
TEST_F(PlayPagesTest, MarkupShowsAsColourInEveryBoxThatCarriesIt) {
  struct Case {
    const char* open;
    const char* text;
  };
  const Case cases[] = {
      {"ContainMainGame/UIMenu/ButtonMissions", "Boxes/MissionsBox"},
      {"ContainMainGame/UIMenu/ButtonChallenge", "Boxes/ChallengeBox"},
      {"ContainMainGame/UIMenu/ButtonShare", "Boxes/ShareFBBox"},
      {"ContainMainGame/UIMenu/ButtonSkis", "Boxes/GetSkisBox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    Tap(c.open);
    std::vector<bw::Text*> texts;
    At(c.text)->GetComponentsInChildren<bw::Text>(texts);
    bool coloured = false;
    for (const bw::Text* t : texts) {
      EXPECT_FALSE(bwtest::UiHasMarkup(t->visibleText())) << bwtest::UiPath(&t->gameObject()) << ": " << t->visibleText();
      for (const auto& run : t->runs()) coloured = coloured || !(run.color == t->DrawColor());
    }
    EXPECT_TRUE(coloured) << "the box's note has its coloured words";
    Back(1);
    for (const char* close : {"ButtonClose"}) Tap(std::string(c.text) + "/" + close);
    EXPECT_TRUE(AtMenu());
  }
}

// The languages of other scripts (Russian, Arabic, Japanese, Korean, Chinese), where a
// Latin word the language's own table does not use is English left on the screen.
const bool kOtherScript[kLanguageCount] = {false, true, false, false, false, false, true, true, true, true, false};

// The Latin words a language's own texts use (names, "Facebook", "VS"...).
std::set<std::string> LatinWordsOf(int lang) {
  std::set<std::string> words;
  auto add = [&](const std::string& text) {
    for (const auto& w : bwtest::LatinWords(text)) words.insert(w);
  };
#define BW_ADD_TEXT(key) add(AllLanguages::key[lang]);
  BW_LANGUAGE_KEYS(BW_ADD_TEXT)
#undef BW_ADD_TEXT
#define BW_ADD_ITEMS(key) \
  for (const auto& item : AllLanguages::key) add(item[lang]);
  BW_LANGUAGE_ITEM_LISTS(BW_ADD_ITEMS)
#undef BW_ADD_ITEMS
  return words;
}

// Every page and box the menu reaches, and the menu itself, in each of the eleven
// languages, chosen through the settings' language box as a player would. In the
// languages of other scripts a Latin word their own table does not use is English left
// on the screen.
TEST_F(PlayPagesTest, EveryPageAndBoxPassesTheInterfaceChecksInEveryLanguage) {
  std::vector<std::string> problems;
  auto check = [&](const std::string& where, const std::string& path) {
    const int lang = Modules::indexLanguage;
    for (const auto& p : bwtest::CheckInterface(At(path)))
      problems.push_back("[" + std::to_string(lang) + "] " + where + ": " + p);
    if (!kOtherScript[lang]) return;
    const auto own = LatinWordsOf(lang);
    for (const bw::Text* t : bwtest::ShownTexts(At(path))) {
      // The challenge's word comes from the offer and the language's code is a code.
      const std::string& name = t->gameObject().name();
      if (name == "TextValueText" || name == "ValueLanguage") continue;
      for (const auto& w : bwtest::LatinWords(t->visibleText()))
        if (!own.count(w))
          problems.push_back("[" + std::to_string(lang) + "] " + where + ": " + bwtest::UiPath(&t->gameObject()) +
                             " \"" + t->visibleText() + "\" is not in the language's own words");
    }
  };
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    Tap("ContainMainGame/UIMenu/ButtonSetting");
    Tap("Boxes/MesSetting/ButtonLanguage");
    bw::GameObject* entry = nullptr;
    for (const auto& child : At("Boxes/ListLanguageBox/ContentList")->children())
      if (auto* b = child->GetComponent<ButtonLanguage>(); b && b->indexLang == lang) entry = child.get();
    ASSERT_NE(entry, nullptr) << lang;
    Tap(entry);
    ASSERT_EQ(Modules::indexLanguage, lang);
    check("settings", "Boxes/MesSetting");
    Tap("Boxes/MesSetting/ButtonClose");
    ASSERT_TRUE(AtMenu());
    check("menu", "ContainMainGame");
    for (const Place& p : MenuPlaces()) {
      for (const auto& step : p.open) Tap(step);
      check(p.name, p.shown);
      Tap(p.backButton);
      ASSERT_TRUE(AtMenu()) << p.name;
    }
  }
  for (const auto& p : problems) ADD_FAILURE() << p;
}

// The leaderboard page's tabs: each shows one caption, the board's own; the login
// invitation belongs to the friends board and goes with it.
TEST_F(PlayPagesTest, EachLeaderboardTabShowsOneCaptionAndTheLoginBoxOnlyWithTheFriendsBoard) {
  Tap("ContainMainGame/UIMenu/ButtonRanking");
  const std::string page = "ContainAchievement/MainCamera/";
  struct Tab {
    const char* button;
    const TextList* caption;
    bool login;
  };
  const Tab tabs[] = {{"TabCountry", &AllLanguages::topTopCountry, false},
                      {"TabWorld", &AllLanguages::topTopWorld, false},
                      {"TabMultiplayer", &AllLanguages::topTopMultiplayer, false},
                      {"TabFriend", &AllLanguages::topTopFriend, true}};
  for (const Tab& t : tabs) {
    SCOPED_TRACE(t.button);
    const auto shown = bwtest::ShownTexts(At(page + t.button));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->visibleText(), (*t.caption)[Modules::indexLanguage]);
    Tap(page + t.button);
    EXPECT_EQ(Shown(page + "AreaFriend/PanelFBLogin"), t.login);
    for (const auto& problem : bwtest::CheckInterface(At("ContainAchievement"))) ADD_FAILURE() << problem;
  }
  Tap(page + "ButtonHome");
  EXPECT_TRUE(AtMenu());
}

// The house advert over the shipped scene, upright and on its side: it fits the screen
// and its Close button takes a tap.
TEST_F(PlayPagesTest, TheHouseAdvertFitsTheScreenAndClosesInEitherOrientation) {
  double clock = 0;
  bw::HouseAdvertsOptions o;
  o.fillChance = 1;
  bw::HouseAdverts ads([&clock] { return clock; }, o);
  for (const bw::Vec2 screen : {bw::Vec2{480, 800}, bw::Vec2{1024, 600}}) {
    SCOPED_TRACE(screen.x);
    input.QueueScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    Frame();
    ads.LoadRewarded("house-rewarded");
    clock += 2;
    ads.Pump();
    ASSERT_TRUE(ads.ShowRewarded());
    Frame();
    for (const auto& problem : bwtest::CheckInterface(ads.Overlay())) ADD_FAILURE() << problem;
    const bw::UiRect close = ads.CloseButton()->gameObject().GetComponent<bw::RectTransform>()->ScreenRect();
    EXPECT_GE(close.x, 0);
    EXPECT_GE(close.y, 0);
    EXPECT_LE(close.x + close.width, screen.x);
    EXPECT_LE(close.y + close.height, screen.y);
    clock += 11;
    ads.Pump();
    Tap(&ads.CloseButton()->gameObject(), 2);
    EXPECT_EQ(ads.Overlay(), nullptr) << "Close took the tap";
  }
  input.QueueScreenSize(480, 800);
  Frame();
}

// A player with coins to spend.
class PlayPagesWithCoinsTest : public PlayPagesTest {
 protected:
  void BeforeLoading() override { SaveLoadData::SaveData("SaveCoin", "20000", true); }
  std::string Shows(const std::string& path) const { return At(path)->GetComponent<bw::Text>()->text; }
};

TEST_F(PlayPagesWithCoinsTest, AHoverboardBoughtInTheShopShowsOnBothMenuCountersAndAnUpgradeRaisesItsLevel) {
  Frames(180);  // the counters have counted the stock at start-up
  const int boards = Modules::totalSkis;
  Tap("ContainMainGame/UIMenu/ButtonShop");
  Tap("ContainShopItem/MainCamera/PanelBuyItem/Item2/ButBuy");
  EXPECT_EQ(Modules::totalSkis, boards + 1);
  EXPECT_EQ(Modules::totalCoin, 20000 - 2000);
  Tap("ContainShopItem/MainCamera/ButtonTabUpgrades");
  const int coins = Modules::totalCoin;
  Tap("ContainShopItem/MainCamera/PanelUpgrades/Upgrade0/Row/ButUpgrade");
  EXPECT_LT(Modules::totalCoin, coins) << "the upgrade was paid for";
  Tap("ContainShopItem/MainCamera/ButtonHome");
  ASSERT_TRUE(AtMenu());
  Frames(180);
  const std::string stock = std::to_string(Modules::totalSkis);
  EXPECT_EQ(Shows("ContainMainGame/UIMenu/ButtonSkis/TextSkis"), stock);
  EXPECT_EQ(Shows("ContainMainGame/UIMenu/TextTotalSkis"), stock);
  EXPECT_EQ(Shows("ContainMainGame/UIMenu/ButtonKey/TextKey"), Shows("ContainMainGame/UIMenu/TextTotalKeys"));
}

// The menu shows each total once: the hoverboard and key counters on their buttons.
TEST_F(PlayPagesWithCoinsTest, TheMenuShowsTheHoverboardAndKeyTotalsOnceEach) {
  Tap("ContainMainGame/UIMenu/ButtonShop");
  Tap("ContainShopItem/MainCamera/PanelBuyItem/Item2/ButBuy");
  Tap("ContainShopItem/MainCamera/ButtonHome");
  Frames(180);
  ASSERT_NE(Modules::totalSkis, Modules::totalKey);
  for (const int total : {Modules::totalSkis, Modules::totalKey}) {
    int shown = 0;
    for (const bw::Text* t : bwtest::ShownTexts(At("ContainMainGame/UIMenu"))) shown += t->visibleText() == std::to_string(total);
    EXPECT_EQ(shown, 1) << total;
  }
}

// The hero page: a card whose hero is not bought wears a lock, which goes when he is
// bought; on the boards' tab the board keeps the size it has beside the hero in the menu.
TEST_F(PlayPagesWithCoinsTest, LockedCardsWearALockTillBoughtAndTheBoardKeepsItsSizeBesideTheHero) {
  auto ratio = [](bw::GameObject* hero) {
    bw::GameObject* board = Modules::GetChildGameObject(hero, "Skis");
    return board ? board->transform().lossyScale().x / hero->transform().lossyScale().x : -1.0f;
  };
  const float menu = ratio(Modules::mainCharacter.get());
  ASSERT_GT(menu, 0);
  Tap("ContainMainGame/UIMenu/ButtonHero");
  const std::string page = "ContainHeroConstruct/MainCamera/";
  bw::GameObject* cards = At(page + "PanelBuyHero/ListHero/Content");
  ASSERT_GE(cards->children().size(), 2u);
  bw::GameObject* owned = cards->children()[0].get();
  bw::GameObject* other = cards->children()[1].get();
  EXPECT_FALSE(Shown(owned->FindChild("Lock")));
  ASSERT_TRUE(Shown(other->FindChild("Lock")));
  EXPECT_NE(other->FindChild("Lock")->GetComponent<bw::Image>()->sprite, nullptr) << "a picture of a lock";
  Tap(other);
  const int coins = Modules::totalCoin;
  Tap(page + "PanelBuyHero/ButtonCoinHero");
  ASSERT_LT(Modules::totalCoin, coins) << "bought";
  EXPECT_FALSE(Shown(other->FindChild("Lock")));

  Tap(page + "ButtonTabSkis");
  bw::GameObject* hero = nullptr;
  for (const auto& c : At(page + "Stage/Turntable")->children())
    if (c->GetComponent<HeroController>()) hero = c.get();
  ASSERT_NE(hero, nullptr);
  EXPECT_NEAR(ratio(hero), menu, menu * 0.01f);
  bw::GameObject* boards = At(page + "PanelBuySkis/ListSkis/Content");
  ASSERT_GE(boards->children().size(), 2u);
  EXPECT_FALSE(Shown(boards->children()[0]->FindChild("Lock")));
  EXPECT_TRUE(Shown(boards->children()[1]->FindChild("Lock")));
  Tap(page + "ButtonHome");
  EXPECT_TRUE(AtMenu());
}

// A first run: the guided run shows a real arrow, and at its last step the picture of
// the button it asks for.
class GuidedRunTest : public PlayPagesTest {
 protected:
  void BeforeLoading() override { SaveLoadData::SaveData("SaveGameGuide", "YES", true); }
  void Swipe(bw::Vec2 from, bw::Vec2 to) {
    input.QueueTouch(1, bw::TouchAction::Down, from);
    Frame();
    input.QueueTouch(1, bw::TouchAction::Move, (from + to) * 0.5f);
    Frame();
    input.QueueTouch(1, bw::TouchAction::Move, to);
    Frame();
    input.QueueTouch(1, bw::TouchAction::Up, to);
    Frames(50);
  }
};

TEST_F(GuidedRunTest, TheArrowIsAPictureAndTheLastStepShowsTheButtonsIcon) {
  Play();
  ASSERT_EQ(Modules::gameGuide, "YES");
  const auto* arrow = At("ContainMainGame/UIPlay/PanelGameGuide/ArrowGuide")->GetComponent<bw::Image>();
  EXPECT_NE(arrow->sprite, nullptr);
  const bw::Vec2 c{240, 400};
  Swipe(c, c + bw::Vec2{-150, 0});
  Swipe(c, c + bw::Vec2{150, 0});
  Swipe(c, c + bw::Vec2{0, 150});
  Frames(60);
  Swipe(c, c + bw::Vec2{0, -150});
  Frames(60);
  ASSERT_EQ(Modules::stepGuide, 4);
  for (int i = 0; i < 2; ++i) {
    input.QueueTouch(2, bw::TouchAction::Down, c);
    input.QueueTouch(2, bw::TouchAction::Up, c);
    Frames(3);
  }
  Frames(30);
  ASSERT_EQ(Modules::stepGuide, 5);
  const auto* icon = At("ContainMainGame/UIPlay/PanelGameGuide/IconItemBuy")->GetComponent<bw::Image>();
  ASSERT_TRUE(bwtest::UiShown(*icon));
  bw::GameObject* buttons = At("ContainMainGame/UIPlay/ContainButtonBuy");
  ASSERT_FALSE(buttons->children().empty());
  bw::GameObject* headStart = buttons->children().front().get();
  const auto* buttonIcon = headStart->FindChild("Icon")->GetComponent<bw::Image>();
  ASSERT_NE(icon->sprite, nullptr);
  EXPECT_EQ(icon->sprite, buttonIcon->sprite) << "the guide shows the picture of the button it asks for";
  for (const auto& problem : bwtest::CheckInterface(At("ContainMainGame/UIPlay/PanelGameGuide"))) ADD_FAILURE() << problem;
  Tap(headStart, 90);
  EXPECT_EQ(Modules::gameGuide, "NO");
}

// A run left to crash: the save-me box runs out, the new best opens the high-score page,
// whose back key acts as a tap and goes on to the leaderboard, whose back key goes home.
// A player whose best is still to be set.
class PlayPagesFirstBestTest : public PlayPagesTest {
 protected:
  void BeforeLoading() override { SaveLoadData::SaveData("SaveScore", "0", true); }
};

TEST_F(PlayPagesFirstBestTest, AfterANewBestTheHighScorePageAndTheLeaderboardLeadHomeByTheBackKey) {
  Play();
  for (int i = 0; i < 60 * 120 && !Shown("Boxes/MesSaveMe"); ++i) Frame();
  ASSERT_TRUE(Shown("Boxes/MesSaveMe")) << "the run crashed";
  Back(1);
  EXPECT_TRUE(Shown("Boxes/MesSaveMe")) << "the save-me box has no back key of its own";
  // The first game over offers the first-play bonus; its box keeps the back key too.
  for (int i = 0; i < 60 * 10 && !Shown("ContainHighScore") && !Shown("Boxes/BonusFirstBox"); ++i) Frame();
  if (Shown("Boxes/BonusFirstBox")) {
    for (const auto& problem : bwtest::CheckInterface(At("Boxes/BonusFirstBox"))) ADD_FAILURE() << problem;
    Back();
    ASSERT_TRUE(Shown("Boxes/BonusFirstBox"));
    Tap("Boxes/BonusFirstBox/Window/ButtonClose");
  }
  for (int i = 0; i < 60 * 10 && !Shown("ContainHighScore"); ++i) Frame();
  ASSERT_TRUE(Shown("ContainHighScore")) << [&] {
    std::string open;
    for (const auto& c : canvas->children())
      if (c->activeSelf()) open += " " + c->name();
    for (const auto& c : At("Boxes")->children())
      if (c->activeSelf()) open += " Boxes/" + c->name();
    return open + " status " + std::to_string(static_cast<int>(Modules::statusGame));
  }();
  for (const auto& problem : bwtest::CheckInterface(At("ContainHighScore"))) ADD_FAILURE() << problem;
  EXPECT_EQ(bwtest::ShownTexts(At("ContainHighScore")).empty(), false);
  Back();
  EXPECT_FALSE(Shown("ContainHighScore"));
  ASSERT_TRUE(Shown("ContainAchievement")) << "no mystery box was collected: the leaderboard follows";
  Back();
  EXPECT_TRUE(AtMenu());
}

// The high-score page's hero stands on the page's stage, which the page draws, so he is
// seen over the page; he runs in to his place.
TEST_F(PlayPagesFirstBestTest, TheHighScorePagesHeroRunsInOnItsStage) {
  Play();
  for (int i = 0; i < 60 * 120 && !Shown("ContainHighScore"); ++i) {
    if (Shown("Boxes/BonusFirstBox")) Tap("Boxes/BonusFirstBox/Window/ButtonClose");
    Frame();
  }
  ASSERT_TRUE(Shown("ContainHighScore"));
  auto* page = At("ContainHighScore/MainCamera")->GetComponent<PageHighScore>();
  bw::GameObject* hero = page->myHero.get();
  ASSERT_NE(hero, nullptr);
  // The nearest element above him that draws a picture is the page's own stage.
  const bw::Image* stage = nullptr;
  for (bw::GameObject* o = hero->parent(); o && !stage; o = o->parent())
    if (auto* im = o->GetComponent<bw::Image>(); im && bwtest::UiShown(*im)) stage = im;
  ASSERT_NE(stage, nullptr) << "drawn by the cameras, behind the page";
  EXPECT_EQ(bwtest::UiPath(&stage->gameObject()), "/UI/ContainHighScore/MainCamera/Stage");
  Frames(120);
  EXPECT_EQ(hero->transform().localPosition(), page->pointShowHero) << "he ran in to his place";
  Back();
  EXPECT_FALSE(Shown("ContainHighScore"));
}

// The boxes and pages of a run's end, in each language: the save-me box, the first-play
// bonus box, the high-score page when the run set a best, and the leaderboard after.
TEST_F(PlayPagesFirstBestTest, TheBoxesOfARunsEndPassTheInterfaceChecksInEveryLanguage) {
  std::vector<std::string> problems;
  auto check = [&](const std::string& path) {
    for (const auto& p : bwtest::CheckInterface(At(path)))
      problems.push_back("[" + std::to_string(Modules::indexLanguage) + "] " + p);
  };
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SCOPED_TRACE(lang);
    Modules::indexLanguage = lang;
    page->ChangeAllLanguage();
    Play();
    for (int i = 0; i < 60 * 120 && !Shown("Boxes/MesSaveMe"); ++i) Frame();
    ASSERT_TRUE(Shown("Boxes/MesSaveMe"));
    Frames(20);
    check("Boxes/MesSaveMe");
    for (int i = 0; i < 60 * 10 && !Shown("ContainHighScore") && !Shown("ContainAchievement"); ++i) {
      if (Shown("Boxes/BonusFirstBox")) {
        Frames(30);
        check("Boxes/BonusFirstBox");
        Tap("Boxes/BonusFirstBox/Window/ButtonClose");
      }
      Frame();
    }
    if (Shown("ContainHighScore")) {
      Frames(60);
      check("ContainHighScore");
      Back();
    }
    ASSERT_TRUE(Shown("ContainAchievement"));
    check("ContainAchievement");
    Back();
    ASSERT_TRUE(AtMenu());
  }
  for (const auto& p : problems) ADD_FAILURE() << p;
}

// A player on a third start who never rated: the menu offers the rating box, whose note
// carries colour markup; it passes the checks in every language and closes back to the menu.
class PlayPagesThirdStartTest : public PlayPagesTest {
 protected:
  void BeforeLoading() override { store->SetInt("SaveTotalUseGame", 5); }
};

TEST_F(PlayPagesThirdStartTest, TheRatingBoxShowsItsMarkupAsColourAndClosesToTheMenu) {
  for (int i = 0; i < 120 && !Shown("Boxes/RateBox"); ++i) Frame();
  ASSERT_TRUE(Shown("Boxes/RateBox"));
  Back();
  ASSERT_TRUE(Shown("Boxes/RateBox")) << "the rating box has no back key of its own";
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SCOPED_TRACE(lang);
    Modules::indexLanguage = lang;
    At("Boxes/RateBox")->SendMessage("CallStart");
    Frames(2);
    for (const auto& problem : bwtest::CheckInterface(At("Boxes/RateBox"))) ADD_FAILURE() << problem;
  }
  bool coloured = false;
  for (const bw::Text* t : bwtest::ShownTexts(At("Boxes/RateBox")))
    for (const auto& run : t->runs()) coloured = coloured || !(run.color == t->DrawColor());
  EXPECT_TRUE(coloured);
  Tap("Boxes/RateBox/ButtonClose");
  EXPECT_TRUE(AtMenu());
}

// A mystery box bought in the shop opens on its own page; a tap (or the back key) opens
// it, the next one leaves for the shop again.
TEST_F(PlayPagesWithCoinsTest, AMysteryBoxBoughtInTheShopOpensAndLeadsBackToTheShop) {
  Tap("ContainMainGame/UIMenu/ButtonShop");
  const int coins = Modules::totalCoin;
  Tap("ContainShopItem/MainCamera/PanelBuyItem/Item3/ButBuy");
  EXPECT_EQ(Modules::totalCoin, coins - 3000);
  ASSERT_TRUE(Shown("ContainOpenBox"));
  EXPECT_FALSE(Shown("ContainShopItem"));
  for (const auto& problem : bwtest::CheckInterface(At("ContainOpenBox"))) ADD_FAILURE() << problem;
  const int keys = Modules::totalKey, boards = Modules::totalSkis;
  Back(120);  // opens the box and pays its prize
  EXPECT_TRUE(Shown("ContainOpenBox"));
  EXPECT_TRUE(Modules::totalCoin > coins - 3000 || Modules::totalKey > keys || Modules::totalSkis > boards ||
              Modules::totalHeadStart > 3 || Modules::totalScoreBooster > 0)
      << "a prize was paid";
  for (const auto& problem : bwtest::CheckInterface(At("ContainOpenBox"))) ADD_FAILURE() << problem;
  Tap("ContainOpenBox/MainCamera/TapArea");
  EXPECT_FALSE(Shown("ContainOpenBox"));
  EXPECT_TRUE(Shown("ContainShopItem")) << "the box returns to the shop it was bought in";
  Tap("ContainShopItem/MainCamera/ButtonHome");
  EXPECT_TRUE(AtMenu());
}

// The boxes of a run, in each language: the pause box and its countdown.
TEST_F(PlayPagesTest, ThePauseBoxPassesTheInterfaceChecksInEveryLanguage) {
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SCOPED_TRACE(lang);
    Modules::indexLanguage = lang;
    page->ChangeAllLanguage();
    Play();
    Tap("ContainMainGame/UIPlay/ButtonPause");
    ASSERT_TRUE(Shown("Boxes/MesPauseGame"));
    for (const auto& problem : bwtest::CheckInterface(At("Boxes/MesPauseGame"))) ADD_FAILURE() << problem;
    Tap("Boxes/MesPauseGame/Window/ButtonResume", 1);
    for (const auto& problem : bwtest::CheckInterface(At("Boxes/CountTimeResume"))) ADD_FAILURE() << problem;
    for (int i = 0; i < 60 * 5 && world.time().timeScale == 0; ++i) Frame();
    Tap("ContainMainGame/UIPlay/ButtonPause");
    Tap("Boxes/MesPauseGame/Window/ButtonHome");
    ASSERT_TRUE(AtMenu());
  }
}

// A saved head start waits for its tap: the run starts on foot with the stock untouched,
// the button wears its lock until the ground allows a ride and sheds it then, and a tap
// starts the ride, spends one and puts the hoverbike's own panel on the screen.
TEST_F(PlayPagesTest, ASavedHeadStartWaitsForItsTapAndItsPanelShowsTheHoverbike) {
  const int stock = Modules::totalHeadStart;
  ASSERT_GT(stock, 0);
  Play();
  bw::GameObject* buttons = At("ContainMainGame/UIPlay/ContainButtonBuy");
  bw::GameObject* headStart = nullptr;
  for (const auto& b : buttons->children())
    if (auto* item = b->GetComponent<ButtonItemBuy>(); item && item->codeItem == "headStart") headStart = b.get();
  ASSERT_NE(headStart, nullptr);
  bw::GameObject* lock = headStart->FindChild("IconLock");
  auto* lockFace = lock->GetComponent<bw::Image>();
  for (int i = 0; i < 60 * 3 && !Modules::allowUseHoverbike; ++i) {
    EXPECT_TRUE(lockFace->enabled() && lock->FindChild("Chain")->activeInHierarchy()) << "locked, and it shows";
    EXPECT_NE(lockFace->sprite, nullptr);
    Frame();
  }
  ASSERT_TRUE(Modules::allowUseHoverbike);
  EXPECT_FALSE(lockFace->enabled());
  EXPECT_FALSE(lock->FindChild("Chain")->activeInHierarchy());
  EXPECT_FALSE(Modules::useCable) << "no ride before the tap";
  EXPECT_EQ(Modules::totalHeadStart, stock);
  // The score booster's button has no lock of its own.
  for (const auto& b : buttons->children())
    if (auto* item = b->GetComponent<ButtonItemBuy>(); item && item->codeItem == "scoreBooster") {
      EXPECT_FALSE(b->FindChild("IconLock")->GetComponent<bw::Image>()->enabled());
    }

  Tap(headStart, 5);
  EXPECT_TRUE(Modules::useCable);
  EXPECT_EQ(Modules::totalHeadStart, stock - 1);
  bw::GameObject* panels = At("ContainMainGame/UIPlay/ContainMesItems");
  ASSERT_EQ(panels->children().size(), 1u);
  bw::GameObject* panel = panels->children().front().get();
  // The hoverbike's picture, as the shop shows it on its hoverbike upgrade.
  const auto* shopIcon = At("ContainShopItem/MainCamera/PanelUpgrades/Upgrade4")->GetComponent<bw::Image>();
  EXPECT_EQ(panel->FindChild("Icon")->GetComponent<bw::Image>()->sprite, shopIcon->icon);
  for (const char* part : {"Icon", "RunTime"}) {
    const bw::UiRect r = panel->FindChild(part)->GetComponent<bw::RectTransform>()->ScreenRect();
    EXPECT_GE(r.x, 0) << part;
    EXPECT_LE(r.x + r.width, 480) << part;
  }
}

// The free reward boxes' video button is greyed out, and deaf, until the wait is over.
TEST_F(PlayPagesTest, AFreeRewardBoxsVideoButtonIsGreyedOutUntilTheWaitIsOver) {
  rewards::UtcSeconds now = rewards::UtcNow();
  rewards::SetUtcNowProvider([&now] { return now; });
  struct RealClockAfter {
    ~RealClockAfter() { rewards::SetUtcNowProvider({}); }
  } realClockAfter;
  struct Case {
    const char* button;
    const char* box;
    const char* stamp;
  } cases[] = {{"ContainMainGame/UIMenu/ButtonKey", "Boxes/GetKeysBox", "GetKey"},
               {"ContainMainGame/UIMenu/ButtonSkis", "Boxes/GetSkisBox", "GetSkis"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    SaveFreeRewardStamp(c.stamp, now);  // the wait begins, as after a video asked for
    Tap(c.button);
    ASSERT_TRUE(Shown(c.box));
    auto* video = At(std::string(c.box) + "/ButtonViewAds")->GetComponent<bw::Button>();
    ASSERT_NE(video, nullptr);
    Frames(90);
    EXPECT_FALSE(video->IsInteractable()) << "the wait has just begun";
    now += std::chrono::seconds(60);
    Frames(90);
    EXPECT_TRUE(video->IsInteractable()) << "the wait is over";
    Tap(std::string(c.box) + "/ButtonClose");
    Frames(30);
  }
}

// A player without keys, whose crash leads to the not-enough-keys box.
class PlayPagesNoKeysTest : public PlayPagesTest {
 protected:
  void BeforeLoading() override { SaveLoadData::SaveData("SaveKey", "0", true); }
  // Everything wrong with what `path` shows in the current language, tagged with it.
  void Check(const std::string& where, const std::string& path) {
    const int lang = Modules::indexLanguage;
    const std::string tag = "[" + std::to_string(lang) + "] " + where + ": ";
    for (const auto& p : bwtest::CheckInterface(At(path))) problems.push_back(tag + p);
    if (!kOtherScript[lang]) return;
    const auto own = LatinWordsOf(lang);
    for (const bw::Text* t : bwtest::ShownTexts(At(path))) {
      // What a player typed into a field is his own.
      if (const bw::GameObject* up = t->gameObject().parent(); up && up->GetComponent<bw::InputField>()) continue;
      for (const auto& w : bwtest::LatinWords(t->visibleText()))
        if (!own.count(w))
          problems.push_back(tag + bwtest::UiPath(&t->gameObject()) + " \"" + t->visibleText() +
                             "\" is not in the language's own words");
    }
  }
  void SetLanguage(int lang) {
    Modules::indexLanguage = lang;
    page->ChangeAllLanguage();
  }
  // Shown as its opener shows a box: on, prepared, then opened by its animation.
  void Open(const std::string& path, const char* prepare) {
    At(path)->SetActive(true);
    At(path)->SendMessage(prepare);
    RunLinks::Trigger(At(path), "TriOpen");
    Frames(30);
  }
  std::vector<std::string> problems;
};

// The online boxes (the lobby with its two tabs, the room box, the race's result) and
// the not-enough-keys box of a crash, in each of the eleven languages. The lobby and the
// room box have no opener in the menu; they are shown as the scene's controls show them.
TEST_F(PlayPagesNoKeysTest, TheOnlineBoxesAndTheKeysBoxPassTheInterfaceChecksInEveryLanguage) {
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SCOPED_TRACE(lang);
    SetLanguage(lang);
    Open("Boxes/NetworkBox", "CallStart");
    Check("lobby", "Boxes/NetworkBox");
    Tap("Boxes/NetworkBox/ButtonRanking", 30);
    Check("lobby ranking", "Boxes/NetworkBox");
    Tap("Boxes/NetworkBox/ButtonNetwork", 30);
    Tap("Boxes/NetworkBox/ButtonClose");
    EXPECT_FALSE(Shown("Boxes/NetworkBox"));

    Open("Boxes/RoomBox", "CallStart");
    Check("room", "Boxes/RoomBox");
    Tap("Boxes/RoomBox/ButtonClose");
    EXPECT_FALSE(Shown("Boxes/RoomBox")) << "the room box closes";

    for (const bool win : {true, false}) {
      At("ContainMainGame/UIPlay/PanelViewEnemy")->GetComponent<RunEffectViewEnemy>()->mesWin = win;
      Open("Boxes/ResultOnlineBox", "ShowMessageBox");
      Check(win ? "won race" : "lost race", "Boxes/ResultOnlineBox");
      const std::string said = At("Boxes/ResultOnlineBox/TextResult")->GetComponent<bw::Text>()->text;
      EXPECT_EQ(said.rfind(win ? AllLanguages::playYouWin[lang] : AllLanguages::playYouLose[lang], 0), 0u) << said;
      Tap("Boxes/ResultOnlineBox/ButtonOkay", 120);
      ASSERT_TRUE(AtMenu());
    }
  }
  SetLanguage(0);
  Play();
  // A key picked up on the way pays the first continue; the next crash costs two.
  for (int crash = 0; crash < 4 && !Shown("Boxes/MesNotEnoughKey"); ++crash) {
    for (int i = 0; i < 60 * 120 && !Shown("Boxes/MesSaveMe"); ++i) Frame();
    ASSERT_TRUE(Shown("Boxes/MesSaveMe")) << "the run crashed";
    Frames(20);
    Tap("Boxes/MesSaveMe/Window/ButtonSaveMe");
  }
  ASSERT_TRUE(Shown("Boxes/MesNotEnoughKey")) << "too few keys: the keys box takes over";
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SetLanguage(lang);
    At("Boxes/MesNotEnoughKey")->SendMessage("StartShowMessage");
    Frames(2);
    Check("keys", "Boxes/MesNotEnoughKey");
    EXPECT_EQ(At("Boxes/MesNotEnoughKey/ButtonApply/Label")->GetComponent<bw::Text>()->text, AllLanguages::menuApply[lang]);
    EXPECT_EQ(At("Boxes/MesNotEnoughKey/ButtonCancel/Label")->GetComponent<bw::Text>()->text,
              AllLanguages::menuCancel[lang]);
  }
  SetLanguage(0);
  Tap("Boxes/MesNotEnoughKey/ButtonCancel");
  EXPECT_FALSE(Shown("Boxes/MesNotEnoughKey"));
  for (const auto& p : problems) ADD_FAILURE() << p;
}

// The leaderboard page against our own leaderboard server on loopback: the player's best
// is posted, and the country, world and race boards arrive and show their rows, each tab
// with its own board and nothing drawn over it.
class LeaderboardLiveTest : public ::testing::Test, protected bwtest::GameSceneStack {
 protected:
  LeaderboardLiveTest() : GameSceneStack(5, false) {
    bw::SetWeb(&curl);
    world.AddSystem(&curlPoll);
    store = std::make_unique<bws::SqliteScoreStore>((dir.path() / "scores.db").string());
    bws::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;  // any free one: the game's own default may be taken
    options.threads = 1;
    options.workers = 1;
    options.operatorToken = "test-operator-token";
    options.unixClock = [] { return std::int64_t{1'700'000'000}; };
    server = std::make_unique<bws::LeaderboardServer>(*store, options);
    port = server->Bind();
    thread = std::thread([this] { server->Run(); });
    while (!server->IsRunning()) std::this_thread::yield();
  }
  ~LeaderboardLiveTest() override {
    bw::SetWeb(nullptr);
    server->Stop();
    thread.join();
  }
  void SetUp() override {
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    SaveLoadData::SaveData("SaveGameGuide", "NO", true);
    SaveLoadData::SaveData("SaveScore", "4321", true);
    ASSERT_TRUE(scenes->LoadScene("Loading"));
    const std::string host = "http://127.0.0.1:" + std::to_string(port);
    Modules::linkPost = host + "/PostScoreKx.php";
    Modules::linkGet = host + "/GetScoreKx.php";
    Modules::linkGetCountry = host + "/GetScoreCountryKx.php";
    Modules::linkGetDataMultiplayer = host + "/GetDataMultiplayerKx.php";
    Modules::linkGetMissions = host + "/GetMissions.php";
    Modules::linkGetChallenge = host + "/GetChallenge.php";
    for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) Frame();
    ASSERT_EQ(world.sceneName(), "MainGame");
    canvas = world.Find("UI");
    ASSERT_NE(canvas, nullptr);
  }
  // A frame, then up to 20 ms waiting on the sockets (real time: the server is real).
  void Frame() {
    world.Tick(1.0f / 60);
    curl.Wait(20);
  }
  bw::GameObject* At(const std::string& path) const {
    return bwtest::FindPath(canvas, path);
  }
  void Tap(const std::string& path) {
    bw::GameObject* b = At(path);
    ASSERT_NE(b, nullptr) << path;
    const bw::Vec2 p = b->GetComponent<bw::RectTransform>()->ScreenRect().center();
    input.QueueTouch(0, bw::TouchAction::Down, p);
    input.QueueTouch(0, bw::TouchAction::Up, p);
    for (int i = 0; i < 30; ++i) Frame();
  }
  // The rows of the board shown in an area ("Content" children of its board).
  int Rows(const std::string& area) const {
    for (const auto& board : At(area)->children()) {
      if (!board->activeSelf()) continue;
      if (bw::GameObject* content = board->FindChild("Content")) return static_cast<int>(content->children().size());
    }
    return 0;
  }

  bwtest::TempDir dir;
  std::unique_ptr<bws::SqliteScoreStore> store;
  std::unique_ptr<bws::LeaderboardServer> server;
  std::thread thread;
  int port = 0;
  bw::CurlWebClient curl;
  bw::WebPollSystem curlPoll{&curl};
  bw::GameObject* canvas = nullptr;
};

TEST_F(LeaderboardLiveTest, EveryTabShowsItsBoardFromTheServer) {
  Tap("ContainMainGame/UIMenu/ButtonRanking");
  const std::string page = "ContainAchievement/MainCamera/";
  for (int i = 0; i < 500 && (Rows(page + "AreaCountry") == 0 || Rows(page + "AreaMultiplayer") == 0); ++i) Frame();
  struct Tab {
    const char* button;
    const char* area;
  };
  for (const Tab& t : {Tab{"TabCountry", "AreaCountry"}, Tab{"TabMultiplayer", "AreaMultiplayer"},
                       Tab{"TabWorld", "AreaWorld"}, Tab{"TabFriend", "AreaFriend"}}) {
    SCOPED_TRACE(t.button);
    Tap(page + t.button);
    ASSERT_TRUE(At(page + t.area)->activeInHierarchy());
    if (std::string(t.area) == "AreaCountry" || std::string(t.area) == "AreaWorld") {
      EXPECT_GE(Rows(page + t.area), 1) << "the posted best is on the board";
      bool mine = false;
      for (const bw::Text* text : bwtest::ShownTexts(At(page + t.area))) mine = mine || text->visibleText() == "4321";
      EXPECT_TRUE(mine) << "the player's best is among the rows";
    } else if (std::string(t.area) == "AreaMultiplayer") {
      // No race run yet: the race board has no row and its area says it is loading.
      EXPECT_TRUE(Rows(page + t.area) >= 1 || At(page + t.area)->FindChild("LoadingMultiplayer")->activeSelf());
    }
    for (const auto& problem : bwtest::CheckInterface(At("ContainAchievement"))) ADD_FAILURE() << problem;
  }
  Tap(page + "ButtonHome");
  EXPECT_TRUE(At("ContainMainGame")->activeInHierarchy());
}

// A world board longer than its area: the rows are clipped to the area, above the player's
// own row and the bottom buttons, a drag brings the last ones up, and the texts of the light
// list lines read on them.
TEST_F(LeaderboardLiveTest, ALongBoardScrollsInsideItsAreaAndEveryRowReads) {
  for (int i = 1; i <= 14; ++i)
    store->Post({"device-" + std::to_string(i), "Player " + std::to_string(i), "Null", "VN", 1000 + 100 * i, 0, 0, 0});
  Tap("ContainMainGame/UIMenu/ButtonRanking");
  const std::string page = "ContainAchievement/MainCamera/";
  Tap(page + "TabWorld");
  for (int i = 0; i < 500 && Rows(page + "AreaWorld") < 15; ++i) Frame();
  ASSERT_GE(Rows(page + "AreaWorld"), 15);
  bw::GameObject* board = nullptr;
  for (const auto& b : At(page + "AreaWorld")->children())
    if (b->activeSelf() && b->FindChild("Content")) board = b.get();
  ASSERT_NE(board, nullptr);
  const bw::UiRect view = board->GetComponent<bw::RectTransform>()->ScreenRect();
  const bw::UiRect mine = At(page + "MyEntry")->GetComponent<bw::RectTransform>()->ScreenRect();
  EXPECT_GE(view.y, mine.y + mine.height) << "the list ends above the player's own row (y grows upwards)";

  // Rows shown are those inside the view; the rest are clipped, not drawn over the page.
  auto lastRowTop = [&] {
    const auto& rows = board->FindChild("Content")->children();
    return rows.back()->GetComponent<bw::RectTransform>()->ScreenRect();
  };
  EXPECT_LT(lastRowTop().y + lastRowTop().height, view.y) << "the last row starts below the view";
  for (const auto& problem : bwtest::CheckInterface(At("ContainAchievement"))) ADD_FAILURE() << problem;

  // A drag up the list brings its end into view.
  const bw::Vec2 from = view.center();
  input.QueueTouch(0, bw::TouchAction::Down, from);
  for (int step = 1; step <= 20; ++step) {
    input.QueueTouch(0, bw::TouchAction::Move, from + bw::Vec2(0, 60.0f * static_cast<float>(step)));
    Frame();
  }
  input.QueueTouch(0, bw::TouchAction::Up, from + bw::Vec2(0, 1200));
  for (int i = 0; i < 60; ++i) Frame();
  const bw::UiRect last = lastRowTop();
  EXPECT_GE(last.y, view.y - 1) << "the last row has come into view";
  EXPECT_LE(last.y + last.height, view.y + view.height + 1);

  // Every row's texts stand out from the row's own colour.
  auto luminance = [](const bw::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  for (const auto& row : board->FindChild("Content")->children()) {
    const bw::Color back = row->GetComponent<bw::Image>()->color;
    for (const char* part : {"Name", "Score", "Index"}) {
      const bw::Color ink = row->FindChild(part)->GetComponent<bw::Text>()->color;
      EXPECT_GT(std::fabs(luminance(ink) - luminance(back)), 0.4f) << row->FindChild("Name")->GetComponent<bw::Text>()->text << " " << part;
    }
  }
}

}  // namespace
