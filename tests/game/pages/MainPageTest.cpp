/*
 * Drives the main page on a small hand-built scene through menu, start animation, play, pause,
 * countdown and the way home, and checks touch gestures, the rival's picture, the item buttons,
 * the counting score label and the colour blend. The page tests share a fixture that wires the
 * page to its panels; they call page methods directly, advance frames, then read the outcome from
 * Modules, from object active states and from the world clock. Modules, the current input, the
 * random source and the preferences are global, so they are installed before the page starts and
 * cleared after each test. The last two tests need only a world of their own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/EffectUpScore.h"
#include "game/core/Gradient.h"
#include "game/core/Modules.h"
#include "game/core/UiBody2D.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/ButtonItemBuy.h"
#include "game/pages/MessagePauseGame.h"
#include "game/pages/PageMainGame.h"

namespace {

// Holds one page with its menu, play, pause and countdown objects, started and resting in the
// menu. Tests that need a running game call Play first, because pausing and gestures depend on the
// state of the run.
class MainPageTest : public ::testing::Test {
 protected:
  // Installs the globals first, then builds the scene, then links the page's handles, and runs one
  // frame last. The order matters: that frame starts the page, which by then must find its
  // preferences, languages, screen size and panels in place.
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentInput(&input);
    // A fixed seed makes the random numbers the same for each test, whatever ran before it.
    bw::Random::Global().Seed(3);
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    // The queued size takes effect at BeginFrame, replacing the 480 x 800 the input was built
    // with. The gesture limits below are worked out for 1080 x 1920, so they would not hold
    // without these two lines.
    input.QueueScreenSize(1080, 1920);
    input.BeginFrame();
    bw::GameObject* cam = world.CreateObject("MainCamera");
    cam->SetTag("MainCamera");
    menu = world.CreateObject("UIMenu", cam);
    play = world.CreateObject("UIPlay", cam);
    pause = world.CreateObject("MesPauseGame", cam);
    pause->SetActive(false);
    pauseBox = pause->AddComponent<MessagePauseGame>();
    bw::GameObject* count = world.CreateObject("CountTimeResume", cam);
    count->SetActive(false);
    count->AddComponent<MessageTimeCount>();
    bw::GameObject* figure = world.CreateObject("Figure");
    figure->AddComponent<bw::Text>();
    figure->AddComponent<UpdateCountTime>();
    figure->SetActive(false);
    // The countdown object and the figure shown in it are separate: closing the pause box puts a
    // figure under the countdown object, which the pause test reads back as its first child.
    pauseBox->countTimeResume = bw::Handle<bw::GameObject>(count);
    pauseBox->effectCount = bw::Handle<bw::GameObject>(figure);
    page = cam->AddComponent<PageMainGame>();
    page->containUIMenu = bw::Handle<bw::GameObject>(menu);
    page->containUIPlay = bw::Handle<bw::GameObject>(play);
    page->mesPauseGame = bw::Handle<bw::GameObject>(pause);
    page->mesCountTime = bw::Handle<bw::GameObject>(count);
    Frames(1);  // Start: the page resets for a run
  }
  // Runs before the fixture's members are destroyed, so the global pointers to the input and the
  // store are cleared while both still exist.
  void TearDown() override {
    Modules::ResetToDefaults();
    bw::SetCurrentInput(nullptr);
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
  }
  // Advances n frames, beginning the input frame before each world tick so that components see the
  // input of the same frame. With the default step, 60 calls make one second of unscaled time.
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      world.Tick(dt);
    }
  }
  // Goes from the menu to a running game. 70 frames are about 1.17 s, just past the 1 s start
  // animation, and the assertion reports a start that did not finish.
  void Play() {
    page->ClickPlayGame(true);
    Frames(70);
    ASSERT_EQ(Modules::statusGame, StatusGame::play);
  }
  // Plays one touch along the path, which must hold at least one point, and returns the swipes in
  // the order they first appeared, each followed by a space. Path {o, o + (108.5, 0)} gives "right
  // ", and a path whose moves stay under the limits gives an empty string.
  std::string Drag(std::vector<bw::Vec2> path) {
    page->InputButtonDown(path.front());
    std::string seen;
    for (std::size_t i = 1; i < path.size(); ++i) {
      page->InputButtonStay(path[i]);
      // oldSwipe can keep its value over several moves, so a name already collected is not added
      // again. A second, different swipe in the same touch would still show up in the result.
      if (!page->oldSwipe.empty() && seen.find(page->oldSwipe) == std::string::npos) seen += page->oldSwipe + " ";
    }
    page->InputButtonUp();
    // 20 frames are 0.33 s against a window of 0.25 s. Successive drags start at the same point,
    // so without the wait two of them could pair up as a double tap.
    Frames(20);  // past the double-tap window
    return seen;
  }

  // Declared before the world, so the fakes are constructed earlier and destroyed later than the
  // world that is built from the program's services.
  bw::ScopedServiceFakes fakes;
  bw::World world{bw::ProgramServices()};
  bw::Input input{480, 800};
  std::unique_ptr<bw::PrefStore> store;
  PageMainGame* page = nullptr;
  MessagePauseGame* pauseBox = nullptr;
  bw::GameObject *menu = nullptr, *play = nullptr, *pause = nullptr;
};

TEST_F(MainPageTest, ATapOnPlayRunsTheStartAnimationAndThenPlay) {
  EXPECT_EQ(Modules::statusGame, StatusGame::menu);
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_FALSE(play->activeSelf());
  page->ClickPlayGame(true);
  EXPECT_EQ(Modules::statusGame, StatusGame::start);
  EXPECT_FALSE(menu->activeSelf());
  // Half a second in, the animation must still be running; the 40 frames that follow bring the
  // total to 1.17 s, past its end.
  Frames(30);
  EXPECT_EQ(Modules::statusGame, StatusGame::start) << "the start animation lasts its length (1 s without a hero)";
  Frames(40);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  EXPECT_TRUE(play->activeSelf());
}

TEST_F(MainPageTest, SwipesOnAFullHdScreenFollowTheScaledThresholds) {
  // Sensitivity 60: thresholds 50 - 2 = 48 reference pixels -> 108 px across, 115.2 px up.
  EXPECT_FLOAT_EQ(page->minSwipeDistX, 48);
  Play();
  struct Case {
    std::vector<bw::Vec2> path;
    std::string swipes;
  };
  const bw::Vec2 o{500, 900};
  // The limits come from scaling 48 by each screen axis: 48 x 1080 / 480 = 108 and 48 x 1920 / 800
  // = 115.2. The pairs just under and just over show that a move must exceed its limit: exactly
  // 108 to the right is no swipe, 108.5 is one. Sideways and vertical moves have separate limits,
  // so 109 to the left counts while 115 up does not.
  const Case cases[] = {
      {{o, o + bw::Vec2(108, 0)}, ""},
      {{o, o + bw::Vec2(108.5f, 0)}, "right "},
      {{o, o + bw::Vec2(-109, 10)}, "left "},
      {{o, o + bw::Vec2(0, 115)}, ""},
      {{o, o + bw::Vec2(0, 115.3f)}, "up "},
      {{o, o + bw::Vec2(5, -116)}, "down "},
      {{o, o + bw::Vec2(200, 200)}, "up "},  // a diagonal counts as vertical
      {{o, o + bw::Vec2(150, 0), o + bw::Vec2(150, -300)}, "right "},  // one swipe per touch
  };
  for (const Case& c : cases) EXPECT_EQ(Drag(c.path), c.swipes) << c.path.back().x << "," << c.path.back().y;
}

TEST_F(MainPageTest, TwoTapsCloseInSpaceAndTimeAreADoubleTap) {
  Play();
  struct Case {
    float apart, seconds;
    bool doubleTap;
  };
  // The limit is 10 x 1080 / 480 = 22.5 px within 0.25 s.
  for (const Case& c : {Case{20, 0.1f, true}, Case{23, 0.1f, false}, Case{20, 0.4f, false}}) {
    page->InputButtonDown({300, 300});
    page->InputButtonUp();
    // The pause between the taps is turned into whole frames: 0.1 s gives 6 frames, inside the
    // window, and 0.4 s gives 24, outside it.
    Frames(static_cast<int>(c.seconds * 60));
    page->InputButtonDown({300 + c.apart, 300});
    page->InputButtonUp();
    // The page has no direct answer to ask for, so the test reads it from oldTap, which holds
    // (-1000, -1000) after a recognised double tap. After two unrelated taps it holds something
    // else.
    EXPECT_EQ(page->oldTap == bw::Vec2(-1000, -1000), c.doubleTap) << c.apart << " " << c.seconds;
    // Half a second of rest keeps the last tap of one case from pairing with the first tap of the
    // next.
    Frames(30);
  }
}

TEST_F(MainPageTest, PauseOnlyInPlayAndTheCountdownResumesOnUnscaledTime) {
  page->ButtonPauseGameClick();
  EXPECT_FALSE(pause->activeSelf()) << "no pause in the menu";
  page->ClickPlayGame(true);
  page->ButtonPauseGameClick();
  EXPECT_FALSE(pause->activeSelf()) << "no pause during the start animation";
  Frames(70);
  page->ButtonPauseGameClick();
  ASSERT_TRUE(pause->activeSelf());
  EXPECT_EQ(world.time().timeScale, 0);
  EXPECT_EQ(Modules::statusGame, StatusGame::play) << "pausing stops the clock, not the run's state";

  Frames(5);
  // Reads the scaled clock in whole milliseconds, so the later comparison is between integers. The
  // clock must not move from here until the countdown has finished.
  const int before = static_cast<int>(world.time().time * 1000);
  pauseBox->ButtonCloseClick();
  pauseBox->ButtonCloseClick();  // a second tap adds no second countdown
  bw::GameObject* count = pauseBox->countTimeResume.get();
  ASSERT_EQ(count->childCount(), 1);
  auto* figure = count->GetChild(0)->GetComponent<UpdateCountTime>();
  EXPECT_EQ(figure->timeBegin, 3);
  // With the box hidden by hand, its being open no longer explains a refused pause; the next click
  // must be turned down because the countdown is still going.
  pause->SetActive(false);  // the close animation hides the box
  page->ButtonPauseGameClick();
  EXPECT_FALSE(pause->activeSelf()) << "no pause during the countdown (clock still stopped)";
  // The countdown is stepped by hand instead of by waiting. Starting at 3, two steps leave the
  // clock stopped and the third restarts it and hides the countdown object.
  figure->UpdateValueCount();
  figure->UpdateValueCount();
  EXPECT_EQ(world.time().timeScale, 0);
  EXPECT_EQ(static_cast<int>(world.time().time * 1000), before) << "the run stays stopped during 3-2-1";
  figure->UpdateValueCount();
  EXPECT_EQ(world.time().timeScale, 1);
  EXPECT_FALSE(count->activeSelf());

  // The state is set directly, with the clock running again, so the refusal that follows depends
  // on the state alone.
  Modules::statusGame = StatusGame::over;
  page->ButtonPauseGameClick();
  EXPECT_FALSE(pause->activeSelf()) << "no pause after the run";
}

TEST_F(MainPageTest, HomeFromThePauseBoxBanksTheRunOnceAndResets) {
  Play();
  Modules::totalScore = 500;
  Modules::scorePlayer = 500;
  Modules::coinPlayer = 12;
  page->ButtonPauseGameClick();
  // Pressed twice on purpose: the second press must not add the 12 coins again, so the total is 12
  // and not 24.
  pauseBox->ButtonHomeClick();
  pauseBox->ButtonHomeClick();
  EXPECT_EQ(Modules::totalCoin, 12);
  EXPECT_FLOAT_EQ(Modules::totalScore, 500);
  EXPECT_EQ(world.time().timeScale, 1);
  EXPECT_EQ(Modules::statusGame, StatusGame::menu);
  Modules::HandleGameOver();
  EXPECT_EQ(Modules::totalCoin, 12) << "a later game over of the same run banks nothing";
}

TEST_F(MainPageTest, TheRivalsPictureIsFetchedOnlyFromTheWebWithinLimitsAndForThisRun) {
  // Time for the web client is this variable, read through the lambda. Nothing advances it but the
  // loop in show, so delays and timeouts pass without real waiting.
  double clock = 0;
  bw::FakeWebClient web([&] { return clock; });
  bw::SetWeb(&web);
  bw::GameObject* panel = world.CreateObject("PanelHighScoreNow");
  auto* avatar = world.CreateObject("Avatar", panel)->AddComponent<bw::Image>();
  world.CreateObject("TextHighScore", panel)->AddComponent<bw::Text>();
  page->panelHighScoreNow = bw::Handle<bw::GameObject>(panel);
  Modules::panelHighScoreNow = page->panelHighScoreNow;
  bw::Texture big(256, 256, bw::PixelFormat::RGB8);
  const auto png = bw::EncodePng(big);
  web.Route("http://127.0.0.1:8080/a.png", bw::FakeWebClient::Answer::Data(png));
  // This answer takes 60 s, far longer than the 15 s that show simulates, so the request can only
  // end by timing out.
  web.Route("http://127.0.0.1:8080/slow.png", bw::FakeWebClient::Answer::Data(png).After(60));
  // Shows one rival with the given picture address and lets 15 s pass, moving the web clock, the
  // client and the world together by 1/60 s a turn. The sprite is emptied first, so a picture seen
  // afterwards must come from this request and not from an earlier one.
  auto show = [&](const std::string& url, bool resetBetween) {
    avatar->sprite = nullptr;
    Modules::fbHighScore = {500};
    Modules::fbNameEnemy = {"ann"};
    Modules::fbAvatarEnemy = {url};
    page->UpdateAvatarEnemy();
    if (resetBetween) page->ResetGame();  // the run ends before the answer comes
    for (int i = 0; i < 60 * 15; ++i) {
      clock += 1.0 / 60;
      web.Poll();
      Frames(1);
    }
  };
  for (const char* refused : {"Null", "", "ftp://127.0.0.1/a.png", "file:///etc/passwd"}) {
    show(refused, false);
    EXPECT_EQ(avatar->sprite, nullptr) << refused;
  }
  EXPECT_TRUE(web.Calls().empty()) << "no request for an address that is not on the web";

  show("http://127.0.0.1:8080/a.png", false);
  ASSERT_NE(avatar->sprite, nullptr);
  // The source is 256 x 256, larger than the limit in both directions, so the rectangle shows the
  // cut: it starts at (0, 0) and is 128 wide and high.
  EXPECT_EQ(avatar->sprite->rect, (bw::PixelRect{0, 0, 128, 128})) << "the lower-left corner, at most 128 x 128";
  ASSERT_EQ(web.Calls().size(), 1u);
  EXPECT_LE(web.Calls()[0].options.maxBytes, 1024u * 1024u);
  EXPECT_LE(web.Calls()[0].options.timeoutSeconds, Modules::maxTime);

  show("http://127.0.0.1:8080/a.png", true);
  EXPECT_EQ(avatar->sprite, nullptr) << "an answer for an earlier run is dropped";
  show("http://127.0.0.1:8080/slow.png", false);
  EXPECT_EQ(avatar->sprite, nullptr) << "the wait gives up after maxTime";
  // The request must be gone as well, not merely ignored, once the wait has ended.
  EXPECT_EQ(web.InFlight(), 0u);
  // The client is a local of this test and the shared tear-down does not touch the web pointer, so
  // it is cleared here before the client goes away.
  bw::SetWeb(nullptr);
}

TEST_F(MainPageTest, ItemButtonsStackHeadStartsBelowBoostersAndLockTheHeadStart) {
  bw::GameObject* holder = world.CreateObject("ContainButtonBuy");
  bw::GameObject* tmpl = world.CreateObject("PanelShowBuyItems");
  tmpl->AddComponent<bw::RectTransform>();
  tmpl->AddComponent<ButtonItemBuy>();
  world.CreateObject("Icon", tmpl)->AddComponent<bw::Image>();
  world.CreateObject("Number", tmpl)->AddComponent<bw::Text>();
  world.CreateObject("IconLock", tmpl)->AddComponent<bw::Image>();
  // The template itself stays hidden; the page makes the visible buttons from it under the holder.
  tmpl->SetActive(false);
  page->containButtonBuy = Modules::containButtonBuy = bw::Handle<bw::GameObject>(holder);
  page->panelShowBuyItems = bw::Handle<bw::GameObject>(tmpl);
  struct Case {
    int headStarts, boosters;
    std::vector<std::tuple<std::string, float, std::string>> buttons;  // code, y, number
  };
  // A kind with a count of zero gets no button, and the first button present sits at y = 0. With 1
  // head start and 3 boosters the booster is second, at 120; with boosters alone it takes y = 0.
  const Case cases[] = {{2, 0, {{"headStart", 0, "2"}}},
                        {0, 1, {{"scoreBooster", 0, "1"}}},
                        {1, 3, {{"headStart", 0, "1"}, {"scoreBooster", 120, "3"}}},
                        {0, 0, {}}};
  for (const Case& c : cases) {
    Modules::totalHeadStart = c.headStarts;
    Modules::totalScoreBooster = c.boosters;
    // Set to true before each rebuild, so the check for false after it proves that the rebuild
    // itself sets the lock.
    Modules::allowUseHoverbike = true;
    page->ReCreateButtonItemBuys();
    std::vector<std::tuple<std::string, float, std::string>> seen;
    for (auto& b : holder->children()) {
      // Buttons of the previous list may still be among the children while they wait to be
      // destroyed. They are skipped here, and the frame at the end of each case lets them go.
      if (b->isDestroying()) continue;
      seen.emplace_back(b->GetComponent<ButtonItemBuy>()->codeItem, b->transform().localPosition().y,
                        b->FindChild("Number")->GetComponent<bw::Text>()->text);
      EXPECT_EQ(b->GetComponent<bw::RectTransform>()->anchoredPosition.y, b->transform().localPosition().y)
          << "the interface places the button where the page put it";
      if (b->GetComponent<ButtonItemBuy>()->codeItem == "headStart") {
        EXPECT_TRUE(b->FindChild("IconLock")->GetComponent<bw::Image>()->enabled()) << "locked until the ground allows";
      }
    }
    EXPECT_EQ(seen, c.buttons) << c.headStarts << " " << c.boosters;
    EXPECT_FALSE(Modules::allowUseHoverbike);
    Frames(1);
  }
}

TEST_F(MainPageTest, TappingAnItemButtonPushesTheOtherKindOffTheScreen) {
  bw::GameObject* holder = world.CreateObject("ContainButtonBuy");
  bw::GameObject* tmpl = world.CreateObject("PanelShowBuyItems");
  tmpl->AddComponent<bw::RectTransform>();
  tmpl->AddComponent<ButtonItemBuy>();
  tmpl->AddComponent<UiBody2D>();
  tmpl->SetActive(false);
  page->containButtonBuy = Modules::containButtonBuy = bw::Handle<bw::GameObject>(holder);
  page->panelShowBuyItems = bw::Handle<bw::GameObject>(tmpl);
  Modules::totalHeadStart = 1;
  Modules::totalScoreBooster = 2;
  page->ReCreateButtonItemBuys();
  ASSERT_EQ(holder->childCount(), 2);
  // Finds a button by its item code and returns null when there is none. The y helper uses the
  // result unchecked, which the count of two asserted above allows for the two codes used here.
  auto button = [&](const char* code) -> bw::GameObject* {
    for (auto& b : holder->children())
      if (b->GetComponent<ButtonItemBuy>()->codeItem == code) return b.get();
    return nullptr;
  };
  auto y = [&](const char* code) { return button(code)->GetComponent<bw::RectTransform>()->anchoredPosition.y; };
  Frames(30);
  EXPECT_EQ(y("headStart"), 0) << "a button rests until pushed";
  EXPECT_EQ(y("scoreBooster"), 120);

  button("headStart")->GetComponent<ButtonItemBuy>()->AddForeDown();
  // Two seconds at 140 units a second take the booster from 120 to -160. The checks accept a y
  // between -200 and -160, which leaves up to 40 units for the extra fall from gravity.
  Frames(120);  // two seconds
  EXPECT_EQ(y("headStart"), 0) << "the tapped button stays";
  // (1, -7000) for one 0.02 s step on a unit mass: 140 units a second downwards, and gravity.
  EXPECT_LT(y("scoreBooster"), 120 - 2 * 140);
  EXPECT_GT(y("scoreBooster"), 120 - 2 * 140 - 40);
  // The sideways part of the push is small, so it is checked by sign only.
  EXPECT_GT(button("scoreBooster")->GetComponent<UiBody2D>()->velocity.x, 0);
}

TEST(EffectUpScoreTest, CountsInTenStepsAndNeverPastItsTarget) {
  bw::World world{bw::ProgramServices()};
  bw::GameObject* obj = world.CreateObject("Score");
  auto* label = obj->AddComponent<bw::Text>();
  label->fontSize = 20;
  auto* effect = obj->AddComponent<EffectUpScore>();
  // 1000 divides evenly into ten steps, 1001 does not, and 7 is smaller than the number of steps,
  // so rounding is tried on both sides. The same component is started again for each target
  // without being rebuilt.
  for (float target : {1000.0f, 1001.0f, 7.0f}) {
    effect->StartEffect(target);
    std::vector<long long> shown;
    // Twelve ticks are two more than the ten steps, so the label is also watched after the count
    // should have ended and must not run past the target.
    for (int i = 0; i < 12; ++i) {
      world.Tick(0.02f);
      shown.push_back(std::stoll(label->text));
      EXPECT_LE(shown.back(), static_cast<long long>(target));
    }
    if (target == 1000.0f) {
      EXPECT_EQ(std::vector<long long>(shown.begin(), shown.begin() + 3), (std::vector<long long>{100, 200, 300}));
    }
    // Once finished, the effect must have switched itself off and given the label back its size of
    // 20 and plain white colour, whatever it did to them while counting.
    EXPECT_FALSE(effect->mesEffect);
    EXPECT_EQ(label->text, std::to_string(static_cast<long long>(target)));
    EXPECT_EQ(label->fontSize, 20);
    EXPECT_EQ(label->color, (bw::Color{1, 1, 1, 1}));
  }
}

TEST(GradientTest, BlendsEndToStartAndAFlatQuadDoesNotDivideByZero) {
  bw::World world{bw::ProgramServices()};
  auto* g = world.CreateObject("G")->AddComponent<Gradient>();
  g->StartColor = {1, 1, 1, 1};
  g->EndColor = {1, 0, 0, 1};
  EXPECT_EQ(g->ColorAt(0, 0, 10), (bw::Color{1, 0, 0, 1}));
  EXPECT_EQ(g->ColorAt(10, 0, 10), (bw::Color{1, 1, 1, 1}));
  // Low and high are both 5 here, so the height is zero and there is no fraction to compute; the
  // end colour is expected.
  EXPECT_EQ(g->ColorAt(5, 5, 5), (bw::Color{1, 0, 0, 1}));
}

}  // namespace
