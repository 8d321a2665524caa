/*
 * Moves a content rectangle inside a view by writing the content's anchoredPosition. Both
 * rectangles are first measured in the space of the content's parent, where a change of
 * anchoredPosition shifts the content by the same amount. A drag records its start and places the
 * content relative to it; LateUpdate derives a velocity from that movement while the drag lasts
 * and uses it to glide or spring back afterwards. LateUpdate also reports a changed normalized
 * position, whatever moved the content.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFields.h"

namespace bw {
namespace {

// A critically damped spring towards the target: eases in, never overshoots.
float SpringTowards(float current, float target, float& speed, float smoothTime, float dt) {
  // The floor keeps omega finite when the smoothing time is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float push = (speed + omega * change) * dt;
  speed = (speed - omega * push) * decay;
  float out = target + (change + push) * decay;
  // Never past the target.
  if ((target - current > 0) == (out > target)) {
    out = target;
    speed = 0;
  }
  return out;
}

// How far a pull of `overshoot` past the edge shows: less and less the further it goes.
float Rubber(float overshoot, float viewSize) {
  // With a view of 200, a pull of 100 shows as (1 - 1 / 1.275) * 200, about 43, and longer pulls
  // only approach the view's size.
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(overshoot) * 0.55f / viewSize + 1)) * viewSize * (overshoot < 0 ? -1.0f : 1.0f);
}

constexpr float kSettled = 0.001f;

}  // namespace

struct ScrollRect::Frame {
  UiRect content;  // grown to the view's size when smaller, about the content's pivot
  UiRect view;
  Vec2 pivot{0.0f};
};

void ScrollRect::Fields(FieldVisitor& v) {
  v("content", content);
  v("viewport", viewport);
  v("horizontal", horizontal);
  v("vertical", vertical);
  v("movementType", movementType);
  v("elasticity", elasticity);
  v("inertia", inertia);
  v("decelerationRate", decelerationRate);
  v("onValueChanged", onValueChanged);
}

// Fails when the content, its parent, a view or a canvas is missing; callers then leave the
// content where it is or report zero.
bool ScrollRect::Measure(Frame& f) const {
  RectTransform* c = content.get();
  if (!c || !c->gameObject().parent()) return false;
  const RectTransform* view = viewport.get() ? viewport.get() : GetComponent<RectTransform>();
  if (!view) return false;
  const UiGeometry cg = ComputeGeometry(c->gameObject());
  const UiGeometry pg = ComputeGeometry(*c->gameObject().parent());
  const UiGeometry vg = ComputeGeometry(view->gameObject());
  if (!cg.canvas || !vg.canvas) return false;
  f.content = cg.toParent.Apply(cg.rect);
  // The view need not be the content's parent, so its rectangle goes through canvas units to reach
  // that parent's space.
  f.view = pg.toCanvas.Invert(vg.toCanvas.Apply(vg.rect));
  f.pivot = c->pivot;
  for (int axis = 0; axis < 2; ++axis) {
    // Content 100 tall in a view of 300 has an excess of 200; with pivot.y at 1 the bottom drops
    // by 200 and the top stays put. Only this measured copy grows, not the element.
    const float excess = f.view.size()[axis] - f.content.size()[axis];
    if (excess <= 0) continue;
    if (axis == 0) {
      f.content.x -= excess * f.pivot.x;
      f.content.width += excess;
    } else {
      f.content.y -= excess * f.pivot.y;
      f.content.height += excess;
    }
  }
  return true;
}

Vec2 ScrollRect::Offset(const Frame& f, Vec2 delta) const {
  Vec2 offset(0.0f);
  if (movementType == MovementType::Unrestricted) return offset;
  const Vec2 lo = f.content.min() + delta, hi = f.content.max() + delta;
  const Vec2 vlo = f.view.min(), vhi = f.view.max();
  if (horizontal) {
    if (lo.x > vlo.x + kSettled)
      offset.x = vlo.x - lo.x;
    else if (hi.x < vhi.x - kSettled)
      offset.x = vhi.x - hi.x;
  }
  // The top edge wins, so a short list sits at the top of its view.
  if (vertical) {
    if (hi.y < vhi.y - kSettled)
      offset.y = vhi.y - hi.y;
    else if (lo.y > vlo.y + kSettled)
      offset.y = vlo.y - lo.y;
  }
  return offset;
}

void ScrollRect::MoveContentTo(Vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  c->anchoredPosition = p;
}

Vec2 ScrollRect::normalizedPosition() const {
  Frame f;
  if (!Measure(f)) return Vec2(0.0f);
  Vec2 out(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = f.content.size()[axis] - f.view.size()[axis];
    const float shown = f.view.min()[axis] - f.content.min()[axis];
    // Content that fits has nothing hidden to divide by, so the answer is simply one end or the
    // other.
    if (std::abs(hidden) < kSettled)
      out[axis] = shown > kSettled ? 1.0f : 0.0f;
    else
      out[axis] = shown / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
  Frame f;
  RectTransform* c = content.get();
  if (!Measure(f) || !c) return;
  Vec2 pos = c->anchoredPosition;
  for (int axis = 0; axis < 2; ++axis) {
    if (!std::isfinite(p[axis])) continue;
    const float hidden = f.content.size()[axis] - f.view.size()[axis];
    const float wantMin = f.view.min()[axis] - p[axis] * hidden;
    // Content of 500 in a view of 200 hides 300; p = 1 puts the content's lower edge 300 below the
    // view's, which lines up the upper edges.
    pos[axis] += wantMin - f.content.min()[axis];
  }
  MoveContentTo(pos);
  velocity_ = Vec2(0.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  Frame f;
  if (!c || !Measure(f)) return;
  const float dt = world().time().unscaledDeltaTime;
  const Vec2 offset = Offset(f, Vec2(0.0f));

  if (!dragging_ && dt > 0 && (offset != Vec2(0.0f) || velocity_ != Vec2(0.0f))) {
    Vec2 pos = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      if (!(axis == 0 ? horizontal : vertical)) {
        velocity_[axis] = 0;
        continue;
      }
      // Outside the edges the spring takes over from the glide, starting at its speed, and it
      // works with inertia off too.
      if (movementType == MovementType::Elastic && offset[axis] != 0) {
        float speed = velocity_[axis];
        pos[axis] = SpringTowards(pos[axis], pos[axis] + offset[axis], speed, elasticity, dt);
        velocity_[axis] = std::abs(speed) < 1 ? 0 : speed;
      } else if (inertia) {
        // The power makes the loss independent of the frame rate: at 0.135, half a second leaves
        // about 0.37 of the speed, in one step or in many.
        velocity_[axis] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
        if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
        pos[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // The frame was measured before this move, so the move goes in as the delta and the answer
      // is how much of it to take back.
      const Vec2 back = Offset(f, pos - c->anchoredPosition);
      pos += back;
      for (int axis = 0; axis < 2; ++axis)
        if (back[axis] != 0) velocity_[axis] = 0;
    }
    MoveContentTo(pos);
  }

  if (dragging_ && inertia && dt > 0 && hasPrevious_) {
    const Vec2 now = (c->anchoredPosition - previousPosition_) / dt;
    // Blends towards the latest speed, a fifth of the way at a dt of 0.02, so one uneven frame
    // does not decide the glide.
    velocity_ += (now - velocity_) * std::min(1.0f, dt * 10);
  }
  previousPosition_ = c->anchoredPosition;
  hasPrevious_ = true;

  const Vec2 n = normalizedPosition();
  if (n != lastNotified_) {
    // -1 on both axes marks that nothing was recorded yet, so the first position is stored without
    // an event.
    const bool first = lastNotified_ == Vec2(-1.0f);
    lastNotified_ = n;
    if (!first) onValueChanged.Invoke(n);
  }
}

void ScrollRect::EngineDisable() {
  dragging_ = false;
  velocity_ = Vec2(0.0f);
}

bool ScrollRect::PointerInContentParent(Vec2 screen, Vec2& out) const {
  const RectTransform* c = content.get();
  if (!c || !c->gameObject().parent()) return false;
  const UiGeometry pg = ComputeGeometry(*c->gameObject().parent());
  if (!pg.canvas) return false;
  out = pg.toCanvas.Invert(screen / pg.canvas->scaleFactor());
  return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = Vec2(0.0f); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  // From where the finger went down, so the content keeps under it past the drag threshold.
  if (!content.get() || !PointerInContentParent(e.pressPosition, pointerStart_)) return;
  contentStart_ = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* c = content.get();
  Vec2 here;
  Frame f;
  if (!dragging_ || !c || !PointerInContentParent(e.position, here) || !Measure(f)) return;
  // Computed from the start of the drag rather than from the current position, so the rubber
  // damping is not applied again to a position already damped.
  Vec2 pos = contentStart_ + (here - pointerStart_);
  if (!horizontal) pos.x = c->anchoredPosition.x;
  if (!vertical) pos.y = c->anchoredPosition.y;
  const Vec2 offset = Offset(f, pos - c->anchoredPosition);
  // The offset points back to the edge. Pulled 100 too far, the content first returns fully to it;
  // Elastic then gives back the damped part, about 43 in a view of 200.
  pos += offset;
  if (movementType == MovementType::Elastic)
    for (int axis = 0; axis < 2; ++axis)
      if (offset[axis] != 0) pos[axis] -= Rubber(offset[axis], f.view.size()[axis]);
  MoveContentTo(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

BW_REGISTER_COMPONENT(ScrollRect)

static const ui_detail::EnumNames kMovementNames("ScrollRect", "movementType",
                                                 {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
static const ui_detail::EnumNames kScrollArgumentNames("ScrollRect", "argument", ui_detail::CallArgumentNames());

}  // namespace bw
