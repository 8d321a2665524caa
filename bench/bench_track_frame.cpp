// One 60 Hz frame of a run: the pool of the first normal scene from the shipped content,
// the track moving at top speed with its obstacles and pickups woken, a hero body among
// them. Reports heap allocations per steady frame (operator new is counted here).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentLibrary.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/GameLayers.h"
#include "game/world/TerrainController.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// The replaced pair is malloc and free underneath; GCC cannot see they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_TrackFrame(benchmark::State& state) {
  auto store = bw::MakeMemoryPrefStore();
  bw::SetPrefs(store.get());
  AllLanguages::EnsureLoaded();
  Modules::ResetToDefaults();
  bw::Random::Global().Seed(3);
  bw::SetCurrentRandom(&bw::Random::Global());
  bw::World world{bw::ProgramServices()};
  bw::World::SetCurrent(&world);
  bw::PhysicsWorld physics(world);
  DefineGameLayers(&physics);
  bw::ContentLibrary library(world, bw::ContentFolder());
  Modules::gameGuide = "NO";
  Modules::statusGame = StatusGame::play;

  bw::GameObject* hero = world.CreateObject("Hero");
  hero->SetLayer(bw::Layers::NameToLayer(world::kLayerHero));
  hero->transform().SetPosition({0, 1, 0});
  hero->AddComponent<bw::CapsuleCollider>();
  hero->AddComponent<bw::Rigidbody>()->isKinematic = true;
  Modules::mainCharacter = hero;

  bw::GameObject* poolObject = library.Spawn("world/PoolTerrains");
  auto* pool = poolObject->GetComponent<CreatePoolTerrains>();
  pool->listSceneTerrain.resize(1);  // the first normal scene
  pool->CallStart();
  while (!pool->IsReady()) world.Tick(0.02f);
  Modules::poolTerrains = poolObject;
  auto* track = library.Spawn("world/TrackController")->GetComponent<TerrainController>();
  track->poolTerrains = pool;
  track->listIndexScenesNormal = {0};
  track->listIndexScenesBonus.clear();
  world.Tick(1.0f / 60);
  track->ResetTerrain();
  // At the top speed the ramp ends by itself. A minute of running first places every chunk
  // and wakes each of its objects at least once.
  Modules::speedGame = Modules::maxSpeedGame;
  for (int i = 0; i < 60 * 60; ++i) world.Tick(1.0f / 60);

  const long long before = gAllocations.load();
  for (auto _ : state) world.Tick(1.0f / 60);
  const long long allocations = gAllocations.load() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["chunks_on_track"] = static_cast<double>(track->listShowTerrain.size());
  state.counters["speed"] = Modules::speedGame;
}
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
