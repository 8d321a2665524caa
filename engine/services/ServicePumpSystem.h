#pragma once
// Delivers the outside services' queued events once a frame, on the main thread.
#include "engine/scene/World.h"

namespace bw {

class ServicePumpSystem final : public FrameSystem {
 public:
  FramePhase phase() const override { return FramePhase::Services; }
  void BeginFrame(World&) override;
};

}  // namespace bw
