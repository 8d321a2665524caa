#pragma once
// Every input event the built-in player sends, by frame: queued into the game's input and
// kept, so that a run can be written down and played back.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/Input.h"

struct InputEvent {
  long long frame = 0;
  bw::TouchAction action = bw::TouchAction::Down;
  std::int64_t finger = 1;
  bw::Vec2 position{0, 0};
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class InputFeed {
 public:
  // Events are kept only for a recording: a long run would otherwise grow by them for ever.
  explicit InputFeed(bw::Input& input, bool keep = true) : input_(input), keep_(keep) {}
  void Touch(long long frame, bw::TouchAction action, bw::Vec2 position, std::int64_t finger = 1) {
    InputEvent e{frame, action, finger, position};
    if (keep_) events_.push_back(e);
    input_.QueueTouch(e.finger, e.action, e.position);
  }
  const std::vector<InputEvent>& events() const { return events_; }

 private:
  bw::Input& input_;
  bool keep_ = true;
  std::vector<InputEvent> events_;
};
