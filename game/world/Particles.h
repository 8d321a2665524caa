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
// Seconds of one cycle, 0 without a particle system.
float ParticleDuration(const bw::GameObject& o);
}  // namespace world
