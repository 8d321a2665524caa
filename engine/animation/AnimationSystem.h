#pragma once
// Moves every active clip player and state animator on, once a frame, after the
// updates and routines (the world's Animate step).
#include "engine/scene/World.h"

namespace bw {

class AnimationSystem : public FrameSystem {
 public:
  FramePhase phase() const override { return FramePhase::Animation; }
  void Animate(World& world, float dt, float unscaledDt) override;
};

}  // namespace bw
