/*
 * Pins down which action and gesture each key, pad button and stick direction stands for. The
 * bindings are plain lookups from an input to a value, so tables of cases cover them with no
 * window, device or frame loop. Keyboard and pad lead to the same few gestures, and a change to a
 * binding has to be matched by a change to its row here.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"

namespace {

using bw::BoundAction;
using bw::GestureKind;
using bw::Key;
using bw::PadButton;

TEST(KeyBindingsTest, KeysAndPadButtonsDoWhatThePlayerIsToldTheyDo) {
  struct KeyCase {
    Key key;
    BoundAction action;
    GestureKind gesture;
  } keys[] = {
      {Key::Left, BoundAction::Gesture, GestureKind::SwipeLeft},   {Key::A, BoundAction::Gesture, GestureKind::SwipeLeft},
      {Key::Right, BoundAction::Gesture, GestureKind::SwipeRight}, {Key::D, BoundAction::Gesture, GestureKind::SwipeRight},
      {Key::Up, BoundAction::Gesture, GestureKind::SwipeUp},       {Key::W, BoundAction::Gesture, GestureKind::SwipeUp},
      {Key::Down, BoundAction::Gesture, GestureKind::SwipeDown},   {Key::S, BoundAction::Gesture, GestureKind::SwipeDown},
      {Key::Space, BoundAction::Gesture, GestureKind::DoubleTap},
      // Escape reaches the game as the back key itself; other letters are only typed.
      {Key::Escape, BoundAction::None, GestureKind::SwipeLeft},   {Key::Q, BoundAction::None, GestureKind::SwipeLeft},
      {Key::Return, BoundAction::None, GestureKind::SwipeLeft},
  };
  // The gesture is compared only where the action is Gesture. In the other rows SwipeLeft merely
  // fills the field and says nothing about what the binding holds.
  for (const auto& c : keys) {
    const bw::Binding b = bw::KeyBinding(c.key);
    // The key is printed as a number on failure, because a scoped enum has no stream output of its
    // own.
    EXPECT_EQ(b.action, c.action) << static_cast<int>(c.key);
    if (c.action == BoundAction::Gesture) {
      EXPECT_EQ(b.gesture, c.gesture) << static_cast<int>(c.key);
    }
  }
  // Window keys are an enum apart from the game's keys and have their own lookup.
  EXPECT_EQ(bw::WindowKeyBinding(bw::WindowKey::F11).action, BoundAction::ToggleFullscreen);
  EXPECT_EQ(bw::WindowKeyBinding(bw::WindowKey::F12).action, BoundAction::Screenshot);

  struct PadCase {
    PadButton button;
    BoundAction action;
    GestureKind gesture;
  } pads[] = {
      {PadButton::DpadLeft, BoundAction::Gesture, GestureKind::SwipeLeft},
      {PadButton::DpadRight, BoundAction::Gesture, GestureKind::SwipeRight},
      {PadButton::DpadUp, BoundAction::Gesture, GestureKind::SwipeUp},
      {PadButton::A, BoundAction::Gesture, GestureKind::SwipeUp},
      {PadButton::DpadDown, BoundAction::Gesture, GestureKind::SwipeDown},
      {PadButton::X, BoundAction::Gesture, GestureKind::DoubleTap},
      {PadButton::Y, BoundAction::Gesture, GestureKind::DoubleTap},
      {PadButton::B, BoundAction::BackKey, GestureKind::SwipeLeft},
      {PadButton::Back, BoundAction::BackKey, GestureKind::SwipeLeft},
      {PadButton::Start, BoundAction::BackKey, GestureKind::SwipeLeft},
      {PadButton::Other, BoundAction::None, GestureKind::SwipeLeft},
  };
  // Same rule as for the keys: a BackKey or None row checks the action alone.
  for (const auto& c : pads) {
    const bw::Binding b = bw::PadBinding(c.button);
    EXPECT_EQ(b.action, c.action) << static_cast<int>(c.button);
    if (c.action == BoundAction::Gesture) {
      EXPECT_EQ(b.gesture, c.gesture) << static_cast<int>(c.button);
    }
  }
  // The second argument is the direction of the push along the axis, 1 or -1.
  EXPECT_EQ(bw::StickGesture(bw::StickAxis::X, 1), GestureKind::SwipeRight);
  EXPECT_EQ(bw::StickGesture(bw::StickAxis::X, -1), GestureKind::SwipeLeft);
  EXPECT_EQ(bw::StickGesture(bw::StickAxis::Y, 1), GestureKind::SwipeDown);  // the stick's y grows downwards
  EXPECT_EQ(bw::StickGesture(bw::StickAxis::Y, -1), GestureKind::SwipeUp);
}

}  // namespace
