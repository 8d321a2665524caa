#pragma once
// The not-enough-keys box of the continue offer: try the continue again, or end the run.
#include "engine/scene/Component.h"

class MessageBuyKeys : public bw::Component {
  BW_COMPONENT(MessageBuyKeys, bw::Component)
 public:
  // The save-me box opens it with "CallStart"; both names lead here.
  void StartShowMessage();
  void ButtonApply();
  void ButtonCancel();
  static void RegisterMethods(bw::MethodBinder<MessageBuyKeys>& m);

 private:
  void EndRunAndHide();
};
