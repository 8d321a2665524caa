#pragma once
// A value picked by dragging along a bar. Pressing anywhere on the bar jumps to that
// point; pressing the handle keeps the grip where the finger took it.
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace bw {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  BW_COMPONENT(Slider, Selectable)
 public:
  // The fill stretches from the start to the value (or, on a Filled image, fills to it).
  Handle<RectTransform> fillRect;
  // The handle sits at the value; its parent is the track the pointer is read along.
  Handle<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;

  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<Slider>& m);

  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void Awake() override;
  void LateUpdate() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;

 private:
  int axis() const;
  bool reversed() const;
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  const RectTransform* track() const;
  void FollowPointer(Vec2 screen);

  float value_ = 0;
  float grip_ = 0;  // where on the handle the press took it, along the axis
};

}  // namespace bw
