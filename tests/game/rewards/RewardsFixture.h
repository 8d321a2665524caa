#pragma once
// A menu of our own for the reward boxes: a memory store, scripted services, a fake
// wall clock and the game state at its defaults. Each test builds the boxes it needs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/rewards/ADSController.h"
#include "game/rewards/RewardClock.h"

namespace rewards_test {

using namespace std::chrono_literals;

// 2026-03-01 12:00:00 UTC.
inline const rewards::UtcSeconds kStart{std::chrono::seconds(1772366400)};

class RewardsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    bw::SetApp(&app);
    bw::Random::Global().Seed(11);
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    now = kStart;
    // Local time is UTC unless a test sets its own zone and local time.
    setenv("TZ", "UTC0", 1);
    tzset();
    rewards::SetUtcNowProvider([this] { return now; });
    bw::SetLocalNowProvider([this] { return local ? *local : LocalOf(now); });
    bw::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    auto* speaker = world.CreateObject("Speaker")->AddComponent<bw::AudioSource>();
    Modules::audioSource = {bw::Handle<bw::AudioSource>(speaker)};
    Modules::audioButton = bw::AudioClip::Create("button", 0.5f);
  }
  void TearDown() override {
    Modules::ResetToDefaults();
    bw::SetLogSink({});
    bw::SetLocalNowProvider({});
    rewards::SetUtcNowProvider({});
    unsetenv("TZ");
    tzset();
    bw::SetApp(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
  }

  ADSController* MakeAdsController() {
    bw::GameObject* o = world.CreateObject("ADS");
    auto* ads = o->AddComponent<ADSController>();
    ads->interstitialAndroid = "house-interstitial";
    ads->rewardAndroid = "house-reward";
    ads->bannerAndroid = "house-banner";
    ads->nativeAndroid = "house-native";
    world.Tick(kFrame);  // Start hooks the events
    return ads;
  }
  bw::Text* MakeText(const std::string& name, bw::GameObject* parent) {
    return world.CreateObject(name, parent)->AddComponent<bw::Text>();
  }
  bool ButtonSoundPlayed() { return Modules::audioSource[0]->isPlaying(); }
  void StopSound() { Modules::audioSource[0]->Stop(); }
  // One frame with the services pumped first, as the program's frame does.
  void Frame(float dt = kFrame) {
    fakes.adverts.Pump();
    fakes.recorder.Pump();
    world.Tick(dt);
  }
  static bw::DateTime LocalOf(rewards::UtcSeconds t) {
    const std::time_t secs = t.time_since_epoch().count();
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  // Seconds of world time in quarter-second frames (exact in floats, within the
  // world's longest frame).
  void Tick(int seconds) {
    for (int i = 0; i < seconds * 4; ++i) Frame(0.25f);
  }
  bool Logged(const std::string& line) const {
    for (const auto& l : log)
      if (l == line) return true;
    return false;
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  bw::ScopedServiceFakes fakes;
  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"feedbeef0042", bw::SystemLanguage::English};
  bw::RecordingApplication app;
  bw::World world{bw::ProgramServices()};
  rewards::UtcSeconds now;
  std::optional<bw::DateTime> local;
  std::vector<std::string> log;
};

}  // namespace rewards_test
