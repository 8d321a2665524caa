/*
 * Drives the advert controller against a scripted advert service and checks its states, the calls
 * it makes and what it reports to whoever asked for a video. A test makes a request, scripts the
 * answer to the load, pumps the service so that the events reach the controller, and for a video
 * then scripts the watching and pumps again. That order matters: an answer has no effect on the
 * controller until it is pumped, and a video can be watched only once it has loaded and been
 * shown. The call log tells apart a new load, a reused one and a request that was ignored.
 */
#include <algorithm>
#include <functional>

#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

using bw::AdFormat;
using bw::AdLoadAnswer;
using bw::AdWatchAnswer;

class AdvertsTest : public RewardsFixture {
 protected:
  void SetUp() override {
    RewardsFixture::SetUp();
    ads = MakeAdsController();
  }
  // Pumps three times by default, so that a test need not know how many rounds one answer takes to
  // work through.
  void Pump(int n = 3) {
    for (int i = 0; i < n; ++i) fakes.adverts.Pump();
  }
  // The returned function keeps a reference to the vector, so the vector must outlive any
  // completion the controller may still call.
  std::function<void(bool)> Recorder(std::vector<bool>& into) {
    return [&into](bool watched) { into.push_back(watched); };
  }
  // Compares the whole logged text, arguments included, and counts from the last ClearCalls.
  int Count(const std::string& call) {
    int n = 0;
    for (const auto& c : fakes.adverts.Calls())
      if (c == call) ++n;
    return n;
  }
  ADSController* ads = nullptr;
};

TEST_F(AdvertsTest, RewardedSequencesPayOnlyAWatchedVideoAndOnlyOnce) {
  using bw::FakeAdverts;
  auto pump = [](FakeAdverts& f) {
    for (int i = 0; i < 3; ++i) f.Pump();
  };
  auto rewardedEvent = [](FakeAdverts& f) {
    // Queues a bare reward event that no scripted viewing produced, for the duplicate and stray
    // cases.
    f.QueueEvent({AdFormat::Rewarded, bw::AdEventKind::Rewarded, "house-reward", {}, {}});
  };
  struct Case {
    const char* name;
    std::function<void(FakeAdverts&)> script;  // after the request
    // What the completion hears, in order. A watched video gives false and then true, while a
    // skipped or failed one gives false alone, so a false is not final and only true may pay.
    std::vector<bool> heard;
  };
  const std::vector<Case> cases = {
      {"watched to the end",
       [&](FakeAdverts& f) {
         f.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
         pump(f);
         f.AnswerWatch(AdWatchAnswer::Watched("coins", 1));
         pump(f);
       },
       {false, true}},
      {"skipped",
       [&](FakeAdverts& f) {
         f.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
         pump(f);
         f.AnswerWatch(AdWatchAnswer::Skipped());
         pump(f);
       },
       {false}},
      {"failed to load",
       [&](FakeAdverts& f) {
         f.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::NoFill());
         pump(f);
       },
       {false}},
      {"the reward event comes again, and after the close",
       [&](FakeAdverts& f) {
         f.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
         pump(f);
         f.AnswerWatch(AdWatchAnswer::Watched("coins", 1));
         // One extra reward arrives together with the viewing's own and another after that viewing
         // has been worked through. There must still be a single true, or the player would be paid
         // more than once.
         rewardedEvent(f);
         pump(f);
         rewardedEvent(f);
         pump(f);
       },
       {false, true}},
      {"a reward for a video nobody showed", [&](FakeAdverts& f) {
         // The load is still unanswered at this point, so no video has been shown and the
         // completion must stay silent, without even a false.
         rewardedEvent(f);
         pump(f);
       }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own service, so calls and events from one cannot leak into the next. It
    // is made current before the controller is created, so that the controller works with this
    // service from the start.
    FakeAdverts fresh;
    bw::SetCurrentAdverts(&fresh);
    ADSController* controller = MakeAdsController();
    std::vector<bool> heard;
    controller->RequestRewardBasedVideo(true, Recorder(heard));
    c.script(fresh);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(std::count(fresh.Calls().begin(), fresh.Calls().end(), "LoadRewarded(house-reward)"), 1);
    // The service and the vector end with this round, so the controller that uses them has to go
    // first. The tick completes the destruction, and only then does the shared fake become current
    // again.
    world.Destroy(&controller->gameObject());
    world.Tick(kFrame);
    bw::SetCurrentAdverts(&fakes.adverts);
  }
}

