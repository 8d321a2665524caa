#pragma once
// A small world for the track's tests: a world with physics, the game state at its
// defaults, a seeded random source, a hero stand-in at the origin, and helpers that make
// chunk templates in code or load the real content.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/world/BarrierController.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/GameLayers.h"
#include "game/world/ItemInformation.h"
#include "game/world/PooledCopies.h"
#include "game/world/TerrainController.h"
#include "game/world/TerrainInformation.h"

namespace worldtest {

constexpr float kStep = 0.02f;  // one physics step per frame

class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    bw::Random::Global().Seed(7);
    bw::SetCurrentRandom(&bw::Random::Global());
    bw::World::SetCurrent(&world);
    physics = std::make_unique<bw::PhysicsWorld>(world);
    DefineGameLayers(physics.get());
    Modules::gameGuide = "NO";
    Modules::statusGame = StatusGame::play;
    hero = world.CreateObject("Hero");
    Modules::mainCharacter = hero;
    // The program's pool of copies, as the game always has one.
    library = std::make_unique<bw::ContentLibrary>(world, BW_TEST_SOURCE_DIR "/data");
    objectPool = std::make_unique<bw::ObjectPool>(*library);
    world::UseObjectPool(objectPool.get(), library.get());
  }
  void TearDown() override {
    bw::SetCurrentRandom(nullptr);
    Modules::ResetToDefaults();
    world::UseObjectPool(nullptr, nullptr);
    objectPool.reset();
    library.reset();
    physics.reset();
  }

  void Frames(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }

  // A chunk template in code: its code, length and alternatives; empty coin groups.
  bw::GameObject* MakeChunk(const std::string& code, float length = 40, std::vector<std::string> alternatives = {},
                            int percentRan = 0, bool supportMenu = true) {
    bw::GameObject* root = world.CreateObject(code);
    auto* info = root->AddComponent<TerrainInformation>();
    info->codeTerrain = code;
    info->lengthTerrain = length;
    info->listTerrainRan = std::move(alternatives);
    info->percentRan = percentRan;
    info->supportMenu = supportMenu;
    info->coinDisplays = world.CreateObject("CoinDisplays", root);
    info->coinInsteads = world.CreateObject("CoinInsteads", root);
    info->containDisplays = world.CreateObject("Displays", root);
    info->containInsteads = world.CreateObject("Insteads", root);
    root->SetActive(false);
    templates.push_back(root);
    return root;
  }

  // A pool over the templates made so far, with these scenes, built to the end.
  CreatePoolTerrains* BuildPool(std::vector<std::vector<std::string>> scenes) {
    bw::GameObject* o = world.CreateObject("PoolTerrains");
    auto* pool = o->AddComponent<CreatePoolTerrains>();
    for (auto* t : templates) pool->listTypeTerrain.emplace_back(t);
    for (auto& s : scenes) pool->listSceneTerrain.emplace_back(s);
    pool->CallStart();
    while (!pool->IsReady()) Frames(1);
    Modules::poolTerrains = o;
    return pool;
  }

  TerrainController* MakeTrack(CreatePoolTerrains* pool, std::vector<int> normal, std::vector<int> bonus = {}) {
    bw::GameObject* cam = world.CreateObject("Main Camera");
    auto* track = cam->AddComponent<TerrainController>();
    track->poolTerrains = pool;
    track->listIndexScenesNormal = std::move(normal);
    track->listIndexScenesBonus = std::move(bonus);
    Frames(1);  // starts
    return track;
  }

  // The real content's pool and track, built the way the loading page builds them.
  CreatePoolTerrains* LoadRealPool() {
    bw::GameObject* o = library->Spawn("world/PoolTerrains");
    EXPECT_NE(o, nullptr) << library->errors().ToString();
    auto* pool = o->GetComponent<CreatePoolTerrains>();
    pool->CallStart();
    while (!pool->IsReady()) Frames(1);
    Modules::poolTerrains = o;
    return pool;
  }
  TerrainController* LoadRealTrack(CreatePoolTerrains* pool) {
    bw::GameObject* o = library->Spawn("world/TrackController");
    auto* track = o->GetComponent<TerrainController>();
    track->poolTerrains = pool;
    Frames(1);
    return track;
  }

  static std::vector<std::string> ShownCodes(const TerrainController& t) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < t.listShowTerrain.size(); ++i) out.push_back(t.ShownChunk(i)->codeTerrain);
    return out;
  }
  static std::vector<float> ShownZ(const TerrainController& t) {
    std::vector<float> out;
    for (auto& c : t.listShowTerrain) out.push_back(c->transform().localPosition().z);
    return out;
  }
  // Moves the whole track by dz at once (as many frames of motion would).
  static void Shift(TerrainController& t, float dz) {
    for (auto& c : t.listShowTerrain) {
      auto p = c->transform().localPosition();
      p.z += dz;
      c->transform().SetLocalPosition(p);
    }
  }

  std::unique_ptr<bw::PrefStore> store;
  bw::World world{bw::ProgramServices()};
  std::unique_ptr<bw::PhysicsWorld> physics;
  std::unique_ptr<bw::ContentLibrary> library;
  std::unique_ptr<bw::ObjectPool> objectPool;
  bw::GameObject* hero = nullptr;
  std::vector<bw::GameObject*> templates;
};

}  // namespace worldtest
