/*
 * Turns a pointer position into a value within a range and shows that value by moving anchors. A
 * press or drag is projected onto the track as a fraction from 0 to 1, scaled to the range,
 * clamped and stored; then the fill and handle are updated and a change is announced. LateUpdate
 * clamps and updates again without an event, so direct edits to the range show up too.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/UiFields.h"

namespace bw {

void Slider::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("fillRect", fillRect);
  v("handleRect", handleRect);
  v("direction", direction);
  v("minValue", minValue);
  v("maxValue", maxValue);
  v("wholeNumbers", wholeNumbers);
  v("value", value_);
  v("onValueChanged", onValueChanged);
}

void Slider::RegisterMethods(MethodBinder<Slider>& m) {
  m.Add("SetValue", &Slider::SetValue).Add("SetNormalizedValue", &Slider::SetNormalizedValue);
}

int Slider::axis() const {
  return direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom ? 1 : 0;
}

bool Slider::reversed() const {
  return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

float Slider::Clamp(float v) const {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  // Rounding can leave the range: with limits 0.5 and 2.5, the value 2.5 rounds to 3 and the
  // second clamp brings it back to 2.
  if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Also holds for a range that runs backwards: from 10 to 0, the value 4 gives -6 / -10 = 0.6.
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  Set(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f), true);
}

void Slider::Set(float v, bool notify) {
  v = Clamp(v);
  // Compared after clamping, so pushing on past an end raises no further events.
  const bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::Awake() {
  value_ = Clamp(value_);
  UpdateVisuals();
}

void Slider::LateUpdate() {
  Selectable::LateUpdate();
  // Content may have changed the range or the value directly.
  value_ = Clamp(value_);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int ax = axis();
  const float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    auto* image = fill->GetComponent<Image>();
    if (image && image->imageType == ImageType::Filled) {
      // A Filled image shows the fraction through fillAmount, so its rectangle has to span the
      // whole track; moving the anchors as well would apply the fraction twice.
      image->fillAmount = t;
      fill->anchorMin[ax] = 0;
      fill->anchorMax[ax] = 1;
    } else if (reversed()) {
      fill->anchorMin[ax] = 1 - t;
      fill->anchorMax[ax] = 1;
    } else {
      fill->anchorMin[ax] = 0;
      fill->anchorMax[ax] = t;
    }
  }
  if (RectTransform* handle = handleRect.get()) {
    const float at = reversed() ? 1 - t : t;
    // Both anchors sit at one point, so the handle's length along the axis is just its sizeDelta
    // wherever it stands.
    handle->anchorMin[ax] = handle->anchorMax[ax] = at;
  }
}

const RectTransform* Slider::track() const {
  for (RectTransform* part : {handleRect.get(), fillRect.get()}) {
    if (!part) continue;
    if (GameObject* parent = part->gameObject().parent())
      if (auto* rt = parent->GetComponent<RectTransform>()) return rt;
  }
  return GetComponent<RectTransform>();
}

void Slider::FollowPointer(Vec2 screen) {
  const RectTransform* along = track();
  if (!along) return;
  const UiRect r = along->rect();
  const int ax = axis();
  const float length = r.size()[ax];
  if (length <= 0) return;
  const float p = along->ScreenToLocal(screen)[ax] - grip_;
  // On a track from -50 to 50, a pointer at 25 gives 75 / 100 = 0.75, or 0.25 when reversed.
  float t = std::clamp((p - r.min()[ax]) / length, 0.0f, 1.0f);
  if (reversed()) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  grip_ = 0;
  // Taking the handle keeps the offset, so the value does not jump under the finger.
  const RectTransform* handle = handleRect.get();
  const RectTransform* along = track();
  if (handle && along && handle->ContainsScreenPoint(e.position)) {
    const UiRect hr = handle->ScreenRect();
    const Vec2 centre = along->ScreenToLocal(hr.center());
    // A press at 12 on a handle centred at 10 leaves a grip of 2, which FollowPointer subtracts
    // from later positions.
    grip_ = along->ScreenToLocal(e.position)[axis()] - centre[axis()];
    return;
  }
  FollowPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  FollowPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

BW_REGISTER_COMPONENT(Slider)

static const ui_detail::EnumNames kSliderDirectionNames(
    "Slider", "direction", {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
static const ui_detail::EnumNames kSliderArgumentNames("Slider", "argument", ui_detail::CallArgumentNames());

}  // namespace bw
