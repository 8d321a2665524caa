#pragma once
// The game's layers and which of them touch. Every program calls this once at start-up,
// before content that names the layers is loaded; with a physics world it also sets the
// collision matrix of that world.
namespace bw {
class PhysicsWorld;
}

namespace world {
inline constexpr const char* kLayerTerrain = "Vok-Terrain";
inline constexpr const char* kLayerBarrier = "Vok-Barrier";
inline constexpr const char* kLayerHero = "Vok-Hero";
inline constexpr const char* kLayerNight = "Vok-Night";
}  // namespace world

// Defines the four layers (idempotent). With a physics world: terrain, obstacles and
// night scenery touch only the hero, never each other, so the moving track costs no pairs.
void DefineGameLayers(bw::PhysicsWorld* physics = nullptr);
