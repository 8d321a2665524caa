#pragma once
// Delivers the queued events of the world's outside services once a frame, on the main thread.
#include "engine/scene/World.h"

namespace bw {

class ServicePumpSystem final : public FrameSystem {
 public:
  FramePhase phase() const override { return FramePhase::Services; }
  void BeginFrame(World&) override;
};

}  // namespace bw
