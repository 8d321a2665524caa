#pragma once
// The rating box: sends the player to the store page once; after that it is not offered.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Text;
}

class MessageRate : public bw::Component {
  BW_COMPONENT(MessageRate, bw::Component)
 public:
  bw::Handle<bw::Text> textTitle, textNote, textButton;

  void Fields(bw::FieldVisitor& v) override;
  void StartShowMessage();
  void ButtonRateClick();
  void ButtonCloseClick();
  static void RegisterMethods(bw::MethodBinder<MessageRate>& m);
};