TEST_F(AdvertsTest, TwoRequestsLoadOnceAndOnlyTheSecondCompletionHears) {
  std::vector<bool> first, second;
  ads->RequestRewardBasedVideo(true, Recorder(first));
  EXPECT_EQ(ads->rewardState, AdsState::Loading);
  ads->RequestRewardBasedVideo(true, Recorder(second));
  EXPECT_EQ(Count("LoadRewarded(house-reward)"), 1) << "a request while loading starts no second load";
  fakes.adverts.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  Pump();
  fakes.adverts.AnswerWatch(AdWatchAnswer::Watched("coins", 1));
  Pump();
  // The second request replaces the first one's completion, which then hears nothing at all, not
  // even the false.
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, (std::vector<bool>{false, true}));
}

TEST_F(AdvertsTest, AVideoLoadedAheadShowsOnTheNextRequestAndAnErrorLoadsAgain) {
  std::vector<bool> heard;
  ads->RequestRewardBasedVideo(false, Recorder(heard));
  fakes.adverts.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  Pump();
  EXPECT_EQ(ads->rewardState, AdsState::Loaded);
  EXPECT_FALSE(fakes.adverts.IsVideoPlaying()) << "not shown without auto-show";
  // The video is already loaded, so it plays within this call, with no pump between. The state
  // returns to None as it is shown, which means one load serves one showing.
  ads->RequestRewardBasedVideo(true, Recorder(heard));
  EXPECT_TRUE(fakes.adverts.IsVideoPlaying());
  EXPECT_EQ(ads->rewardState, AdsState::None);
  fakes.adverts.AnswerWatch(AdWatchAnswer::Watched("coins", 1));
  Pump();
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));

  // After a failure the next request loads anew.
  heard.clear();
  ads->RequestRewardBasedVideo(true, Recorder(heard));
  fakes.adverts.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::NoFill());
  Pump();
  EXPECT_EQ(ads->rewardState, AdsState::Error);
  ads->RequestRewardBasedVideo(true, Recorder(heard));
  // The three loads are the one made ahead, the one that failed and this one. The request that
  // showed the loaded video started none.
  EXPECT_EQ(Count("LoadRewarded(house-reward)"), 3);
  EXPECT_TRUE(Logged("Reward Based Video: Load lỗi"));
  EXPECT_TRUE(Logged("Reward Based Video: Đã xem hoàn thành = Xử lý trả thưởng"));
}

TEST_F(AdvertsTest, FullScreenAdvertLoadsOnceReleasesTheOldOneAndShowsWhenAsked) {
  // The second request finds the first still loading and is ignored, so only one load is logged.
  ads->RequestInterstitial(false);
  ads->RequestInterstitial(false);
  EXPECT_EQ(Count("LoadInterstitial(house-interstitial)"), 1);
  EXPECT_EQ(ads->interstitialState, AdsState::Loading);
  fakes.adverts.AnswerLoad(AdFormat::Interstitial, AdLoadAnswer::NoFill());
  Pump();
  EXPECT_EQ(ads->interstitialState, AdsState::Error);

  // A request after an error releases the failed advert before the new load.
  fakes.adverts.ClearCalls();
  ads->RequestInterstitial(true);
  EXPECT_EQ(fakes.adverts.Calls(),
            (std::vector<std::string>{"DestroyInterstitial()", "LoadInterstitial(house-interstitial)"}));
  fakes.adverts.AnswerLoad(AdFormat::Interstitial, AdLoadAnswer::Fill());
  Pump();
  EXPECT_EQ(Count("ShowInterstitial()"), 1) << "auto-show once loaded";
  EXPECT_EQ(ads->interstitialState, AdsState::None);
  // The auto-show wish is used up by the showing; if it stayed set, a later preload would appear
  // unasked.
  EXPECT_FALSE(ads->interstitialAutoShow);

  // Nothing loaded: showing does nothing.
  ads->ShowInterstitial();
  EXPECT_EQ(Count("ShowInterstitial()"), 1);
}

