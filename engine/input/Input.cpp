/*
 * Turns raw window events into input that holds still for a whole frame. The queueing functions
 * check their arguments and append to one list; BeginFrame ends the last frame's transitions, runs
 * the list through Apply and rebuilds the touch lists that the game reads. An event that would
 * hide a transition already shown this frame is refused and carried over, along with later ones
 * from the same source. Nothing here locks, so queueing and BeginFrame must not overlap.
 */
#include "engine/input/Input.h"

#include "engine/base/Utf8.h"
#include "engine/services/Services.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <set>
#include <utility>

namespace bw {
namespace {

// A NaN or infinite coordinate would otherwise settle in the stored positions and in the deltas
// computed from them.
bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool HasEnded(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; }

}  // namespace

Input::Input(int screenWidth, int screenHeight)
    : width_(std::clamp(screenWidth, 1, kMaxScreenSide)), height_(std::clamp(screenHeight, 1, kMaxScreenSide)) {}

// Queueing.

void Input::Queue(Event event) {
  if (queue_.size() >= kMaxQueuedInputEvents) {
    // A stalled frame loop: keep releases (so nothing stays stuck) up to a hard limit.
    const bool release = (event.kind == Kind::Key || event.kind == Kind::MouseButton) ? !event.down
                         : event.kind == Kind::Touch ? (event.action == TouchAction::Up || event.action == TouchAction::Cancel)
                                                     : event.kind == Kind::FocusLost;
    // From 4096 waiting events up to 8192 only releases still get in; at 8192 those are dropped
    // too.
    if (!release || queue_.size() >= 2 * kMaxQueuedInputEvents) return;
  }
  queue_.push_back(std::move(event));
}

void Input::QueueTouch(std::int64_t finger, TouchAction action, Vec2 position) {
  if (!Finite(position)) return;
  Event e{Kind::Touch};
  e.finger = finger;
  e.action = action;
  e.position = position;
  Queue(std::move(e));
}

void Input::QueueMouseButton(MouseButton button, bool down, Vec2 position) {
  // Apply indexes the arrays with this code unchecked, so Count and values outside the enum stop
  // here. A negative one wraps to a huge index and fails the same test.
  if (Index(button) >= buttons_.size() || !Finite(position)) return;
  Event e{Kind::MouseButton};
  e.code = static_cast<int>(button);
  e.down = down;
  e.position = position;
  Queue(std::move(e));
}

void Input::QueueMouseMove(Vec2 position) {
  if (!Finite(position)) return;
  Event e{Kind::MouseMove};
  e.position = position;
  Queue(std::move(e));
}

void Input::QueueKey(Key key, bool down) {
  if (Index(key) >= keys_.size()) return;
  Event e{Kind::Key};
  e.code = static_cast<int>(key);
  e.down = down;
  Queue(std::move(e));
}

void Input::QueueText(std::string_view utf8) {
  std::string clean;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8, i);
    // A malformed byte is skipped alone, so reading resumes at the very next byte.
    if (n == 0) {
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Only single-byte characters are tested for control codes: "a", tab, "b" comes out as "ab".
    if (n > 1 || (c >= 0x20 && c != 0x7f)) clean.append(utf8.substr(i, n));
    i += n;
  }
  if (clean.empty()) return;
  Event e{Kind::Text};
  e.text = std::move(clean);
  Queue(std::move(e));
}

void Input::QueueScreenSize(int width, int height) {
  // Together with the constructor's clamp this keeps both screen sides within 1..kMaxScreenSide,
  // so dividing by them is possible.
  if (width <= 0 || height <= 0) return;
  Event e{Kind::ScreenSize};
  e.width = std::min(width, kMaxScreenSide);
  e.height = std::min(height, kMaxScreenSide);
  Queue(std::move(e));
}

void Input::QueueFocusLost() { Queue(Event{Kind::FocusLost}); }

// Applying.

Input::Finger* Input::FindFinger(bool isMouse, std::int64_t backendId) {
  // The mouse has at most one entry, so its backendId is not compared. The returned pointer is
  // valid only until fingers_ grows or is erased from.
  for (auto& f : fingers_) {
    if (f.isMouse == isMouse && (isMouse || f.backendId == backendId)) return &f;
  }
  return nullptr;
}

// With ids 1 and 3 present this gives 2. Ended fingers still count until the next BeginFrame, so a
// new touch can't share an id with one that is showing its end.
int Input::FreeId() const {
  for (int id = 1;; ++id) {
    const bool used = std::any_of(fingers_.begin(), fingers_.end(),
                                  [id](const Finger& f) { return !f.isMouse && f.touch.id == id; });
    if (!used) return id;
  }
}

// Returns false before changing anything when the event has to wait. Down and up queued together:
// the first frame sets held and down and refuses the up; the next BeginFrame clears down, and the
// up then applies.
bool Input::ApplySwitch(Switch& s, bool down) {
  if (down) {
    if (s.held) return true;   // key repeat
    if (s.up) return false;    // released this frame: the new press shows next frame
    s.held = s.down = true;
    return true;
  }
  if (!s.held) return true;    // a release without a press
  if (s.down) return false;    // pressed this frame: the release shows next frame
  s.held = false;
  s.up = true;
  return true;
}

