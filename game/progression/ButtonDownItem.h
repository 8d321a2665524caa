#pragma once
// An entry of a scrolling item list that grows from a short to a tall height when
// tapped, over a few physics steps, closing the other open entries of its list; a tap
// low on the screen also moves the list so the growing entry stays in view.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class LayoutElement;
class ScrollRect;
class RectTransform;
}  // namespace bw

class ButtonDownItem : public bw::Component {
  BW_COMPONENT(ButtonDownItem, bw::Component)
 public:
  bw::Handle<bw::GameObject> listItems;
  float minHeightItem = 80;
  float maxHeightItem = 160;
  int timeRun = 10;
  bool statusOpen = false;
  bw::Handle<bw::RectTransform> objParent;
  bw::Handle<bw::ScrollRect> myScrollrect;
  float pointWorld = -1;
  float originElas = 0, originDeceler = 0;
  bw::Handle<bw::LayoutElement> layoutEdit;
  float stepRun = 0;
  bool mesRun = false;
  int runTime = 0;
  int typeRun = 1;
  bool pullUp = false;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ButtonDownItem>& m);
  void Start() override;
  void FixedUpdate() override;

  void ButtonClick();
  void ButtonDown();
  void ButtonUp();
  void CloseItemOther();
  void TurnOffEffectScroll();
  void TurnOnEffectScroll();
  // The tap's height in screen pixels (from the bottom), as ButtonDown reads it.
  static float TapHeight();
};
