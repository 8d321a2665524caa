#pragma once
// The opponent panel of the race HUD: the opponent's picture and live view, then the
// win or lose effect, counted once per race; and the result box that banks the run.
#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class AudioClip;
class GameObject;
class Image;
class Text;
}  // namespace bw

class RunEffectViewEnemy : public bw::Component {
  BW_COMPONENT(RunEffectViewEnemy, bw::Component)
 public:
  // How long the result effect shows when the panel has no animation to end it.
  static constexpr float kEffectSeconds = 2.0f;

  bw::Handle<bw::Text> textMessage;
  bw::Color colorWin{0, 1, 0, 1};
  bw::Color colorLose{1, 0, 0, 1};
  std::shared_ptr<bw::AudioClip> audioEffect;
  bw::Handle<bw::Image> avatarEnemy;
  bw::Handle<bw::Image> imageCheck;
  bw::Handle<bw::GameObject> imageLoading;
  bool statusRun = false;
  bw::Handle<bw::GameObject> modelResultOnline;
  bool mesWin = true;
  std::string stringTitle;
  int bonusCoins = 0;
  // The opponent's distance while it is known (a ghost's); may be none.
  bw::Handle<bw::Text> textDistance;
  // False for a race against a ghost: its result leaves the race counters alone.
  bool countsRace = true;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<RunEffectViewEnemy>& m);

  void ResetView();
  // The race starts: the panel is reset now, and the main page's own reset a little later
  // leaves a result that came in between.
  void BeginRace();
  void StartView(bool gameWin);
  void HideEffect();
  // Shows the opponent's distance in track units, or hides it when negative.
  void ShowOpponentDistance(double distance);

 private:
  bool effectEnded_ = true;
  bool pageResetDue_ = false;
  long long shownDistance_ = -1;  // the main page's reset of this race is still to come
};

class MessageResultOnline : public bw::Component {
  BW_COMPONENT(MessageResultOnline, bw::Component)
 public:
  bw::Handle<bw::Text> textButOkay;
  bw::Handle<bw::Text> textResult;  // the race's outcome, and a milestone's bonus

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageResultOnline>& m);

  void ShowMessageBox();
  void UpdateLanguages();
  void ButtonOkayClick();
};