bool Input::PressPointer(bool isMouse, std::int64_t backendId, Vec2 position) {
  Finger f;
  f.isMouse = isMouse;
  f.backendId = backendId;
  f.touch.id = isMouse ? 0 : FreeId();
  f.touch.phase = TouchPhase::Began;
  f.touch.position = f.touch.startPosition = f.lastFramePosition = position;
  fingers_.push_back(f);
  return true;
}

bool Input::MovePointer(Finger& f, Vec2 position) {
  f.touch.position = position;
  // A touch that began this frame keeps Began and a zero delta however far it moves; startPosition
  // also stays where it was pressed.
  if (f.touch.phase == TouchPhase::Began) return true;
  // Measured from the frame's start, not added up per event: from x 10, moves to 14 and then 11
  // leave a delta of 1, and a move back to 10 makes the touch Stationary again.
  f.touch.delta = position - f.lastFramePosition;
  f.touch.phase = (f.touch.delta.x != 0 || f.touch.delta.y != 0) ? TouchPhase::Moved : TouchPhase::Stationary;
  return true;
}

bool Input::EndPointer(Finger& f, Vec2 position, TouchPhase phase) {
  if (f.touch.phase == TouchPhase::Began) return false;  // Began gets its own frame
  f.touch.position = position;
  f.touch.delta = position - f.lastFramePosition;
  f.touch.phase = phase;
  return true;
}

// A refusal must leave all state as it was, because BeginFrame applies the same event again next
// frame.
bool Input::Apply(const Event& e) {
  switch (e.kind) {
    case Kind::Key:
      return ApplySwitch(keys_[static_cast<std::size_t>(e.code)], e.down);

    case Kind::MouseButton: {
      Switch& s = buttons_[static_cast<std::size_t>(e.code)];
      const bool left = e.code == static_cast<int>(MouseButton::Left);
      Finger* pointer = FindFinger(true, 0);
      if (e.down) {
        if (s.held) return true;
        if (s.up) return false;
      } else {
        if (!s.held) return true;
        // All waiting is decided before mouse_ changes, which is why the results of ApplySwitch
        // and EndPointer can be ignored below.
        if (s.down || (left && pointer && pointer->touch.phase == TouchPhase::Began)) return false;
      }
      mouse_ = e.position;
      ApplySwitch(s, e.down);
      if (left) {
        if (e.down) {
          PressPointer(true, 0, e.position);
        } else if (pointer) {
          // Only the releases made for a lost focus carry Cancel; QueueMouseButton leaves the
          // action at its default, which ends the pointer normally.
          EndPointer(*pointer, e.position, e.action == TouchAction::Cancel ? TouchPhase::Cancelled : TouchPhase::Ended);
        }
      }
      return true;
    }

    case Kind::MouseMove: {
      mouse_ = e.position;
      Finger* pointer = FindFinger(true, 0);
      // Without a pressed left button there is no pointer, and the move updates only mouse_.
      if (pointer && !HasEnded(pointer->touch)) MovePointer(*pointer, e.position);
      return true;
    }

    case Kind::Touch: {
      Finger* f = FindFinger(false, e.finger);
      switch (e.action) {
        case TouchAction::Down: {
          if (f) return !HasEnded(f->touch) ? true : false;  // a repeated down, or a new touch next frame
          const auto active = std::count_if(fingers_.begin(), fingers_.end(),
                                            [](const Finger& g) { return !g.isMouse && !HasEnded(g.touch); });
          // The extra finger's down is consumed, not postponed. Its later moves and up find no
          // entry and do nothing.
          if (active >= kMaxTouches) return true;
          return PressPointer(false, e.finger, e.position);
        }
        case TouchAction::Move:
          if (f && !HasEnded(f->touch)) MovePointer(*f, e.position);
          return true;
        case TouchAction::Up:
        case TouchAction::Cancel:
          if (!f || HasEnded(f->touch)) return true;
          return EndPointer(*f, e.position, e.action == TouchAction::Up ? TouchPhase::Ended : TouchPhase::Cancelled);
      }
      return true;
    }

    case Kind::Text: {
      // Whole characters only, up to the frame's cap.
      std::size_t i = 0;
      while (i < e.text.size()) {
        const std::size_t n = Utf8SequenceLength(e.text, i);
        // What doesn't fit is dropped, not carried over: with 255 bytes stored, a two-byte
        // character would make 257 and ends the loop.
        if (n == 0 || text_.size() + n > kMaxTextBytesPerFrame) break;
        text_.append(e.text, i, n);
        i += n;
      }
      return true;
    }

    case Kind::ScreenSize:
      width_ = e.width;
      height_ = e.height;
      return true;

    case Kind::FocusLost:
      return true;  // expanded by BeginFrame
  }
  return true;
}

