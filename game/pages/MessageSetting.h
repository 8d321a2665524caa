#pragma once
// The settings box: music, game sounds, effects level, sensitivity, where rivals come
// from, the curved world and the language. Every change is stored at once.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Image;
class Slider;
class Text;
}  // namespace bw

class MessageSetting : public bw::Component {
  BW_COMPONENT(MessageSetting, bw::Component)
 public:
  bw::Handle<bw::Text> valueLanguage, valueVolumeBG, valueVolumeAT, valueReducedEffect, valueSkyEffect,
      valueCountryEnemy, valueCurvedWorld;
  bw::Handle<bw::Image> iconFlag;
  bw::Handle<bw::Slider> sliderSensitivity;
  bw::Handle<bw::GameObject> listLanguages;
  bw::Handle<bw::GameObject> curvedWorld;
  bw::Handle<bw::Text> textTitle, textLanguage, textBGMusic, textAGMusic, textLevelEffect, textSkyEffect,
      textSensitivity, textCompetitor, textCurvedWorld, textButtonPrivacyPolicy, textButtonQuitGame;

  void Fields(bw::FieldVisitor& v) override;
  void Update() override;

  void StartShowMessage();
  void ButtonLanguageClick();
  void ButtonVolumeBGClick();
  void ButtonVolumeATClick();
  void ButtonReducedEffects();
  void SliderSensitivity();
  void ButtonCountryEnemy();
  void ButtonCurvedWorld();
  void ButtonCloseMessage();
  void ButtonPrivacyPolicy();
  void ButtonQuitGame();
  static void RegisterMethods(bw::MethodBinder<MessageSetting>& m);

  // The stored sensitivity for a slider position: the value x 100 in 32-bit floats,
  // rounded half to even (0.545 gives 54).
  static int SensitivityFromSlider(float value);

 private:
  void ShowValues();
};
