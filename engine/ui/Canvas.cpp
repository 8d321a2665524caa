/*
 * Works out how many pixels a canvas unit covers and what the groups on and above an object allow.
 * The screen size, set on the canvas or read from the input, goes through an enabled scaler on the
 * same object to give the scale, and dividing by that scale gives the canvas size. Group state is
 * computed afresh by a walk up the parents, so no cached result needs updating when a group or a
 * parent changes.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiFields.h"

namespace bw {

void Canvas::Fields(FieldVisitor& v) { v("sortingOrder", sortingOrder); }

Vec2 Canvas::screenSize() const {
  if (screenSize_.x > 0 && screenSize_.y > 0) return screenSize_;
  const Input& in = CurrentInput();
  return {static_cast<float>(in.ScreenWidth()), static_cast<float>(in.ScreenHeight())};
}

float Canvas::scaleFactor() const {
  auto* scaler = GetComponent<CanvasScaler>();
  const float k = scaler && scaler->enabled() ? scaler->ScaleFor(screenSize()) : 1.0f;
  // size() divides by this, so a zero, negative or non-finite scale falls back to 1.
  return k > 0 && std::isfinite(k) ? k : 1.0f;
}

Vec2 Canvas::size() const { return screenSize() / scaleFactor(); }

bool Canvas::isRootCanvas() const {
  for (const GameObject* o = gameObject().parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

void CanvasScaler::Fields(FieldVisitor& v) {
  v("uiScaleMode", uiScaleMode);
  v("referenceResolution", referenceResolution);
  v("screenMatchMode", screenMatchMode);
  v("matchWidthOrHeight", matchWidthOrHeight);
  v("scaleFactor", scaleFactor);
}

// With the default settings a 720x1280 screen against 480x800 gives kx 1.5 and ky 1.6; the width
// decides, so the scale is 1.5. Shrink would give 1.6.
float CanvasScaler::ScaleFor(Vec2 screen) const {
  if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  const float kx = screen.x / referenceResolution.x;
  const float ky = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(kx, ky);
    case ScreenMatchMode::Shrink:
      return std::max(kx, ky);
    case ScreenMatchMode::MatchWidthOrHeight:
    default: {
      // Blend in log space, so halfway between a 2x and an 8x fit is 4x, not 5x.
      const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
      return std::exp2(std::log2(kx) * (1 - t) + std::log2(ky) * t);
    }
  }
}

void CanvasGroup::Fields(FieldVisitor& v) {
  v("alpha", alpha);
  v("interactable", interactable);
  v("blocksRaycasts", blocksRaycasts);
  v("ignoreParentGroups", ignoreParentGroups);
}

GroupState GroupStateOf(const GameObject& object) {
  GroupState s;
  for (const GameObject* o = &object; o; o = o->parent()) {
    bool stop = false;
    o->ForEachComponent<CanvasGroup>([&](CanvasGroup& g) {
      if (!g.isActiveAndEnabled()) return;
      s.alpha *= std::clamp(g.alpha, 0.0f, 1.0f);
      s.interactable = s.interactable && g.interactable;
      s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts;
      stop = stop || g.ignoreParentGroups;
    });
    // Tested only after this object's own groups have counted, so a group that ignores its parents
    // still applies itself: alpha 0.5 below a parent's 0.5 stays 0.5 instead of 0.25.
    if (stop) break;
  }
  return s;
}

BW_REGISTER_COMPONENT(Canvas)
BW_REGISTER_COMPONENT(CanvasScaler)
BW_REGISTER_COMPONENT(CanvasGroup)
BW_REGISTER_COMPONENT(RectMask)

static const ui_detail::EnumNames kScaleModeNames(
    "CanvasScaler", "uiScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});
// The numbers repeat the values of ScreenMatchMode, so a change to the enum must be made here too.
static const ui_detail::EnumNames kMatchModeNames(
    "CanvasScaler", "screenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});

}  // namespace bw
