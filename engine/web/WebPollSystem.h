#pragma once
// Polls the web client once a frame on the main thread, before the game's updates, so a
// routine waiting on a request sees its answer in the frame it arrived.
#include "engine/scene/World.h"

namespace bw {

class WebClient;

class WebPollSystem final : public FrameSystem {
 public:
  // Without a client of its own it polls the world's (services().web), else Web().
  explicit WebPollSystem(WebClient* client = nullptr) : client_(client) {}
  FramePhase phase() const override { return FramePhase::Network; }
  void BeginFrame(World&) override;

 private:
  WebClient* client_;
};

}  // namespace bw
