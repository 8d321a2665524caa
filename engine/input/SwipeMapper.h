#pragma once
// Turns keys and controller buttons into the touches the game reads: a swipe is a
// finger put down in the middle of the screen, moved a quarter of the screen's
// height over two frames and lifted; a double tap is two taps in four frames.
// Gestures queue up and play one after another, one step a frame.
#include <cstdint>
#include <deque>

#include "engine/base/Math.h"

namespace bw {

class Input;

enum class GestureKind { SwipeLeft, SwipeRight, SwipeUp, SwipeDown, DoubleTap };

class SwipeMapper {
 public:
  // A finger id the window's own touches never use.
  static constexpr std::int64_t kFinger = -7001;
  static constexpr std::size_t kMaxQueued = 8;  // key repeat cannot pile up a backlog

  void Queue(GestureKind kind);
  // Queues this frame's step (call once a frame, before the input is applied).
  void Pump(Input& input, Vec2 screenSize);
  bool busy() const { return !queue_.empty(); }

 private:
  std::deque<GestureKind> queue_;
  int step_ = 0;
};

}  // namespace bw