TEST_F(AdvertsTest, PacingShowsAPreloadedAdvertEveryFewGameOvers) {
  Modules::timeShowInterstitial = 3;
  ads->RequestInterstitial(false);  // the main page's preload
  fakes.adverts.AnswerLoad(AdFormat::Interstitial, AdLoadAnswer::Fill());
  Pump();
  std::vector<int> shownAfter;
  // With the pace at 3, runs 1 and 2 show nothing and run 3 shows the advert. The count then
  // starts over, so the next one comes at run 6.
  for (int run = 1; run <= 6; ++run) {
    const int before = Count("ShowInterstitial()");
    Modules::CheckShowAds();
    if (Count("ShowInterstitial()") > before) shownAfter.push_back(run);
    Pump();
    // The main page preloads again at its next start.
    ads->RequestInterstitial(false);
    // A load is waiting only after a run that showed the advert; in the other runs the loaded one
    // is kept and the request does nothing. That gives the first preload and one load each after
    // runs 3 and 6, three in all.
    if (fakes.adverts.IsLoadWaiting(AdFormat::Interstitial))
      fakes.adverts.AnswerLoad(AdFormat::Interstitial, AdLoadAnswer::Fill());
    Pump();
  }
  EXPECT_EQ(shownAfter, (std::vector<int>{3, 6}));
  EXPECT_EQ(Count("LoadInterstitial(house-interstitial)"), 3) << "the preload, then once after each show";
}

TEST_F(AdvertsTest, BannerAndNativeViewFollowTheirEvents) {
  ads->RequestBanner();
  // The empty argument leaves size and place to the defaults, which the log below shows as 320x150
  // at the top.
  ads->RequestNativeExpressAdView({});
  EXPECT_EQ(ads->nativeState, AdsState::Loading);
  fakes.adverts.AnswerLoad(AdFormat::Banner, AdLoadAnswer::Fill());
  fakes.adverts.AnswerLoad(AdFormat::Native, AdLoadAnswer::Fill());
  Pump();
  EXPECT_EQ(ads->nativeState, AdsState::Loaded);
  EXPECT_TRUE(fakes.adverts.IsBannerLoaded());
  EXPECT_EQ(fakes.adverts.Calls()[0], "LoadBanner(house-banner, top)");
  EXPECT_EQ(fakes.adverts.Calls()[1], "LoadNative(house-native, 320x150, top)");
  EXPECT_TRUE(Logged("Banner: Đã load xong"));
  ads->HideBanner();
  EXPECT_FALSE(fakes.adverts.IsBannerVisible());
  // Opening the native view uses it up: its state goes from Loaded back to None.
  fakes.adverts.QueueEvent({AdFormat::Native, bw::AdEventKind::Opened, "house-native", {}, {}});
  Pump();
  EXPECT_EQ(ads->nativeState, AdsState::None);
}

TEST_F(AdvertsTest, TheInstanceIsTheLiveController) {
  EXPECT_EQ(ADSController::Instance, ads);
  world.Destroy(&ads->gameObject());
  // The tick lets the destruction finish. Instance must then be null, so that later callers do not
  // reach a controller that is gone.
  world.Tick(kFrame);
  EXPECT_EQ(ADSController::Instance, nullptr);
}

}  // namespace
}  // namespace rewards_test
