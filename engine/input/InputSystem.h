#pragma once
// Applies the input that arrived since the last frame, first thing in each frame.
// Its phase (Input) puts it before anything that reads input (the interface, the game).
#include "engine/scene/World.h"

namespace bw {

class Input;

class InputSystem final : public FrameSystem {
 public:
  // Without an input of its own it uses the world's (services().input), else CurrentInput().
  explicit InputSystem(Input* input = nullptr) : input_(input) {}
  FramePhase phase() const override { return FramePhase::Input; }
  void BeginFrame(World&) override;

 private:
  Input* input_;
};

}  // namespace bw
