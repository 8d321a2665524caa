#pragma once
// What the UI system tells components about pointers, selection and typing. A
// component takes part by deriving from the interfaces it cares about; the system
// finds the first object, from the one hit upwards, that has a live handler.
#include <string_view>

#include "engine/base/Math.h"

namespace bw {

class GameObject;
class UiSystem;

struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0.0f};       // screen pixels, origin bottom-left
  Vec2 delta{0.0f};          // since the previous event of this pointer
  Vec2 pressPosition{0.0f};  // where it went down
  GameObject* hit = nullptr;           // at a press or release: the topmost object hit there
  GameObject* pointerPress = nullptr;  // the object that took the press
  GameObject* pointerDrag = nullptr;   // the object that takes drags
  bool dragging = false;
  bool eligibleForClick = false;
  // A drag handler may clear this when the press starts to follow the pointer at once.
  bool useDragThreshold = true;
  float pressSeconds = 0;  // how long the pointer has been down (unscaled)
  UiSystem* system = nullptr;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
// Every frame after the press while the pointer stays down, to the press target.
class IPointerHeldHandler {
 public:
  virtual ~IPointerHeldHandler() = default;
  virtual void OnPointerHeld(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
// Down and up on the same handler, without a drag taking the press away.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
// At the press, to the object that would take a drag.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

// Editing keys as a text field understands them.
enum class EditKey { Backspace, Submit, Cancel };

// Typing, sent to the selected object.
class ITextInputHandler {
 public:
  virtual ~ITextInputHandler() = default;
  virtual void OnTextInput(std::string_view utf8) = 0;
  virtual void OnEditKey(EditKey key) = 0;
};

}  // namespace bw
