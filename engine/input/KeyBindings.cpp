/*
 * Translates keys, pad buttons and stick pushes into bindings through stateless switches. Nothing
 * is carried out here: the caller reads the action and performs it, and a default Binding, with
 * action None, means the input is unbound.
 */
#include "engine/input/KeyBindings.h"

#include "engine/input/Input.h"

namespace bw {
namespace {
Binding Swipe(GestureKind g) { return {BoundAction::Gesture, g}; }
}  // namespace

Binding KeyBinding(Key key) {
  switch (key) {
    case Key::Left: case Key::A: return Swipe(GestureKind::SwipeLeft);
    case Key::Right: case Key::D: return Swipe(GestureKind::SwipeRight);
    case Key::Up: case Key::W: return Swipe(GestureKind::SwipeUp);
    case Key::Down: case Key::S: return Swipe(GestureKind::SwipeDown);
    case Key::Space: return Swipe(GestureKind::DoubleTap);
    // Escape, Return, Tab, Backspace and the remaining letters have no binding.
    default: return {};
  }
}

Binding WindowKeyBinding(WindowKey key) {
  switch (key) {
    case WindowKey::F11: return {BoundAction::ToggleFullscreen};
    case WindowKey::F12: return {BoundAction::Screenshot};
  }
  // Reached only by a value outside the enum.
  return {};
}

Binding PadBinding(PadButton button) {
  switch (button) {
    case PadButton::DpadLeft: return Swipe(GestureKind::SwipeLeft);
    case PadButton::DpadRight: return Swipe(GestureKind::SwipeRight);
    case PadButton::DpadUp: case PadButton::A: return Swipe(GestureKind::SwipeUp);
    case PadButton::DpadDown: return Swipe(GestureKind::SwipeDown);
    case PadButton::X: case PadButton::Y: return Swipe(GestureKind::DoubleTap);
    // The gesture field keeps its default SwipeLeft here, so callers must check the action first.
    case PadButton::B: case PadButton::Back: case PadButton::Start: return {BoundAction::BackKey};
    case PadButton::Other: break;
  }
  return {};
}

// A direction of 0 counts as negative, giving left or up.
GestureKind StickGesture(StickAxis axis, int direction) {
  if (axis == StickAxis::X) return direction > 0 ? GestureKind::SwipeRight : GestureKind::SwipeLeft;
  return direction > 0 ? GestureKind::SwipeDown : GestureKind::SwipeUp;
}

}  // namespace bw
