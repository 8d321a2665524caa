#pragma once
// The pause box and its 3-2-1 resume countdown. The box stops the game time; only the
// countdown, whose figure counts on unscaled time, starts it again.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Text;
}  // namespace bw

class MessagePauseGame : public bw::Component {
  BW_COMPONENT(MessagePauseGame, bw::Component)
 public:
  bw::Handle<bw::GameObject> countTimeResume;
  bw::Handle<bw::GameObject> effectCount;
  bw::Handle<bw::GameObject> butShareVideo;
  bw::Handle<bw::Text> textSetting, textGoHome, textButUpVideo;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessagePauseGame>& m);
  void Update() override;

  void ShowMessageBox();
  void ButtonCloseClick();
  void ButtonHomeClick();
  void UpdateLanguages();

  // The guided run's instruction sits where the box and the countdown are drawn: it is put
  // away while the clock is stopped and comes back when the countdown lets the run go on.
  static void HoldGuide();
  static void ReleaseGuide();

 private:
  bool resuming_ = false;
  static bool guideHeld_;
};

class MessageTimeCount : public bw::Component {
  BW_COMPONENT(MessageTimeCount, bw::Component)
 public:
  bw::Handle<bw::GameObject> effectTimeShow;
  bw::Vec3 pointShow{0, -35, 0};
  int numberBegin = 3;
  bw::Handle<bw::Text> textStartIn;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageTimeCount>& m);
  void StartCount();
};

// One counting figure; its animation (on unscaled time) calls UpdateValueCount per count.
class UpdateCountTime : public bw::Component {
  BW_COMPONENT(UpdateCountTime, bw::Component)
 public:
  bw::Handle<bw::GameObject> parentMe;
  int timeBegin = 3;
  bw::Handle<bw::Text> myText;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<UpdateCountTime>& m);
  void Start() override;
  void UpdateValueCount();
};

class MessageBonusFirst : public bw::Component {
  BW_COMPONENT(MessageBonusFirst, bw::Component)
 public:
  static void RegisterMethods(bw::MethodBinder<MessageBonusFirst>& m);
  void ButtonCloseBox();
};
