/*
 * Starts, queries and warms up the particle systems on game objects, and treats an object without
 * one as not playing and 0 seconds long.
 */
#include "game/world/Particles.h"

#include "engine/graphics/ParticleSystem.h"
#include "engine/scene/GameObject.h"

#include <vector>

namespace world {
bool IsParticlePlaying(const bw::GameObject& o) {
  auto* p = o.GetComponent<bw::ParticleSystem>();
  return p && p->IsPlaying();
}
void PlayParticle(bw::GameObject& o) {
  if (auto* p = o.GetComponent<bw::ParticleSystem>()) p->Play();
}
void PrepareEffect(bw::GameObject& o) {
  // An effect that is already on skips the toggle, so one in play is not interrupted.
  if (!o.activeSelf()) {
    o.SetActive(true);
    o.SetActive(false);
  }
  std::vector<bw::ParticleSystem*> systems;
  o.GetComponentsInChildren(systems, true);
  for (bw::ParticleSystem* p : systems) p->Prepare();
}
float ParticleDuration(const bw::GameObject& o) {
  auto* p = o.GetComponent<bw::ParticleSystem>();
  return p ? p->duration : 0.0f;
}
}  // namespace world
