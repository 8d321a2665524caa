#include "game/world/GameLayers.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Layers.h"

namespace {
// Content names the layers, so they exist before anything is loaded.
[[maybe_unused]] const bool kLayersDefined = (DefineGameLayers(nullptr), true);
}  // namespace

void DefineGameLayers(bw::PhysicsWorld* physics) {
  const int terrain = bw::Layers::Define(world::kLayerTerrain);
  const int barrier = bw::Layers::Define(world::kLayerBarrier);
  const int hero = bw::Layers::Define(world::kLayerHero);
  const int night = bw::Layers::Define(world::kLayerNight);
  if (!physics || terrain < 0 || barrier < 0 || hero < 0 || night < 0) return;
  // The track's own pieces never need to see each other: only the hero touches them.
  const int track[] = {terrain, barrier, night};
  for (int a : track)
    for (int b : track) physics->IgnoreLayerCollision(a, b, true);
  for (int a : track) physics->IgnoreLayerCollision(a, hero, false);
}
