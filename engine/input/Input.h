#pragma once
// Touches, the mouse, keys and typed text as the game reads them during a frame.
//
// The window backend (or a test) queues what happened; BeginFrame(), called once at the
// start of each frame, applies it. Positions are screen pixels with the origin at the
// bottom-left. A "down" or "up" holds for exactly the one frame in which it was applied,
// and every press is seen: a key pressed and released between two frames is down in
// one frame and up in the next, a tap that begins and ends between two frames shows
// Began, then Ended.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace bw {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// A finger, or the mouse as pointer 0 while its left button is pressed.
struct Touch {
  int id = 0;  // fingers from 1, the smallest free number when they touch down
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.0f};
  Vec2 delta{0.0f};  // since the last frame; zero when it began
  Vec2 startPosition{0.0f};
};

enum class Key {
  Escape,  // also the phone's back key
  Space,
  Return,
  Tab,
  Backspace,
  Left,
  Right,
  Up,
  Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Count,
};

enum class MouseButton { Left, Right, Middle, Count };

enum class TouchAction { Down, Move, Up, Cancel };

inline constexpr int kMaxTouches = 10;                  // further fingers are ignored
inline constexpr std::size_t kMaxQueuedInputEvents = 4096;  // beyond it moves and presses are dropped
inline constexpr std::size_t kMaxTextBytesPerFrame = 256;
inline constexpr int kMaxScreenSide = 16384;

class Input {
 public:
  explicit Input(int screenWidth = 480, int screenHeight = 800);

  // Backend side. `finger` is the backend's own id for a finger, any value.
  void QueueTouch(std::int64_t finger, TouchAction action, Vec2 position);
  void QueueMouseButton(MouseButton button, bool down, Vec2 position);
  void QueueMouseMove(Vec2 position);
  void QueueKey(Key key, bool down);  // a down while held (key repeat) changes nothing
  // Typed text in UTF-8; malformed bytes and control characters are dropped.
  void QueueText(std::string_view utf8);
  void QueueScreenSize(int width, int height);
  // The window lost focus: every key and button is released, every touch cancelled.
  void QueueFocusLost();
  std::size_t QueuedCount() const { return queue_.size(); }

  // Applies what was queued since the last call; the frame loop calls it once per frame.
  void BeginFrame();

  // Game side.
  std::span<const Touch> Touches() const { return touches_; }  // fingers, by id
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const Touch* FindTouch(int id) const;
  // The mouse pointer first (when present), then the fingers.
  std::span<const Touch> Pointers() const { return pointers_; }

  bool GetKeyDown(Key key) const { return keys_[Index(key)].down; }
  bool GetKey(Key key) const { return keys_[Index(key)].held; }
  bool GetKeyUp(Key key) const { return keys_[Index(key)].up; }

  bool GetMouseButtonDown(MouseButton b) const { return buttons_[Index(b)].down; }
  bool GetMouseButton(MouseButton b) const { return buttons_[Index(b)].held; }
  bool GetMouseButtonUp(MouseButton b) const { return buttons_[Index(b)].up; }
  Vec2 MousePosition() const { return mouse_; }

  // Text typed this frame.
  const std::string& Text() const { return text_; }

  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }

 private:
  enum class Kind { Touch, MouseButton, MouseMove, Key, Text, ScreenSize, FocusLost };
  struct Event {
    explicit Event(Kind k) : kind(k) {}
    Kind kind;
    std::int64_t finger = 0;
    TouchAction action = TouchAction::Down;
    int code = 0;  // key or button
    bool down = false;
    Vec2 position{0.0f};
    std::string text;
    int width = 0, height = 0;
  };
  struct Switch {
    bool held = false, down = false, up = false;
  };
  struct Finger {
    std::int64_t backendId = 0;
    bool isMouse = false;
    Touch touch;
    Vec2 lastFramePosition{0.0f};
  };

  template <class E>
  static std::size_t Index(E e) { return static_cast<std::size_t>(e); }
  void Queue(Event event);
  // Applies one event; false when it must wait for the next frame.
  bool Apply(const Event& e);
  bool ApplySwitch(Switch& s, bool down);
  bool PressPointer(bool isMouse, std::int64_t backendId, Vec2 position);
  bool MovePointer(Finger& f, Vec2 position);
  bool EndPointer(Finger& f, Vec2 position, TouchPhase phase);
  Finger* FindFinger(bool isMouse, std::int64_t backendId);
  int FreeId() const;

  std::vector<Event> queue_;
  std::vector<Event> spareBatch_, spareCarried_;  // storage BeginFrame takes turns with
  std::array<Switch, static_cast<std::size_t>(Key::Count)> keys_{};
  std::array<Switch, static_cast<std::size_t>(MouseButton::Count)> buttons_{};
  std::vector<Finger> fingers_;  // present this frame, ended ones included
  std::vector<Touch> touches_;
  std::vector<Touch> pointers_;
  Vec2 mouse_{0.0f};
  std::string text_;
  int width_;
  int height_;
};

// The input of the current services (CurrentServices().input), which the frame loop
// feeds; the program sets it at start, a test sets its own. With none set, asking
// throws MissingService; SetCurrentInput(nullptr) takes it away again.
Input& CurrentInput();
void SetCurrentInput(Input* input);

}  // namespace bw
