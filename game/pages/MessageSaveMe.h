#pragma once
// The save-me box after a crash: the cost of a continue and a 3-second countdown in
// physics steps. It acts only while shown and counting, so a tap while it closes can
// neither charge twice nor end a run that was just continued.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Image;
class Text;
class GameObject;
}  // namespace bw

class MessageSaveMe : public bw::Component {
  BW_COMPONENT(MessageSaveMe, bw::Component)
 public:
  bw::Handle<bw::Image> iconCooldown;
  bw::Handle<bw::Text> textKey;
  bw::Handle<bw::Text> totalTextKey;
  int timeCooldown = 3;
  bool mesShow = false;
  int totalTime = 0;
  int tunTime = 0;
  bw::Handle<bw::GameObject> butShareVideo;
  bw::Handle<bw::Text> textSaveMe;
  bw::Handle<bw::Text> textButUpVideo;

  void Fields(bw::FieldVisitor& v) override;
  void FixedUpdate() override;

  void StartShowMessage();
  void ButtonSaveMeClick();
  void PanelOutsideClick();

  static void RegisterMethods(bw::MethodBinder<MessageSaveMe>& m);

 private:
  void EndRun();
};
