/*
 * Turns pointer events into tints, clicks and switches. Pointer down and up keep a pressed flag,
 * and ApplyTint() derives the tint from it and IsInteractable(). It runs again every LateUpdate,
 * so a change to `interactable` or to a canvas group above shows without a further call.
 */
#include "engine/ui/Button.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFields.h"

namespace bw {

void Selectable::Fields(FieldVisitor& v) {
  v("interactable", interactable);
  v("targetGraphic", targetGraphic);
  v("colors", colors);
}

void Selectable::RegisterMethods(MethodBinder<Selectable>& m) {
  m.Add("SetInteractable", &Selectable::SetInteractable);
}

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupStateOf(gameObject()).interactable;
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Cleared without asking IsInteractable(), so a control disabled while held does not stay
  // pressed.
  pressed_ = false;
  ApplyTint();
}

void Selectable::EngineDisable() {
  pressed_ = false;
  if (Graphic* g = graphic()) g->tint = Color{};
}

void Selectable::ApplyTint() {
  Graphic* g = graphic();
  if (!g) return;
  // Tested before pressed_, so a control disabled in mid-press shows as disabled.
  if (!IsInteractable())
    g->tint = colors.disabledColor;
  else if (pressed_)
    g->tint = colors.pressedColor;
  else
    g->tint = colors.normalColor;
}

void Button::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("onClick", onClick);
}

void Button::RegisterMethods(MethodBinder<Button>& m) { m.Add("Press", &Button::Press); }

void Button::Press() {
  // Press is also bound by name, so the check belongs here and not only in the click handler.
  if (!IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Toggle::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("checkmark", checkmark);
  v("isOn", isOn_);
  v("onValueChanged", onValueChanged);
}

void Toggle::RegisterMethods(MethodBinder<Toggle>& m) { m.Add("SetIsOn", &Toggle::SetIsOn); }

// isOn_ is stored before listeners run, so they read the new value, and one that sets the same
// value again causes no second event. The checkmark is refreshed even when nothing changed.
void Toggle::Set(bool on, bool notify) {
  const bool changed = on != isOn_;
  isOn_ = on;
  Show();
  if (changed && notify) onValueChanged.Invoke(isOn_);
}

void Toggle::Show() {
  if (Graphic* g = checkmark.get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

BW_REGISTER_COMPONENT(Selectable)
BW_REGISTER_COMPONENT(Button)
BW_REGISTER_COMPONENT(Toggle)

static const ui_detail::EnumNames kButtonArgumentNames("Button", "argument", ui_detail::CallArgumentNames());
static const ui_detail::EnumNames kToggleArgumentNames("Toggle", "argument", ui_detail::CallArgumentNames());

}  // namespace bw
