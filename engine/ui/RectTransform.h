#pragma once
// Rectangles of the user interface. Each element is placed against its parent's
// rectangle by anchors (fractions of the parent), a pivot (fraction of itself), a
// size on top of the anchored span and an offset of the pivot from the anchors.
// Canvas units have the origin at the bottom-left of the canvas; screen pixels are
// canvas units times the canvas's scale factor. The object's Transform contributes
// its local scale (x, y) about the pivot; rotation is not part of the UI model.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class Canvas;

struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;

  static UiRect MinMax(Vec2 a, Vec2 b);
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges count as inside.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool Overlaps(const UiRect& o) const;
  UiRect Intersect(const UiRect& o) const;  // empty (zero size) when apart
  friend bool operator==(const UiRect&, const UiRect&) = default;
  void Fields(FieldVisitor& v) {
    v("x", x);
    v("y", y);
    v("width", width);
    v("height", height);
  }
};

// Maps a point of one space into another: offset + scale * point.
struct UiPlacement {
  Vec2 offset{0.0f};
  Vec2 scale{1.0f};
  Vec2 Apply(Vec2 p) const { return offset + scale * p; }
  Vec2 Invert(Vec2 p) const;
  UiRect Apply(const UiRect& r) const { return UiRect::MinMax(Apply(r.min()), Apply(r.max())); }
  UiRect Invert(const UiRect& r) const { return UiRect::MinMax(Invert(r.min()), Invert(r.max())); }
  UiPlacement Then(const UiPlacement& inner) const { return {Apply(inner.offset), scale * inner.scale}; }
};

// Where an object sits in its canvas. Objects in a canvas without a RectTransform
// fill their parent's rectangle.
struct UiGeometry {
  Canvas* canvas = nullptr;  // null: the object is in no canvas and has no geometry
  UiRect rect;               // in the object's own space, origin at its pivot
  UiPlacement toCanvas;      // own space -> canvas units
  UiPlacement toParent;      // own space -> the parent's own space
};
UiGeometry ComputeGeometry(const GameObject& object);
// The canvas's own geometry, and a child's from its parent's (for walks down a tree).
UiGeometry CanvasGeometry(Canvas& canvas);
UiGeometry PlaceChild(const UiGeometry& parent, const GameObject& child);

class RectTransform : public Component {
  BW_COMPONENT(RectTransform, Component)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100.0f, 100.0f};
  Vec2 anchoredPosition{0.0f, 0.0f};

  void Fields(FieldVisitor& v) override;

  // Own space (origin at the pivot).
  UiRect rect() const { return ComputeGeometry(gameObject()).rect; }
  UiRect CanvasRect() const;
  UiRect ScreenRect() const;
  // The root canvas this element is drawn in, or null.
  Canvas* canvas() const { return ComputeGeometry(gameObject()).canvas; }

  Vec2 ScreenToLocal(Vec2 screen) const;
  Vec2 LocalToScreen(Vec2 local) const;
  bool ContainsScreenPoint(Vec2 screen) const { return ScreenRect().Contains(screen); }

  // Changes sizeDelta so the rectangle is `size` long on the axis (0 = x, 1 = y)
  // with the anchors it has.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Stretches to the parent's rectangle with no margin.
  void FillParent();
};

}  // namespace bw