void Input::BeginFrame() {
  // Last frame's transitions end with it.
  for (auto& k : keys_) k.down = k.up = false;
  for (auto& b : buttons_) b.down = b.up = false;
  text_.clear();
  // Must come before the reset below, which would turn ended touches back into Stationary ones.
  std::erase_if(fingers_, [](const Finger& f) { return HasEnded(f.touch); });
  for (auto& f : fingers_) {
    f.touch.phase = TouchPhase::Stationary;
    f.touch.delta = Vec2(0.0f);
    // The baseline for every delta computed in this frame.
    f.lastFramePosition = f.touch.position;
  }

  // The three lists pass their storage round, so a frame with input allocates nothing.
  std::vector<Event> batch = std::move(spareBatch_);
  batch.clear();
  // Takes over the waiting events and leaves queue_ empty for the swap at the end.
  batch.swap(queue_);
  std::vector<Event> carried = std::move(spareCarried_);
  carried.clear();
  // Once one event of a key, the mouse or a finger waits for the next frame, the ones
  // after it wait too, so each keeps its order.
  std::bitset<static_cast<std::size_t>(Key::Count)> keyWaits;
  bool mouseWaits = false;
  std::set<std::int64_t> fingerWaits;

  auto waits = [&](const Event& e) {
    switch (e.kind) {
      case Kind::Key: return keyWaits.test(static_cast<std::size_t>(e.code));
      // Moves wait behind a held button event as well, so a release isn't overtaken by later
      // motion.
      case Kind::MouseButton:
      case Kind::MouseMove: return mouseWaits;
      case Kind::Touch: return fingerWaits.contains(e.finger);
      // Text and screen sizes are never refused by Apply, so they need no waiting mark.
      default: return false;
    }
  };
  auto hold = [&](Event e) {
    switch (e.kind) {
      case Kind::Key: keyWaits.set(static_cast<std::size_t>(e.code)); break;
      case Kind::MouseButton:
      case Kind::MouseMove: mouseWaits = true; break;
      case Kind::Touch: fingerWaits.insert(e.finger); break;
      default: break;
    }
    carried.push_back(std::move(e));
  };
  auto run = [&](Event e) {
    // The waiting check has to come first. For down, up, down of one key in a single batch, the up
    // is held; applied directly, the second down would pass for key repeat and be lost. Instead
    // the up shows in the second frame and the second down in the third.
    if (waits(e) || !Apply(e)) hold(std::move(e));
  };

  for (Event& e : batch) {
    if (e.kind != Kind::FocusLost) {
      run(std::move(e));
      continue;
    }
    // Releases go through run like real events, so a key pressed in this same frame still shows
    // its down first and its up a frame later.
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (!keys_[k].held) continue;
      Event up{Kind::Key};
      up.code = static_cast<int>(k);
      run(std::move(up));
    }
    for (std::size_t b = 0; b < buttons_.size(); ++b) {
      if (!buttons_[b].held) continue;
      Event up{Kind::MouseButton};
      up.code = static_cast<int>(b);
      up.position = mouse_;
      up.action = TouchAction::Cancel;
      run(std::move(up));
    }
    // The touches are copied out first because run changes the entries of fingers_ through Apply.
    std::vector<std::pair<std::int64_t, Vec2>> touching;
    for (const auto& f : fingers_) {
      if (!f.isMouse && !HasEnded(f.touch)) touching.emplace_back(f.backendId, f.touch.position);
    }
    for (const auto& [finger, position] : touching) {
      Event cancel{Kind::Touch};
      cancel.finger = finger;
      cancel.action = TouchAction::Cancel;
      cancel.position = position;
      run(std::move(cancel));
    }
  }
  batch.clear();
  // Carried events now head the queue, ahead of anything queued before the next frame.
  queue_.swap(carried);  // queue_ was left empty: nothing queues while events apply
  spareBatch_ = std::move(batch);
  spareCarried_ = std::move(carried);

  touches_.clear();
  pointers_.clear();
  for (const auto& f : fingers_) {
    if (f.isMouse) pointers_.push_back(f.touch);
    else touches_.push_back(f.touch);
  }
  // fingers_ is in order of pressing, which differs from id order once a low id is reused.
  std::sort(touches_.begin(), touches_.end(), [](const Touch& a, const Touch& b) { return a.id < b.id; });
  pointers_.insert(pointers_.end(), touches_.begin(), touches_.end());
}

// The mouse, id 0, is not found here. The pointer is good until the next BeginFrame rebuilds the
// list.
const Touch* Input::FindTouch(int id) const {
  for (const auto& t : touches_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

Input& CurrentInput() {
  Input* input = CurrentServices().input;
  if (!input) throw MissingService("input");
  return *input;
}

// Stores the bare pointer without taking ownership, so the input must outlive its use here.
void SetCurrentInput(Input* input) { CurrentServices().input = input; }

}  // namespace bw
