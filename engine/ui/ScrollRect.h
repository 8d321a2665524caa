#pragma once
// A view that the player drags to move a larger content rectangle inside it. Past
// the edges the content gives like rubber (Elastic) and springs back once let go,
// stops hard (Clamped), or goes anywhere (Unrestricted). Let go while moving, the
// content glides on and slows down (inertia). Times are unscaled, so lists still
// scroll while the game is paused.
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace bw {

enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  BW_COMPONENT(ScrollRect, Component)
 public:
  Handle<RectTransform> content;
  Handle<RectTransform> viewport;  // none: this object's own rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the spring back takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second
  UiEvent<Vec2> onValueChanged;     // the normalized position

  void Fields(FieldVisitor& v) override;

  // 0..1 on each axis: (0, 0) shows the bottom-left end of the content, (1, 1) the top-right.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);

  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = Vec2(0.0f); }
  bool isDragging() const { return dragging_; }

  void LateUpdate() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 protected:
  void EngineDisable() override;

 private:
  struct Frame;  // content and view rectangles in the content's parent space
  bool Measure(Frame& f) const;
  // How far the content must move (after moving by `delta`) to sit back within the view.
  Vec2 Offset(const Frame& f, Vec2 delta) const;
  void MoveContentTo(Vec2 anchoredPosition);
  bool PointerInContentParent(Vec2 screen, Vec2& out) const;

  bool dragging_ = false;
  Vec2 velocity_{0.0f};
  Vec2 pointerStart_{0.0f};
  Vec2 contentStart_{0.0f};
  Vec2 previousPosition_{0.0f};
  bool hasPrevious_ = false;
  Vec2 lastNotified_{-1.0f};
};

}  // namespace bw
