#pragma once
// What keys and a game controller do in the game: one table that every window or platform
// layer reads, so a binding changes in one place and is tested without a window.
#include "engine/input/SwipeMapper.h"

namespace bw {

enum class Key;

enum class BoundAction {
  None,
  Gesture,           // a swipe or a double tap (`gesture`), on the press only
  BackKey,           // held as the back key (Escape) while down
  ToggleFullscreen,  // on the press
  Screenshot,        // on the press
};

struct Binding {
  BoundAction action = BoundAction::None;
  GestureKind gesture = GestureKind::SwipeLeft;
};

// Keys the window handles that the game's own input does not know.
enum class WindowKey { F11, F12 };
enum class PadButton { DpadLeft, DpadRight, DpadUp, DpadDown, A, B, X, Y, Back, Start, Other };
enum class StickAxis { X, Y };

// Arrows and WASD swipe, Space double-taps (the hoverboard); every key also reaches the game
// as itself (Escape is the back key).
Binding KeyBinding(Key key);
// F11 toggles full screen, F12 writes a screenshot.
Binding WindowKeyBinding(WindowKey key);
// The pad swipes (A jumps too), X and Y double-tap, B, Back and Start are the back key.
Binding PadBinding(PadButton button);
// A stick pushed past its dead zone towards `direction` (-1 or 1; y grows downwards).
GestureKind StickGesture(StickAxis axis, int direction);

}  // namespace bw
