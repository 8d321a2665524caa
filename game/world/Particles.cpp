/*
 * Each function looks up the object's own particle system on every call; an object without one
 * counts as not playing, and playing it does nothing.
 */
#include "game/world/Particles.h"

#include "engine/graphics/ParticleSystem.h"
#include "engine/scene/GameObject.h"

namespace world {
bool IsParticlePlaying(const bw::GameObject& o) {
  auto* p = o.GetComponent<bw::ParticleSystem>();
  return p && p->IsPlaying();
}
void PlayParticle(bw::GameObject& o) {
  if (auto* p = o.GetComponent<bw::ParticleSystem>()) p->Play();
}
float ParticleDuration(const bw::GameObject& o) {
  auto* p = o.GetComponent<bw::ParticleSystem>();
  return p ? p->duration : 0.0f;
}
}  // namespace world
