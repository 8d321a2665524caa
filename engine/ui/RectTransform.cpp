/*
 * Resolves anchors, pivots, offsets and local scale into rectangles and converts points between
 * spaces. ComputeGeometry climbs to the topmost canvas, then applies PlaceChild once per object on
 * the way back down; the RectTransform queries convert its result to canvas units or screen
 * pixels. Nothing is cached, so each query repeats the walk and sees the latest fields. Outside a
 * canvas the rectangles are empty and the point conversions return their input.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace bw {

// Sorts the corners, so a rectangle mapped through a negative scale still has a width and height
// of at least zero.
UiRect UiRect::MinMax(Vec2 a, Vec2 b) {
  const Vec2 lo(std::min(a.x, b.x), std::min(a.y, b.y));
  const Vec2 hi(std::max(a.x, b.x), std::max(a.y, b.y));
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Rectangles that only share an edge count as overlapping.
bool UiRect::Overlaps(const UiRect& o) const {
  return x <= o.x + o.width && o.x <= x + width && y <= o.y + o.height && o.y <= y + height;
}

UiRect UiRect::Intersect(const UiRect& o) const {
  const Vec2 lo(std::max(x, o.x), std::max(y, o.y));
  const Vec2 hi(std::min(x + width, o.x + o.width), std::min(y + height, o.y + o.height));
  // Without this, rectangles that lie apart would yield a negative size.
  if (hi.x < lo.x || hi.y < lo.y) return {lo.x, lo.y, 0, 0};
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 UiPlacement::Invert(Vec2 p) const {
  // A zero scale squashes everything to the offset; map back to the origin then.
  const Vec2 d = p - offset;
  return {scale.x != 0 ? d.x / scale.x : 0.0f, scale.y != 0 ? d.y / scale.y : 0.0f};
}

namespace {

// The topmost canvas on the way up, which is the one that places everything below it.
const GameObject* RootCanvasObject(const GameObject& object, Canvas** canvas) {
  // The climb goes on after a match, so an outer canvas replaces a nested one.
  const GameObject* found = nullptr;
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (auto* c = o->GetComponent<Canvas>()) {
      found = o;
      *canvas = c;
    }
  }
  return found;
}

}  // namespace

// The canvas's own space is centred while canvas units start at the bottom left. For 800 by 600
// the rectangle begins at (-400, -300), and the offset (400, 300) brings that corner to (0, 0).
UiGeometry CanvasGeometry(Canvas& canvas) {
  UiGeometry g;
  const Vec2 size = canvas.size();
  g.canvas = &canvas;
  g.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  g.toCanvas = {size * 0.5f, Vec2(1.0f)};
  return g;
}

UiGeometry PlaceChild(const UiGeometry& parent, const GameObject& child) {
  UiGeometry g = parent;
  // The copy carries the parent's own toParent, which would be wrong here; a child without a
  // RectTransform shares its parent's space.
  g.toParent = {};
  auto* rt = child.GetComponent<RectTransform>();
  if (!rt) return g;
  const UiRect& p = parent.rect;
  // Along one axis, with a parent from -100 to 100, anchors 0 and 1, sizeDelta -20 and a centred
  // pivot: the span is 200, the size 180, the pivot lands at 0 and the rectangle runs from -90 to
  // 90.
  const Vec2 lo = p.min() + rt->anchorMin * p.size();
  const Vec2 hi = p.min() + rt->anchorMax * p.size();
  const Vec2 own = (hi - lo) + rt->sizeDelta;
  const Vec2 pivotAt = lo + (hi - lo) * rt->pivot + rt->anchoredPosition;
  const Vec3& s = child.transform().localScale();
  g.toParent = {pivotAt, Vec2(s.x, s.y)};
  g.toCanvas = parent.toCanvas.Then(g.toParent);
  g.rect = {-rt->pivot.x * own.x, -rt->pivot.y * own.y, own.x, own.y};
  return g;
}

UiGeometry ComputeGeometry(const GameObject& object) {
  Canvas* canvas = nullptr;
  const GameObject* root = RootCanvasObject(object, &canvas);
  if (!root) return {};
  // The objects from the canvas down, on the stack for any ordinary depth.
  constexpr std::size_t kDeep = 48;
  const GameObject* chain[kDeep];
  std::vector<const GameObject*> deeper;
  std::size_t n = 0;
  // The root is left out, since CanvasGeometry supplies its geometry.
  for (const GameObject* o = &object; o != root; o = o->parent()) {
    if (n < kDeep) chain[n++] = o;
    else deeper.push_back(o);
  }
  UiGeometry g = CanvasGeometry(*canvas);
  // The chain was collected from the object upwards, so the overflow holds the ancestors nearest
  // the canvas. It is applied first, and both parts are read backwards.
  for (auto it = deeper.rbegin(); it != deeper.rend(); ++it) g = PlaceChild(g, **it);
  for (std::size_t i = n; i-- > 0;) g = PlaceChild(g, *chain[i]);
  return g;
}

void RectTransform::Fields(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("pivot", pivot);
  v("sizeDelta", sizeDelta);
  v("anchoredPosition", anchoredPosition);
}

UiRect RectTransform::CanvasRect() const {
  const UiGeometry g = ComputeGeometry(gameObject());
  return g.toCanvas.Apply(g.rect);
}

UiRect RectTransform::ScreenRect() const {
  const UiGeometry g = ComputeGeometry(gameObject());
  if (!g.canvas) return {};
  const UiRect r = g.toCanvas.Apply(g.rect);
  const float k = g.canvas->scaleFactor();
  return {r.x * k, r.y * k, r.width * k, r.height * k};
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
  const UiGeometry g = ComputeGeometry(gameObject());
  if (!g.canvas) return screen;
  // A scale factor of zero or less is ignored rather than divided by.
  const float k = g.canvas->scaleFactor();
  return g.toCanvas.Invert(k > 0 ? screen / k : screen);
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const {
  const UiGeometry g = ComputeGeometry(gameObject());
  if (!g.canvas) return local;
  return g.toCanvas.Apply(local) * g.canvas->scaleFactor();
}

// sizeDelta is only what comes on top of the anchored span. For a size of 300 in a parent 400 wide
// with anchors 0.25 and 0.75, the span is 200 and sizeDelta becomes 100. An object with no parent
// gets the size as it is.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Vec2 parentSize(0.0f);
  if (auto* parent = gameObject().parent()) parentSize = ComputeGeometry(*parent).rect.size();
  sizeDelta[axis] = size - parentSize[axis] * (anchorMax[axis] - anchorMin[axis]);
}

void RectTransform::FillParent() {
  anchorMin = Vec2(0.0f);
  anchorMax = Vec2(1.0f);
  sizeDelta = Vec2(0.0f);
  anchoredPosition = Vec2(0.0f);
}

BW_REGISTER_COMPONENT(RectTransform)

}  // namespace bw
