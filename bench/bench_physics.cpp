// A fixed step of the track: one hero body among many moving static boxes.
#include <benchmark/benchmark.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace {

// Each benchmark here builds its own world and attaches a physics world to it before adding
// colliders, all outside the timed loop. The two step benchmarks move the scenery and then step,
// so every timed step meets changed transforms. The two ray benchmarks leave the scenery still and
// repeat one query.
void BM_PhysicsStepMovingTrack(benchmark::State& state) {
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  std::vector<bw::GameObject*> track;
  for (int i = 0; i < state.range(0); ++i) {
    auto* g = world.CreateObject("block");
    // Blocks cycle through x = -2.5, 0 and 2.5 while z grows by 2, so block 4 sits at x 0, z 8.
    g->transform().SetPosition({static_cast<float>(i % 3) * 2.5f - 2.5f, -0.5f, static_cast<float>(i) * 2.0f});
    g->AddComponent<bw::BoxCollider>()->size = {2, 1, 2};
    track.push_back(g);
  }
  auto* hero = world.CreateObject("hero");
  hero->transform().SetPosition({0, 0.6f, 0});
  hero->AddComponent<bw::BoxCollider>();
  hero->AddComponent<bw::Rigidbody>();
  for (auto _ : state) {
    // Moves add up over the iterations and are never reset: 0.1 per 0.02 s step is 5 units a
    // second.
    for (auto* g : track) g->transform().Translate({0, 0, -0.1f}, bw::Space::World);
    physics.Step(0.02f);
  }
}
BENCHMARK(BM_PhysicsStepMovingTrack)->Arg(50)->Arg(300);

// The same number of colliders as 60 chunks of five under two and three parent levels,
// each chunk moved as one.
void BM_PhysicsStepMovingChunks(benchmark::State& state) {
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  auto* pool = world.CreateObject("pool");
  std::vector<bw::GameObject*> chunks;
  for (int i = 0; i < 60; ++i) {
    auto* chunk = world.CreateObject("chunk", pool);
    // The spacing equals the floor's depth of 30, so neighbouring floors meet edge to edge.
    chunk->transform().SetLocalPosition({0, 0, static_cast<float>(i) * 30.0f});
    auto* floor = world.CreateObject("floor", chunk);
    floor->transform().SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<bw::BoxCollider>()->size = {18, 1, 30};
    auto* items = world.CreateObject("items", chunk);
    for (int k = 0; k < 4; ++k) {
      auto* g = world.CreateObject("item", items);
      // Items alternate sides at z -9, -3, 3 and 9; the first two are solid, the last two
      // triggers.
      g->transform().SetLocalPosition({k % 2 ? 5.0f : -5.0f, 1, static_cast<float>(k) * 6.0f - 9});
      auto* box = g->AddComponent<bw::BoxCollider>();
      box->size = {2, 2, 0.1f};
      box->isTrigger = k >= 2;
    }
    chunks.push_back(chunk);
  }
  auto* hero = world.CreateObject("hero");
  hero->transform().SetPosition({0, 0.6f, 0});
  hero->AddComponent<bw::BoxCollider>();
  hero->AddComponent<bw::Rigidbody>();
  for (auto _ : state) {
    // Only the chunk's own transform changes; its five colliders, one or two levels below, must
    // follow through the hierarchy.
    for (auto* g : chunks) g->transform().Translate({0, 0, -0.1f}, bw::Space::World);
    physics.Step(0.02f);
  }
}
BENCHMARK(BM_PhysicsStepMovingChunks);

void BM_Raycast(benchmark::State& state) {
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  for (int i = 0; i < 300; ++i) {
    auto* g = world.CreateObject("block");
    g->transform().SetPosition({0, -0.5f, static_cast<float>(i) * 2.0f});
    g->AddComponent<bw::BoxCollider>();
  }
  // Placing the colliders before the loop keeps that one-off cost out of the timed rays.
  physics.SyncTransforms();
  // The ray runs from y 5 down to -5 at z 100, where block 50 lies.
  for (auto _ : state) benchmark::DoNotOptimize(physics.Raycast({0, 5, 100}, {0, -1, 0}, 10));
}
BENCHMARK(BM_Raycast);

// The ground ray of the hero over a track of 60 chunks of five.
void BM_RaycastChunks(benchmark::State& state) {
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  auto* pool = world.CreateObject("pool");
  for (int i = 0; i < 60; ++i) {
    auto* chunk = world.CreateObject("chunk", pool);
    chunk->transform().SetLocalPosition({0, 0, static_cast<float>(i) * 30.0f});
    for (int k = 0; k < 5; ++k) {
      auto* g = world.CreateObject("item", chunk);
      // Item 2 is the floor in the middle; the others stand at x -8, -4, 4 and 8.
      g->transform().SetLocalPosition({static_cast<float>(k - 2) * 4.0f, k == 2 ? -0.5f : 1.0f, 0});
      g->AddComponent<bw::BoxCollider>()->size = k == 2 ? bw::Vec3(18, 1, 30) : bw::Vec3(2, 2, 0.1f);
    }
  }
  physics.SyncTransforms();
  // At z 100 the ray meets the floor of chunk 3, centred at z 90, and passes clear of its items.
  for (auto _ : state) benchmark::DoNotOptimize(physics.Raycast({0, 5, 100}, {0, -1, 0}, 10));
}
BENCHMARK(BM_RaycastChunks);

}  // namespace
