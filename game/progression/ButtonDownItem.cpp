/*
 * Animates a list entry between its two heights through the layout element two parents up. The
 * button methods set a direction and raise mesRun; FixedUpdate then makes timeRun steps and
 * settles the final state on the tick after them. Opening also closes the entry's open neighbours
 * and stills the scroll view until the growth ends.
 */
#include "game/progression/ButtonDownItem.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"

BW_REGISTER_COMPONENT(ButtonDownItem)

void ButtonDownItem::Fields(bw::FieldVisitor& v) {
  v("listItems", listItems);
  v("minHeightItem", minHeightItem);
  v("maxHeightItem", maxHeightItem);
  v("timeRun", timeRun);
  v("statusOpen", statusOpen);
  v("objParent", objParent);
  v("myScrollrect", myScrollrect);
  v("pointWorld", pointWorld);
}

void ButtonDownItem::RegisterMethods(bw::MethodBinder<ButtonDownItem>& m) {
  m.Add("ButtonClick", &ButtonDownItem::ButtonClick);
  m.Add("ButtonDown", &ButtonDownItem::ButtonDown);
  m.Add("ButtonUp", &ButtonDownItem::ButtonUp);
}

void ButtonDownItem::Start() {
  if (bw::ScrollRect* s = myScrollrect.get()) {
    originElas = s->elasticity;
    originDeceler = s->decelerationRate;
  }
  // From 80 to 160 in 10 ticks makes a step of 8. With timeRun at zero or below there are no
  // steps, and the first tick goes straight to the final height.
  stepRun = timeRun > 0 ? (maxHeightItem - minHeightItem) / static_cast<float>(timeRun) : 0;
  bw::GameObject* p = gameObject().parent();
  bw::GameObject* gp = p ? p->parent() : nullptr;
  if (gp) layoutEdit = bw::Handle<bw::LayoutElement>(gp->GetComponent<bw::LayoutElement>());
}

float ButtonDownItem::TapHeight() {
  const bw::Input& in = bw::CurrentInput();
  const auto pointers = in.Pointers();
  return pointers.empty() ? in.MousePosition().y : pointers.front().position.y;
}

void ButtonDownItem::ButtonClick() {
  if (!statusOpen) {
    ButtonDown();
  } else if (!mesRun) {
    typeRun = -1;
    mesRun = true;
    runTime = 0;
  }
}

void ButtonDownItem::ButtonDown() {
  // A move under way is never reversed; the tap is dropped.
  if (mesRun) return;
  typeRun = 1;
  mesRun = true;
  runTime = 0;
  TurnOffEffectScroll();
  const float screenH = RunLinks::ScreenSize().y;
  // The tap is scaled from screen pixels to KTCScenes units before the comparison: with
  // KTCScenes.y at 800 on a 1600 pixel screen, a tap at 400 counts as 200.
  pullUp = TapHeight() * Modules::KTCScenes.y / screenH < pointWorld;
  CloseItemOther();
}

void ButtonDownItem::ButtonUp() {
  if (mesRun) return;
  typeRun = -1;
  mesRun = true;
  runTime = 0;
}

void ButtonDownItem::CloseItemOther() {
  bw::GameObject* list = listItems.get();
  if (!list) return;
  for (auto& child : list->children()) {
    bw::GameObject* all = child->FindDescendant("AllElements");
    bw::GameObject* but = all ? all->FindChild("ButDown") : nullptr;
    auto* other = but ? but->GetComponent<ButtonDownItem>() : nullptr;
    if (other && other != this && other->statusOpen && !other->mesRun) other->ButtonUp();
  }
}

void ButtonDownItem::TurnOffEffectScroll() {
  if (bw::ScrollRect* s = myScrollrect.get()) {
    s->elasticity = 0;
    s->decelerationRate = 0;
  }
}

void ButtonDownItem::TurnOnEffectScroll() {
  if (bw::ScrollRect* s = myScrollrect.get()) {
    s->elasticity = originElas;
    s->decelerationRate = originDeceler;
  }
}

void ButtonDownItem::FixedUpdate() {
  if (!mesRun) return;
  bw::LayoutElement* layout = layoutEdit.get();
  if (runTime < timeRun) {
    ++runTime;
    if (layout) layout->preferredHeight += static_cast<float>(typeRun) * stepRun;
    // statusOpen keeps its old value until the move ends, so this shifts the list while opening
    // and not while closing.
    if (objParent && !statusOpen && pullUp) objParent->anchoredPosition.y += static_cast<float>(typeRun) * stepRun;
    return;
  }
  if (typeRun > 0) {
    // Sets the exact height, which removes any rounding error summed up over the steps.
    if (layout) layout->preferredHeight = maxHeightItem;
    statusOpen = true;
    TurnOnEffectScroll();
  } else {
    if (layout) layout->preferredHeight = minHeightItem;
    statusOpen = false;
  }
  mesRun = false;
  pullUp = false;
}
