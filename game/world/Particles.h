#pragma once
// The one place the world's effects meet the particle systems: playing, asking whether
// they play, and how long one pass lasts. Effects are simulated on the frame clock, so
// headless runs see the same timing as a window.
#include "engine/scene/Component.h"

namespace bw {
class GameObject;
}

// A particle emitter's timing: one pass of `duration` seconds from Play.
class EffectTimer : public bw::Component {
  BW_COMPONENT(EffectTimer, bw::Component)
 public:
  float duration = 1;
  void Play();
  void Stop();
  bool IsPlaying() const;
  void Fields(bw::FieldVisitor& v) override { v("duration", duration); }

 private:
  double endTime_ = -1;
};

namespace world {
// On the object itself.
bool IsParticlePlaying(const bw::GameObject& o);
void PlayParticle(bw::GameObject& o);
// Seconds of one pass, 0 without an emitter.
float ParticleDuration(const bw::GameObject& o);
}  // namespace world
