#pragma once
// The one place the world's effects meet the particle systems: playing, asking whether
// they play, and how long one pass lasts.
namespace bw {
class GameObject;
}

namespace world {
// The particle system on the object itself.
bool IsParticlePlaying(const bw::GameObject& o);
void PlayParticle(bw::GameObject& o);
// Wakes an effect once if it sleeps (its parts are built when first woken) and makes room
// for the particles of every system in it, so its first play in a run allocates nothing.
void PrepareEffect(bw::GameObject& o);
// Seconds of one cycle, 0 without a particle system.
float ParticleDuration(const bw::GameObject& o);
}  // namespace world
