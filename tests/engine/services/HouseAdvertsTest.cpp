/*
 * Plays house adverts in a small world with scripted time and taps, and compares the events they
 * send. Frame() is the heartbeat: it moves the clock, pumps the adverts and then ticks the world,
 * so a step of the clock is seen by the adverts before the UI runs. Taps enter through the
 * UiSystem as a player's would, and the subscription gathers the resulting events in order for
 * Kinds() to filter by format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/desktop/HouseAdverts.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

using bw::AdEventKind;
using bw::AdFormat;

class HouseAdvertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::SetCurrentInput(&input);
    input.QueueScreenSize(800, 600);
    world.AddSystem(&inputSystem);
    // Ticks the world once after the screen size is queued and before the adverts are made; ads is
    // still null here, which is why Frame() checks it.
    Frame(0);
    bw::HouseAdvertsOptions o;
    o.loadSeconds = 1;
    o.rewardedSeconds = 10;
    o.interstitialSeconds = 3;
    // With a chance of 1 no load fails by luck; the test of failing loads makes its own adverts
    // with another value.
    o.fillChance = 1;
    ads = std::make_unique<bw::HouseAdverts>([this] { return clock; }, o);
    subscription = ads->Subscribe([this](const bw::AdEvent& e) { events.push_back({e.format, e.kind}); });
  }
  void TearDown() override {
    // The adverts go while the world, the UI and the current input are still there.
    ads.reset();
    bw::SetCurrentInput(nullptr);
  }
  // Only the clock follows the argument; the world gets a quarter-second tick each time, even from
  // Frame(0).
  void Frame(double seconds = 0.25) {
    clock += seconds;
    if (ads) ads->Pump();
    world.Tick(0.25f);
  }
  // Runs whole quarter-second frames, so 1.25 gives five and 0 gives none. A quarter is exact in
  // binary, so the sum does not drift.
  void Seconds(double s) {
    for (double t = 0; t < s; t += 0.25) Frame();
  }
  // A player's tap at a point of the screen (pixels from the lower left).
  void Tap(bw::Vec2 at) {
    // Press and release fall in separate frames, so a tap costs half a second of the clock and
    // TapClose() three quarters.
    ui.HandlePointer(0, bw::TouchPhase::Began, at);
    Frame();
    ui.HandlePointer(0, bw::TouchPhase::Ended, at);
    Frame();
  }
  // The close button sits 160 px below the middle of the screen; its events come with
  // the next pump.
  void TapClose() {
    Tap({400, 300 - 160});
    Frame();
  }
  std::vector<AdEventKind> Kinds(AdFormat f) const {
    std::vector<AdEventKind> k;
    for (const auto& [format, kind] : events)
      if (format == f) k.push_back(kind);
    return k;
  }
  void LoadRewarded() {
    ads->LoadRewarded("house-reward");
    // One frame more than the load delay of 1 s.
    Seconds(1.25);
    ASSERT_TRUE(ads->IsRewardedReady());
  }

  bw::Input input;
  bw::World world{bw::ProgramServices()};
  bw::InputSystem inputSystem{&input};
  bw::UiSystem ui{world};
  double clock = 100;
  std::unique_ptr<bw::HouseAdverts> ads;
  bw::Subscription subscription;
  std::vector<std::pair<AdFormat, AdEventKind>> events;
};

TEST_F(HouseAdvertsTest, ALoadAnswersAfterItsDelay) {
  ads->LoadRewarded("house-reward");
  // Three frames stop short of the 1 s delay; the two further on bring the total to 1.25 s.
  Seconds(0.75);
  EXPECT_FALSE(ads->IsRewardedReady());
  EXPECT_TRUE(Kinds(AdFormat::Rewarded).empty());
  Seconds(0.5);
  EXPECT_TRUE(ads->IsRewardedReady());
  EXPECT_EQ(Kinds(AdFormat::Rewarded), (std::vector<AdEventKind>{AdEventKind::Loaded}));
}

TEST_F(HouseAdvertsTest, AVideoWatchedToTheEndPaysAndOneClosedSoonerDoesNot) {
  struct Case {
    const char* name;
    double watchSeconds;
    std::vector<AdEventKind> after;  // the events after Opened, Started
  };
  // The tap itself lets time pass before the finger lifts, so the waits are kept well clear of the
  // 10 s limit: 5 becomes about 5.5, and 10.5 is past it already.
  const Case cases[] = {
      {"watched to the end", 10.5, {AdEventKind::Rewarded, AdEventKind::Closed}},
      {"closed after five seconds", 5, {AdEventKind::Skipped, AdEventKind::Closed}},
      {"closed at once", 0, {AdEventKind::Skipped, AdEventKind::Closed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    LoadRewarded();
    // Drops the Loaded event, so that the expected list can begin with Opened.
    events.clear();
    ASSERT_TRUE(ads->ShowRewarded());
    EXPECT_FALSE(ads->ShowRewarded()) << "one on screen at a time";
    ASSERT_NE(ads->Overlay(), nullptr);
    Seconds(c.watchSeconds);
    TapClose();
    std::vector<AdEventKind> expected = {AdEventKind::Opened, AdEventKind::Started};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(Kinds(AdFormat::Rewarded), expected);
    EXPECT_EQ(ads->Overlay(), nullptr) << "the overlay is gone";
  }
}

TEST_F(HouseAdvertsTest, TheCountdownShowsTheSecondsLeft) {
  LoadRewarded();
  ASSERT_TRUE(ads->ShowRewarded());
  EXPECT_EQ(ads->CountdownText()->text, "Reward in 10 s");
  // After 3.5 s there are 6.5 s left, and the text rounds up to 7. The 7 s that follow bring the
  // total to 10.5, past the end.
  Seconds(3.5);
  EXPECT_EQ(ads->CountdownText()->text, "Reward in 7 s");
  Seconds(7);
  EXPECT_EQ(ads->CountdownText()->text, "Reward earned: close to collect");
}

TEST_F(HouseAdvertsTest, AFullScreenAdvertClosesOnlyAfterItsWait) {
  ads->LoadInterstitial("house-interstitial");
  Seconds(1.25);
  ASSERT_TRUE(ads->ShowInterstitial());
  EXPECT_FALSE(ads->IsInterstitialLoaded()) << "a show uses it up";
  // The whole tap takes 0.75 s, less than the 3 s wait. After three more seconds the second tap is
  // accepted.
  TapClose();
  EXPECT_NE(ads->Overlay(), nullptr) << "too soon";
  Seconds(3);
  TapClose();
  EXPECT_EQ(ads->Overlay(), nullptr);
  // The tap that came too soon leaves no event behind.
  EXPECT_EQ(Kinds(AdFormat::Interstitial),
            (std::vector<AdEventKind>{AdEventKind::Loaded, AdEventKind::Opened, AdEventKind::Closed}));
}

TEST_F(HouseAdvertsTest, LoadsFailNowAndThenAndBadUnitsAlways) {
  bw::HouseAdvertsOptions o;
  o.loadSeconds = 0;
  o.fillChance = 0.5f;
  // A fixed seed gives the same run of successes and failures each time, so the counts below do
  // not vary between runs.
  o.seed = 3;
  ads = std::make_unique<bw::HouseAdverts>([this] { return clock; }, o);
  // The subscription made in SetUp belonged to the adverts just replaced, so the new ones need
  // their own.
  subscription = ads->Subscribe([this](const bw::AdEvent& e) { events.push_back({e.format, e.kind}); });
  int filled = 0, failed = 0;
  for (int i = 0; i < 40; ++i) {
    events.clear();
    ads->LoadInterstitial("house-interstitial");
    Frame();
    // With no load delay one frame brings the answer, and a load gives exactly one event whether
    // it filled or failed.
    ASSERT_EQ(events.size(), 1u);
    (events[0].second == AdEventKind::Loaded ? filled : failed) += 1;
    // Clears away a filled advert, so that the next round's load starts from nothing.
    ads->DestroyInterstitial();
  }
  EXPECT_GT(filled, 0);
  EXPECT_GT(failed, 0);
  events.clear();
  ads->LoadRewarded("");
  Frame();
  EXPECT_EQ(Kinds(AdFormat::Rewarded), (std::vector<AdEventKind>{AdEventKind::FailedToLoad}));
}

}  // namespace
