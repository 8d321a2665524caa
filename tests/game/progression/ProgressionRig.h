#pragma once
// A world with the services the progression pages use, all fakes: an in-memory store, a
// fixed device, a scripted web client on the world's clock, a seeded random source and a
// fixed calendar. Labels and images are made as small objects.
#include <memory>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/time/Calendar.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/WebPollSystem.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"

namespace progtest {

constexpr float kFrame = 1.0f / 60.0f;

class Rig {
 public:
  Rig() {
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    bw::SetCurrentInput(&input);
    bw::SetWeb(&web);
    bw::SetLocalNowProvider([this] { return today; });
    bw::Random::Global().Seed(7);
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    Modules::ApplySettings();
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    bw::World::SetCurrent(&world);
    world.AddSystem(&poll);
    world.AddSystem(&animation);
  }
  ~Rig() {
    Modules::ResetToDefaults();
    bw::World::SetCurrent(nullptr);
    bw::SetLocalNowProvider({});
    bw::SetWeb(nullptr);
    bw::SetCurrentInput(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      world.Tick(kFrame);
    }
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

  bw::Text* Label(const std::string& name, bw::GameObject* parent = nullptr) {
    return world.CreateObject(name, parent)->AddComponent<bw::Text>();
  }
  bw::Image* Picture(const std::string& name, bw::GameObject* parent = nullptr) {
    return world.CreateObject(name, parent)->AddComponent<bw::Image>();
  }
  // The program as it starts again: the saved values read back into a fresh state.
  void Restart() {
    Modules::ResetToDefaults();
    Modules::ApplySettings();
    Modules::LoadDataSave();
  }

  std::unique_ptr<bw::PrefStore> store = bw::MakeMemoryPrefStore();
  bw::FixedDevice device{"progress0001", bw::SystemLanguage::English};
  bw::Input input{480, 800};
  bw::DateTime today{2026, 12, 24, 10, 0, 0};
  bw::World world{bw::ProgramServices()};
  bw::FakeWebClient web{[this] { return world.time().unscaledTime; }};
  bw::WebPollSystem poll{&web};
  bw::AnimationSystem animation;
  bw::ScopedServiceFakes fakes;
};

}  // namespace progtest
