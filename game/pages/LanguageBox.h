#pragma once
// The language box: one entry per supported language, each in its own language's font;
// choosing one stores it and refreshes the boxes and the page that are open behind it.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Text;
}  // namespace bw

class ButtonLanguage : public bw::Component {
  BW_COMPONENT(ButtonLanguage, bw::Component)
 public:
  int indexLang = 0;
  bw::Handle<bw::GameObject> listLanguageBox;

  void Fields(bw::FieldVisitor& v) override;
  void ClickButton();
  static void RegisterMethods(bw::MethodBinder<ButtonLanguage>& m);
};

class MessageListLanguage : public bw::Component {
  BW_COMPONENT(MessageListLanguage, bw::Component)
 public:
  bw::Handle<bw::GameObject> settingBox;
  bw::Handle<bw::GameObject> pauseBox;
  bw::Handle<bw::GameObject> contentList;  // holds one prepared child named "Item"
  bw::Handle<bw::Text> textTitle;

  void Fields(bw::FieldVisitor& v) override;
  void Update() override;

  void StartShowMessage();
  void ChangeLanguage(int indexLang);
  void CloseListLanguage();
  static void RegisterMethods(bw::MethodBinder<MessageListLanguage>& m);

  // Name of the entry template; copies are named apart so a reopening removes them.
  static constexpr const char* kItemName = "Item";
};
