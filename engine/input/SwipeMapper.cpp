/*
 * Plays queued gestures into Input as one made-up finger, a single touch event per Pump. Each
 * gesture takes four calls, with step_ keeping the place, and the next starts only after the
 * finger is lifted.
 */
#include "engine/input/SwipeMapper.h"

#include "engine/input/Input.h"

namespace bw {

void SwipeMapper::Queue(GestureKind kind) {
  // When the queue is full the new gesture is dropped.
  if (queue_.size() < kMaxQueued) queue_.push_back(kind);
}

void SwipeMapper::Pump(Input& input, Vec2 screen) {
  if (queue_.empty()) return;
  const GestureKind kind = queue_.front();
  const Vec2 centre = screen * 0.5f;
  // On a 480x800 screen reach is 200, so a right swipe goes from x 240 to 340, then 440, and lifts
  // there.
  const float reach = screen.y * 0.25f;
  bool done = false;
  if (kind == GestureKind::DoubleTap) {
    // Steps 0 to 3 give down, up, down, up.
    input.QueueTouch(kFinger, step_ % 2 == 0 ? TouchAction::Down : TouchAction::Up, centre);
    done = step_ == 3;
  } else {
    Vec2 dir(0.0f);
    switch (kind) {
      case GestureKind::SwipeLeft: dir = {-1, 0}; break;
      case GestureKind::SwipeRight: dir = {1, 0}; break;
      case GestureKind::SwipeUp: dir = {0, 1}; break;  // screen y grows upwards
      default: dir = {0, -1}; break;
    }
    switch (step_) {
      case 0: input.QueueTouch(kFinger, TouchAction::Down, centre); break;
      case 1: input.QueueTouch(kFinger, TouchAction::Move, centre + dir * reach * 0.5f); break;
      case 2: input.QueueTouch(kFinger, TouchAction::Move, centre + dir * reach); break;
      default:
        input.QueueTouch(kFinger, TouchAction::Up, centre + dir * reach);
        done = true;
    }
  }
  if (done) {
    queue_.pop_front();
    step_ = 0;
  } else {
    ++step_;
  }
}

}  // namespace bw
