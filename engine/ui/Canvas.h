#pragma once
// The root of a user interface: a screen-sized rectangle everything below is placed
// in. A CanvasScaler on the same object sets how canvas units map to pixels, so a
// page laid out for the reference screen keeps its proportions on any phone.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class Canvas : public Component {
  BW_COMPONENT(Canvas, Component)
 public:
  // Higher orders draw on top and are hit first; equal orders go by hierarchy order.
  int sortingOrder = 0;

  void Fields(FieldVisitor& v) override;

  // The screen in pixels: the one set here, else the current input's screen.
  Vec2 screenSize() const;
  void SetScreenSize(Vec2 pixels) { screenSize_ = pixels; }
  void ClearScreenSize() { screenSize_ = Vec2(0.0f); }
  // Pixels per canvas unit.
  float scaleFactor() const;
  // The canvas rectangle in canvas units (origin at its bottom-left).
  Vec2 size() const;
  // No canvas above it: it is a root and places what is below it.
  bool isRootCanvas() const;

 private:
  Vec2 screenSize_{0.0f, 0.0f};
};

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Component {
  BW_COMPONENT(CanvasScaler, Component)
 public:
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{480.0f, 800.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 follows the width, 1 the height, between blends
  float scaleFactor = 1;         // for ConstantPixelSize

  void Fields(FieldVisitor& v) override;
  // Pixels per canvas unit on a screen of that size.
  float ScaleFor(Vec2 screen) const;
};

// Fades and locks a whole branch: alpha multiplies every graphic below, and a
// group that is not interactable or does not block hits does so for all of it.
class CanvasGroup : public Component {
  BW_COMPONENT(CanvasGroup, Component)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Fields(FieldVisitor& v) override;
};

// Clips what is below it to its own rectangle, for drawing and for hits.
class RectMask : public Component {
  BW_COMPONENT(RectMask, Component)
};

// What the groups above an object allow (the object's own groups included).
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject& object);

}  // namespace bw
