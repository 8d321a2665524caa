/*
 * Runs the key box against a real HouseAdverts instead of the scripted adverts, to show that
 * closing early pays nothing and watching long enough pays one key. Seconds moves the advert clock
 * and the world together, TapClose sends the tap through the UI, and the outcome is read from
 * Modules::totalKey. HouseAdverts has to be current before the adverts controller is made, because
 * the controller hooks its events during the tick inside MakeAdsController.
 */
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/services/desktop/HouseAdverts.h"
#include "engine/ui/UiSystem.h"
#include "game/rewards/CooldownReward.h"
#include "game/rewards/FreeRewardWait.h"
#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

// The whole road on the desktop stand-in: the key box asks for a video, the house
// advert loads, counts down, and the player's tap on Close collects the key.
class HouseAdvertKeyTest : public RewardsFixture {
 protected:
  void SetUp() override {
    RewardsFixture::SetUp();
    bw::SetCurrentInput(&input);
    input.QueueScreenSize(800, 600);
    world.AddSystem(&inputSystem);
    bw::HouseAdvertsOptions o;
    o.fillChance = 1;
    house = std::make_unique<bw::HouseAdverts>([this] { return clock; }, o);
    bw::SetCurrentAdverts(house.get());
    MakeAdsController();
    bw::GameObject* o2 = world.CreateObject("GetKeysBox");
    o2->AddComponent<bw::Animator>();
    box = o2->AddComponent<CooldownKey>();
    box->messageBox = bw::Handle<bw::GameObject>(o2);
    box->textNumMenu = bw::Handle<bw::Text>(MakeText("Count", o2));
  }
  // The fakes go back in before house is destroyed, so the current adverts never point at a dead
  // object.
  void TearDown() override {
    bw::SetCurrentAdverts(&fakes.adverts);
    house.reset();
    bw::SetCurrentInput(nullptr);
    RewardsFixture::TearDown();
  }
  // Quarter seconds are exact in binary, so 10.5 gives exactly 42 steps. The fixture's wall clock,
  // now, does not move here.
  void Seconds(double s) {
    for (double t = 0; t < s; t += 0.25) {
      clock += 0.25;
      house->Pump();
      world.Tick(0.25f);
    }
  }
  void TapClose() {
    ui.HandlePointer(0, bw::TouchPhase::Began, {400, 140});
    Seconds(0.25);
    ui.HandlePointer(0, bw::TouchPhase::Ended, {400, 140});
    Seconds(0.5);
  }

  bw::Input input;
  bw::InputSystem inputSystem{&input};
  bw::UiSystem ui{world};
  double clock = 0;
  std::unique_ptr<bw::HouseAdverts> house;
  CooldownKey* box = nullptr;
};

TEST_F(HouseAdvertKeyTest, WatchingTheHouseAdvertToTheEndEarnsAKeyAndClosingEarlyDoesNot) {
  // With the two seconds of loading, the taps come about 6 and 12.5 seconds after the click.
  for (auto [watch, keysAfter] : {std::pair{4.0, 0}, {10.5, 1}}) {
    SCOPED_TRACE(watch);
    Modules::totalKey = 0;
    SaveFreeRewardStamp("GetKey", now - std::chrono::seconds(60));
    box->ShowMessageBox();
    ASSERT_TRUE(box->allowClick);
    box->ButtonViewAdsClick();
    Seconds(2);  // the advert loads and shows itself
    ASSERT_NE(house->Overlay(), nullptr);
    Seconds(watch);
    TapClose();
    EXPECT_EQ(house->Overlay(), nullptr);
    EXPECT_EQ(Modules::totalKey, keysAfter);
    box->ButtonCloseClick();
  }
}

}  // namespace
}  // namespace rewards_test
