#pragma once
// The shipped game's scenes, headless, for tests that load them: the world with its input,
// interface, physics and animation, the content library, the object pool and the scene
// manager, and the process-wide parts the game reads (content folder, prefs, device, web,
// clock, languages, modules). A fixture derives from it beside ::testing::Test; everything
// set here is cleared again before the members go, in the reverse order of their making.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/time/Calendar.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/WebPollSystem.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/Loading.h"
#include "game/world/GameLayers.h"
#include "game/world/PooledCopies.h"

namespace bwtest {

// An object below `root` by its path of names ("Boxes/MesSaveMe/Window/ButtonSaveMe"), or null.
inline bw::GameObject* FindPath(bw::GameObject* root, const std::string& path) {
  bw::GameObject* o = root;
  std::stringstream parts(path);
  std::string name;
  while (o && std::getline(parts, name, '/')) o = o->FindChild(name);
  return o;
}

class GameSceneStack {
 protected:
  // `pollWeb`: the web client is polled each frame, so its answers reach their callers.
  GameSceneStack(unsigned seed, bool pollWeb) {
    bw::SetContentFolder(std::filesystem::path(BW_TEST_SOURCE_DIR) / "data");
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    bw::SetLocalNowProvider([] { return bw::DateTime{2026, 12, 24, 9, 15, 30}; });
    bw::SetWeb(&web);
    bw::Random::Global().Seed(seed);
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    bw::World::SetCurrent(&world);
    bw::SetCurrentInput(&input);
    world.AddSystem(&inputSystem);
    if (pollWeb) world.AddSystem(&webPoll);
    ui = std::make_unique<bw::UiSystem>(world);
    ui->SetInput(&input);
    physics = std::make_unique<bw::PhysicsWorld>(world);
    DefineGameLayers(physics.get());
    world.AddSystem(&animation);
    library = std::make_unique<bw::ContentLibrary>(world);
    pool = std::make_unique<bw::ObjectPool>(*library);
    world::UseObjectPool(pool.get(), library.get());
    scenes = std::make_unique<bw::SceneManager>(world, *library);
    GameScenes::SetManager(scenes.get());
  }
  ~GameSceneStack() {
    GameScenes::SetManager(nullptr);
    world::UseObjectPool(nullptr, nullptr);
    bw::SetCurrentInput(nullptr);
    bw::SetWeb(nullptr);
    bw::SetLocalNowProvider({});
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
    Modules::ResetToDefaults();
  }
  GameSceneStack(const GameSceneStack&) = delete;
  GameSceneStack& operator=(const GameSceneStack&) = delete;

  bw::ScopedServiceFakes fakes;
  double now = 0;  // the web's clock
  bw::FakeWebClient web{[this] { return now; }};
  bw::World world{bw::ProgramServices()};
  bw::Input input{480, 800};
  bw::InputSystem inputSystem{&input};
  bw::WebPollSystem webPoll{&web};
  std::unique_ptr<bw::UiSystem> ui;
  std::unique_ptr<bw::PhysicsWorld> physics;
  bw::AnimationSystem animation;
  std::unique_ptr<bw::ContentLibrary> library;
  std::unique_ptr<bw::ObjectPool> pool;
  std::unique_ptr<bw::SceneManager> scenes;
  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"f00dfeed0042", bw::SystemLanguage::English};
};

}  // namespace bwtest
