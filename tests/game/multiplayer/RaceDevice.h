#pragma once
// One player's device for race tests: its own world, services, preference store and
// copy of the game's global state, with the scene objects the race needs. Two devices
// take turns in one process: Run() brings this device's state in, ticks its world and
// keeps the state again.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Random.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/image/RenderTexture.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/FakeAdverts.h"
#include "engine/services/ServicePumpSystem.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/multiplayer/MessageFindOpponent.h"
#include "game/multiplayer/NetworkMagnager.h"
#include "game/multiplayer/RunEffectViewEnemy.h"
#include "game/multiplayer/SendViewEnemyNew.h"

namespace racetest {

// Every field of Modules, kept while the other device runs.
struct ModulesState {
#define BW_RACE_FIELD(type, name, ...) type name{__VA_ARGS__};
  BW_MODULES_FIELDS(BW_RACE_FIELD)
#undef BW_RACE_FIELD
  void Keep();
  void Restore() const;
};

class RaceDevice {
 public:
  RaceDevice(bw::RoomClient& client, const std::string& playerName, const std::string& deviceId);
  ~RaceDevice();

  // This device's turn: its state in, `work`, then frames of dt, its state kept.
  void Run(const std::function<void()>& work, int frames = 0, float dt = 0.1f);
  void Frames(int frames, float dt = 0.1f) { Run({}, frames, dt); }
  // Reads or changes this device's global state.
  template <class F>
  auto With(F&& f) {
    state.Restore();
    bw::World* previous = bw::World::Current();
    bw::World::SetCurrent(world.get());
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      state.Keep();
      bw::World::SetCurrent(previous);
    } else {
      auto r = f();
      state.Keep();
      bw::World::SetCurrent(previous);
      return r;
    }
  }
  // Opens the matchmaking box as the main page's online button does.
  void OpenFindBox();
  // A 64 x 64 picture of this player (for the avatar exchange).
  void GivePicture(bw::Color c);
  // The hero crashes in the race (as the hero's contact handling sets it).
  void Crash();
  void ClickResultOkay();

  bw::RoomClient& client;
  std::unique_ptr<bw::PrefStore> prefs;
  bw::FixedDevice device;
  bw::RecordingApplication app;
  bw::Input input;
  bw::Random random;
  bw::FakeAdverts adverts;
  bw::EngineServices services;
  bw::ServicePumpSystem pump;
  std::unique_ptr<bw::World> world;
  ModulesState state;

  NetworkMagnager* manager = nullptr;
  MessageFindOpponent* findBox = nullptr;
  RunEffectViewEnemy* panel = nullptr;
  MessageResultOnline* resultBox = nullptr;
  bw::Image* liveImage = nullptr;
  bw::GameObject* cameraObject = nullptr;
  bw::Text* countText = nullptr;
  std::shared_ptr<bw::RenderTexture> render;
};

}  // namespace racetest
