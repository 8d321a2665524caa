#pragma once
// An in-run item button (head start or score booster): a tap spends one and starts it on
// the hero. During the guided first run only the head start works, and only at its step.
// The button's tap also pushes the other kind's button away.
#include <string>

#include "engine/scene/Component.h"

class ButtonItemBuy : public bw::Component {
  BW_COMPONENT(ButtonItemBuy, bw::Component)
 public:
  std::string codeItem;
  void Fields(bw::FieldVisitor& v) override { v("codeItem", codeItem); }
  static void RegisterMethods(bw::MethodBinder<ButtonItemBuy>& m);
  void SetCodeItem(std::string code) { codeItem = std::move(code); }
  void ClickButton();
  void RemoveGuide();
  // Pushes the other item buttons off the screen (each has a UiBody2D).
  void AddForeDown();

 private:
  void ShowCount(int count);
};
