#include <algorithm>
#include <string>

#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

int CallsStartingWith(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(name, 0) == 0; }));
}

// The main page's preload and the game-over pacing go through the advert controller: one
// load at a time with the scene's unit, shown once loaded, loaded again afterwards.
TEST_F(RewardsFixture, InterstitialsGoThroughTheAdvertController) {
  RunLinks::ShowInterstitialPreload();
  EXPECT_TRUE(fakes.adverts.Calls().empty()) << "a scene without the controller asks for no advert";

  ADSController* ads = MakeAdsController();
  RunLinks::ShowInterstitialPreload();
  RunLinks::ShowInterstitialPreload();
  EXPECT_EQ(CallsStartingWith(fakes.adverts.Calls(), "LoadInterstitial"), 1);

  ASSERT_TRUE(fakes.adverts.AnswerLoad(bw::AdFormat::Interstitial, bw::AdLoadAnswer::Fill()));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ads->interstitialState, AdsState::Loaded);

  fakes.adverts.ClearCalls();
  Modules::timeShowInterstitial = 1;
  Modules::CheckShowAds();
  EXPECT_EQ(CallsStartingWith(fakes.adverts.Calls(), "ShowInterstitial"), 1);
  EXPECT_EQ(ads->interstitialState, AdsState::None);

  fakes.adverts.ClearCalls();
  RunLinks::ShowInterstitialPreload();
  EXPECT_EQ(CallsStartingWith(fakes.adverts.Calls(), "LoadInterstitial"), 1);
}

}  // namespace
}  // namespace rewards_test
