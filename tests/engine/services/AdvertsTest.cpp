/*
 * Exercises the fake advert service through its whole cycle of loading, showing and closing, for
 * rewarded videos, interstitials, banners and native adverts. Calls only start work: the events
 * come out when Pump runs, and the fixture's subscription records them in order. A test gives the
 * service's answer either in advance with the Script calls or later with the Answer calls. Between
 * pumps the tests check what has changed already at the call and what waits for the event.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/services/fakes/FakeAdverts.h"

namespace bw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AdvertsTest : public ::testing::Test {
 protected:
  AdvertsTest() {
    // Adds one entry to both lists for each event, so the same index in `readyWhenHeard` tells
    // whether a rewarded video was ready when that event was heard.
    sub_ = ads.Subscribe([this](const AdEvent& e) {
      events.push_back(e);
      // What the game would read from inside its handler.
      readyWhenHeard.push_back(ads.IsRewardedReady());
    });
  }
  // Leaves out the other formats but keeps the order of arrival.
  std::vector<AdEventKind> Kinds(AdFormat format) const {
    std::vector<AdEventKind> out;
    for (const auto& e : events) {
      if (e.format == format) out.push_back(e.kind);
    }
    return out;
  }

  FakeAdverts ads;
  std::vector<AdEvent> events;
  std::vector<bool> readyWhenHeard;

 private:
  // Declared last so that it is destroyed first, while `ads` and the lists its handler writes to
  // still exist.
  Subscription sub_;
};

TEST_F(AdvertsTest, RewardedVideoLoadsOnlyWhenPumped) {
  ads.ScriptLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  ads.LoadRewarded("unit-r");
  // The answer is scripted already, yet neither event nor readiness may show before the pump.
  EXPECT_THAT(events, IsEmpty());
  EXPECT_FALSE(ads.IsRewardedReady());

  ads.Pump();
  EXPECT_THAT(Kinds(AdFormat::Rewarded), ElementsAre(AdEventKind::Loaded));
  EXPECT_EQ(events[0].unitId, "unit-r");
  EXPECT_THAT(readyWhenHeard, ElementsAre(true));  // state and event change together
}

TEST_F(AdvertsTest, WatchedVideoRewardsOnceThenCloses) {
  ads.ScriptLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  // With the player's answer known in advance, one pump carries the show from opening to closing.
  ads.ScriptWatch(AdWatchAnswer::Watched("coins", 2));
  ads.LoadRewarded("unit-r");
  ads.Pump();
  ASSERT_TRUE(ads.ShowRewarded());
  EXPECT_FALSE(ads.IsRewardedReady());  // a show consumes the video
  EXPECT_FALSE(ads.ShowRewarded());
  ads.Pump();
  EXPECT_THAT(Kinds(AdFormat::Rewarded), ElementsAre(AdEventKind::Loaded, AdEventKind::Opened, AdEventKind::Started,
                                                     AdEventKind::Rewarded, AdEventKind::Closed));
  // Index 3 is the Rewarded event, after Loaded, Opened and Started.
  EXPECT_EQ(events[3].reward, (AdReward{"coins", 2}));
  EXPECT_FALSE(ads.IsVideoPlaying());
}

TEST_F(AdvertsTest, SkippedVideoGivesNoReward) {
  ads.ScriptLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  ads.LoadRewarded("unit-r");
  ads.Pump();
  ads.ShowRewarded();
  // No watch answer was scripted, so the show starts and then stays open.
  ads.Pump();
  EXPECT_TRUE(ads.IsVideoPlaying());  // waits for the player
  ASSERT_TRUE(ads.AnswerWatch(AdWatchAnswer::Skipped()));
  // A show takes one answer; the second is refused even before the first has been pumped.
  EXPECT_FALSE(ads.AnswerWatch(AdWatchAnswer::Skipped()));
  ads.Pump();
  EXPECT_THAT(Kinds(AdFormat::Rewarded), ElementsAre(AdEventKind::Loaded, AdEventKind::Opened, AdEventKind::Started,
                                                     AdEventKind::Skipped, AdEventKind::Closed));
}

TEST_F(AdvertsTest, LoadWaitsForTheTestsAnswerAndLoadsAreNotDoubled) {
  // There is no load to answer yet.
  EXPECT_FALSE(ads.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill()));
  ads.LoadRewarded("unit-r");
  ads.LoadRewarded("unit-r");  // ignored while one is loading
  EXPECT_TRUE(ads.IsLoadWaiting(AdFormat::Rewarded));
  // Pumping without an answer delivers nothing and leaves the load waiting.
  ads.Pump();
  EXPECT_THAT(events, IsEmpty());

  ASSERT_TRUE(ads.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::NoFill("no fill")));
  // The load stops waiting as soon as it is answered, although its event is still to come.
  EXPECT_FALSE(ads.IsLoadWaiting(AdFormat::Rewarded));
  ads.Pump();
  EXPECT_THAT(Kinds(AdFormat::Rewarded), ElementsAre(AdEventKind::FailedToLoad));
  EXPECT_EQ(events[0].error, "no fill");
  EXPECT_FALSE(ads.IsRewardedReady());

  // After a failure a new load goes out.
  ads.LoadRewarded("unit-r");
  EXPECT_TRUE(ads.IsLoadWaiting(AdFormat::Rewarded));
}

TEST_F(AdvertsTest, InterstitialShowsOnlyWhenLoadedAndOnlyOnce) {
  // A refused show leaves no event behind for the next pump.
  EXPECT_FALSE(ads.ShowInterstitial());
  ads.Pump();
  EXPECT_THAT(events, IsEmpty());

  ads.ScriptLoad(AdFormat::Interstitial, AdLoadAnswer::Fill());
  ads.LoadInterstitial("unit-i");
  ads.Pump();
  EXPECT_TRUE(ads.IsInterstitialLoaded());
  EXPECT_TRUE(ads.ShowInterstitial());
  // The advert is used up by the call itself, before the pump reports it as opened.
  EXPECT_FALSE(ads.IsInterstitialLoaded());
  EXPECT_FALSE(ads.ShowInterstitial());
  ads.Pump();
  EXPECT_THAT(Kinds(AdFormat::Interstitial),
              ElementsAre(AdEventKind::Loaded, AdEventKind::Opened, AdEventKind::Closed));
}

TEST_F(AdvertsTest, DestroyedAdvertDropsAnAnswerOnItsWay) {
  ads.ScriptLoad(AdFormat::Interstitial, AdLoadAnswer::Fill());
  ads.LoadInterstitial("unit-i");
  // Comes between the scripted answer and the pump that would deliver it, so that answer must be
  // dropped.
  ads.DestroyInterstitial();
  ads.Pump();
  EXPECT_THAT(events, IsEmpty());
  EXPECT_FALSE(ads.IsInterstitialLoaded());
}

TEST_F(AdvertsTest, ReloadedBannerHearsOnlyTheNewLoad) {
  // Nothing is scripted yet, so this load waits; the next one replaces it and takes the scripted
  // answer.
  ads.LoadBanner("old", AdPosition::Top);
  ads.ScriptLoad(AdFormat::Banner, AdLoadAnswer::Fill());
  ads.LoadBanner("new", AdPosition::Bottom);
  EXPECT_FALSE(ads.AnswerLoad(AdFormat::Banner, AdLoadAnswer::Fill()));  // the old one is gone
  ads.Pump();
  // Stops the test here if the count is wrong, as the next line reads the first event.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].unitId, "new");
  // A loaded banner shows without a call to ShowBanner.
  EXPECT_TRUE(ads.IsBannerVisible());
  EXPECT_EQ(ads.BannerPosition(), AdPosition::Bottom);

  // Hiding keeps the banner loaded, so it can be shown again without a new load.
  ads.HideBanner();
  EXPECT_FALSE(ads.IsBannerVisible());
  EXPECT_TRUE(ads.IsBannerLoaded());
  ads.ShowBanner();
  EXPECT_TRUE(ads.IsBannerVisible());
  ads.DestroyBanner();
  EXPECT_FALSE(ads.IsBannerVisible());
}

TEST_F(AdvertsTest, UnfitRequestsFailThroughTheEvent) {
  // The load is stored as a function because each format's call takes different arguments.
  struct Case {
    const char* name;
    std::function<void()> load;
    AdFormat format;
  };
  // One request for each limit: no unit id, an id one byte over the maximum, and a width of 0.
  const std::vector<Case> cases = {
      {"empty unit", [&] { ads.LoadRewarded(""); }, AdFormat::Rewarded},
      {"overlong unit", [&] { ads.LoadInterstitial(std::string(kMaxAdUnitIdBytes + 1, 'u')); }, AdFormat::Interstitial},
      {"native of no size", [&] { ads.LoadNative("n", 0, 150, AdPosition::Top); }, AdFormat::Native},
  };
  for (const auto& c : cases) {
    // Drops the events of the case before, so each case is judged on its own.
    events.clear();
    ads.ScriptLoad(c.format, AdLoadAnswer::Fill());  // would fill, but the request never leaves
    c.load();
    EXPECT_THAT(events, IsEmpty()) << c.name;
    ads.Pump();
    EXPECT_THAT(Kinds(c.format), ElementsAre(AdEventKind::FailedToLoad)) << c.name;
  }
  EXPECT_FALSE(ads.IsRewardedReady());
  EXPECT_FALSE(ads.IsInterstitialLoaded());
  EXPECT_FALSE(ads.IsNativeLoaded());
}

TEST_F(AdvertsTest, CallsAreRecordedInOrder) {
  ads.LoadNative("n-1", 320, 150, AdPosition::Top);
  ads.HideNative();
  ads.LoadRewarded("r-1");
  // Nothing has been pumped, so no video is ready; the call is recorded all the same.
  ads.ShowRewarded();
  ads.SetBannerPosition(AdPosition::Bottom);
  EXPECT_THAT(ads.Calls(), ElementsAre("LoadNative(n-1, 320x150, top)", "HideNative()", "LoadRewarded(r-1)",
                                       "ShowRewarded()", "SetBannerPosition(bottom)"));
}

TEST_F(AdvertsTest, PlayerEventsArriveWithThePump) {
  // Puts in an event that no load or show leads to, and it waits for the pump like the others.
  ads.QueueEvent({AdFormat::Banner, AdEventKind::LeftApplication, "b", {}, {}});
  EXPECT_THAT(events, IsEmpty());
  ads.Pump();
  EXPECT_THAT(Kinds(AdFormat::Banner), ElementsAre(AdEventKind::LeftApplication));
}

}  // namespace
}  // namespace bw
