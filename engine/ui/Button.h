#pragma once
// Controls the player presses. A selectable shows its state (normal, pressed,
// disabled) by tinting its target graphic; it is interactable only while its own
// flag and every canvas group above allow it.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace bw {

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  void Fields(FieldVisitor& v) {
    v("normalColor", normalColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
  }
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
  BW_COMPONENT(Selectable, Component)
 public:
  bool interactable = true;
  Handle<Graphic> targetGraphic;  // none: the graphic on this object, if any
  ColorBlock colors;

  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<Selectable>& m);

  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  void SetInteractable(bool on) { interactable = on; }
  Graphic* graphic() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void LateUpdate() override { ApplyTint(); }

 protected:
  // Engine hooks, so a subclass's OnEnable or OnDisable cannot skip them.
  void EngineEnable() override { ApplyTint(); }
  void EngineDisable() override;
  void ApplyTint();

 private:
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  BW_COMPONENT(Button, Selectable)
 public:
  UiEvent<> onClick;

  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<Button>& m);

  // What a click does; nothing while not interactable.
  void Press();
  void OnPointerClick(PointerEventData& e) override;
};

// An on/off switch: a click flips it; `checkmark` shows while on.
class Toggle : public Selectable, public IPointerClickHandler {
  BW_COMPONENT(Toggle, Selectable)
 public:
  Handle<Graphic> checkmark;
  UiEvent<bool> onValueChanged;

  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<Toggle>& m);

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }

  void Awake() override { Show(); }
  void Start() override { Show(); }
  void OnPointerClick(PointerEventData& e) override;

 private:
  void Set(bool on, bool notify);
  void Show();
  bool isOn_ = true;
};

}  // namespace bw
