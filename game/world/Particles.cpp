#include "game/world/Particles.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

BW_REGISTER_COMPONENT(EffectTimer)

void EffectTimer::Play() { endTime_ = world().time().time + duration; }
void EffectTimer::Stop() { endTime_ = -1; }
bool EffectTimer::IsPlaying() const { return isActiveAndEnabled() && world().time().time < endTime_; }

namespace world {
bool IsParticlePlaying(const bw::GameObject& o) {
  auto* e = o.GetComponent<EffectTimer>();
  return e && e->IsPlaying();
}
void PlayParticle(bw::GameObject& o) {
  if (auto* e = o.GetComponent<EffectTimer>()) e->Play();
}
float ParticleDuration(const bw::GameObject& o) {
  auto* e = o.GetComponent<EffectTimer>();
  return e ? e->duration : 0.0f;
}
}  // namespace world
