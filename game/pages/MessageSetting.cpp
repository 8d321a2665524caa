/*
 * Shows the player's settings and changes them in place. The values live in Modules: a button
 * flips or cycles one, ShowValues redraws the whole set of values from there, and SaveSettingValue
 * stores the result. The slider follows the same path without the redraw. The language is chosen
 * in a separate box opened over this one, which also has first claim on the back key.
 */
#include "game/pages/MessageSetting.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/base/Math.h"
#include "engine/device/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/LanguageFonts.h"
#include "game/pages/LanguageBox.h"

BW_REGISTER_COMPONENT(MessageSetting)

namespace {

const TextList& OnOff(bool on) { return on ? AllLanguages::menuOn : AllLanguages::menuOff; }

// The stored number counts how much is taken away, so it runs against the label: 2 shows low, 1
// medium, and 0 or an unexpected value high.
const TextList& EffectLevel(int reducedEffect) {
  switch (reducedEffect) {
    case 2: return AllLanguages::menuLow;
    case 1: return AllLanguages::menuMedium;
    default: return AllLanguages::menuHigh;
  }
}

// Picks the entry for the current language and sets it through SetLanguageText, so titles and
// values go through the same routine.
void Show(const bw::Handle<bw::Text>& text, const TextList& list) { SetLanguageText(text.get(), list[Modules::indexLanguage]); }

void ButtonSound() { Modules::PlayAudioClipFree(Modules::audioButton, false); }

}  // namespace

void MessageSetting::Fields(bw::FieldVisitor& v) {
  v("valueLanguage", valueLanguage);
  v("valueVolumeBG", valueVolumeBG);
  v("valueVolumeAT", valueVolumeAT);
  v("valueReducedEffect", valueReducedEffect);
  v("valueSkyEffect", valueSkyEffect);
  v("valueCountryEnemy", valueCountryEnemy);
  v("valueCurvedWorld", valueCurvedWorld);
  v("iconFlag", iconFlag);
  v("sliderSensitivity", sliderSensitivity);
  v("listLanguages", listLanguages);
  v("curvedWorld", curvedWorld);
  v("textTitle", textTitle);
  v("textLanguage", textLanguage);
  v("textBGMusic", textBGMusic);
  v("textAGMusic", textAGMusic);
  v("textLevelEffect", textLevelEffect);
  v("textSkyEffect", textSkyEffect);
  v("textSensitivity", textSensitivity);
  v("textCompetitor", textCompetitor);
  v("textCurvedWorld", textCurvedWorld);
  v("textButtonPrivacyPolicy", textButtonPrivacyPolicy);
  v("textButtonQuitGame", textButtonQuitGame);
}

void MessageSetting::RegisterMethods(bw::MethodBinder<MessageSetting>& m) {
  m.Add("StartShowMessage", &MessageSetting::StartShowMessage);
  m.Add("ButtonLanguageClick", &MessageSetting::ButtonLanguageClick);
  m.Add("ButtonVolumeBGClick", &MessageSetting::ButtonVolumeBGClick);
  m.Add("ButtonVolumeATClick", &MessageSetting::ButtonVolumeATClick);
  m.Add("ButtonReducedEffects", &MessageSetting::ButtonReducedEffects);
  m.Add("SliderSensitivity", &MessageSetting::SliderSensitivity);
  m.Add("ButtonCountryEnemy", &MessageSetting::ButtonCountryEnemy);
  m.Add("ButtonCurvedWorld", &MessageSetting::ButtonCurvedWorld);
  m.Add("ButtonCloseMessage", &MessageSetting::ButtonCloseMessage);
  m.Add("ButtonPrivacyPolicy", &MessageSetting::ButtonPrivacyPolicy);
  m.Add("ButtonQuitGame", &MessageSetting::ButtonQuitGame);
}

// Turns the slider's fraction into whole hundredths. In the default rounding mode halves go to the
// even number: 0.125 gives 12.5 and then 12, while 0.375 gives 37.5 and then 38.
int MessageSetting::SensitivityFromSlider(float value) {
  const float scaled = value * 100.0f;
  return static_cast<int>(std::nearbyint(scaled));
}

// Refills the box for the current language, so it has to run again after a language change for the
// titles to follow.
void MessageSetting::StartShowMessage() {
  const int lang = Modules::indexLanguage;
  if (iconFlag) {
    auto flag = IconLang(lang);
    iconFlag->sprite = flag;
    // A language without a flag picture disables the image, so no empty or outdated flag is drawn.
    iconFlag->SetEnabled(flag != nullptr);
  }
  Show(textTitle, AllLanguages::menuSetting);
  Show(textLanguage, AllLanguages::menuLanguage);
  Show(textBGMusic, AllLanguages::menuBGMusic);
  Show(textAGMusic, AllLanguages::menuActionSound);
  Show(textLevelEffect, AllLanguages::menuLevelEffect);
  Show(textSkyEffect, AllLanguages::menuSkyEffect);
  Show(textSensitivity, AllLanguages::menuSensitivity);
  Show(textCompetitor, AllLanguages::menuCompititor);
  Show(textCurvedWorld, AllLanguages::menuCurvedWorld);
  Show(textButtonPrivacyPolicy, AllLanguages::menuPrivacyPolicy);
  Show(textButtonQuitGame, AllLanguages::menuQuitGame);
  ShowValues();
  // Filling the slider is not a change of the player's: nothing is stored for it.
  if (sliderSensitivity) sliderSensitivity->SetValueWithoutNotify(static_cast<float>(Modules::valueSensitivity) / 100.0f);
}

// Redraws the values from Modules and also switches the curvedWorld object, so a button needs only
// to change its value and call this.
void MessageSetting::ShowValues() {
  const int lang = Modules::indexLanguage;
  // The cast to an unsigned type lets one comparison catch both ends: a negative index becomes a
  // huge number, fails the test and gives an empty label, as does an index past the list.
  if (valueLanguage)
    SetLanguageText(valueLanguage.get(), static_cast<std::size_t>(lang) < AllLanguages::listLangShort.size()
                                             ? AllLanguages::listLangShort[static_cast<std::size_t>(lang)]
                                             : std::string());
  Show(valueVolumeBG, OnOff(Modules::volumeBackground == 1));
  Show(valueVolumeAT, OnOff(Modules::volumeAction == 1));
  Show(valueReducedEffect, EffectLevel(Modules::reducedEffect));
  Show(valueSkyEffect, OnOff(Modules::skyEffect == 1));
  Show(valueCountryEnemy, Modules::countryEnemy == 1 ? AllLanguages::menuCountry : AllLanguages::menuFriend);
  Show(valueCurvedWorld, OnOff(Modules::curvedWorld == 1));
  if (curvedWorld) curvedWorld->SetActive(Modules::curvedWorld == 1);
}

void MessageSetting::ButtonLanguageClick() {
  ButtonSound();
  if (!listLanguages) return;
  // The box is activated before its trigger is set and its contents are filled.
  listLanguages->SetActive(true);
  if (auto* animator = listLanguages->GetComponent<bw::Animator>()) animator->SetTrigger("TriOpen");
  if (auto* box = listLanguages->GetComponent<MessageListLanguage>()) box->StartShowMessage();
}

void MessageSetting::ButtonVolumeBGClick() {
  // Any value other than 1 counts as off, both here and in ShowValues, so a tap on it switches the
  // music on.
  Modules::volumeBackground = Modules::volumeBackground == 1 ? 0 : 1;
  ShowValues();
  bw::GameObject* camera =
      Modules::containMainGame ? Modules::GetChildGameObject(Modules::containMainGame.get(), "MainCamera") : nullptr;
  // Called after the flip whether the music went on or off, so PlayAudioClipLoop runs with the new
  // setting in place. Without a main container or a camera in it, a null transform is passed.
  Modules::PlayAudioClipLoop(Modules::audioBackgrond, camera ? &camera->transform() : nullptr);
  Modules::SaveSettingValue();
  ButtonSound();
}

void MessageSetting::ButtonVolumeATClick() {
  Modules::volumeAction = Modules::volumeAction == 1 ? 0 : 1;
  ShowValues();
  Modules::SaveSettingValue();
  // The click sound comes after the change, so it is requested under the new setting.
  ButtonSound();
}

void MessageSetting::ButtonReducedEffects() {
  // Each tap raises the effects by one level and wraps round: low (2), medium (1), high (0), then
  // low again. An unexpected value, shown as high, also goes to 2.
  if (Modules::reducedEffect == 2)
    Modules::reducedEffect = 1;
  else if (Modules::reducedEffect == 1)
    Modules::reducedEffect = 0;
  else
    Modules::reducedEffect = 2;
  ShowValues();
  Modules::SaveSettingValue();
  ButtonSound();
}

void MessageSetting::SliderSensitivity() {
  if (!sliderSensitivity) return;
  // Whole hundredths are stored, and StartShowMessage divides by 100 to place the slider again:
  // 0.45 is kept as 45 and comes back as 0.45.
  Modules::valueSensitivity = SensitivityFromSlider(sliderSensitivity->value());
  // The new value is applied before it is saved, so it takes effect while the box is still open.
  Modules::UpdateValueSensitivity();
  Modules::SaveSettingValue();
}

void MessageSetting::ButtonCountryEnemy() {
  // Switches between 1, shown as country, and 0, shown as friend; any other value is shown as
  // friend and goes to 0.
  Modules::countryEnemy = Modules::countryEnemy == 0 ? 1 : 0;
  ShowValues();
  Modules::SaveSettingValue();
  ButtonSound();
}

void MessageSetting::ButtonCurvedWorld() {
  Modules::curvedWorld = Modules::curvedWorld == 1 ? 0 : 1;
  ShowValues();
  Modules::SaveSettingValue();
  ButtonSound();
}

// Only sets the closing trigger; the object is not deactivated here.
void MessageSetting::ButtonCloseMessage() {
  ButtonSound();
  if (auto* animator = GetComponent<bw::Animator>()) animator->SetTrigger("TriClose");
}

void MessageSetting::ButtonPrivacyPolicy() { bw::App().OpenURL(GameSettings::PrivacyPolicyLink()); }

void MessageSetting::ButtonQuitGame() {
  ButtonSound();
  bw::App().Quit();
}

void MessageSetting::Update() {
  // This first test only looks at the key. TakeBackKey is called once the box is known to be
  // active and not covered, so the key is left for the language box when that is open.
  if (!RunLinks::BackKeyPressed() || !gameObject().activeInHierarchy()) return;
  // The language box opened over this one takes the back key for itself.
  if (listLanguages && listLanguages->activeInHierarchy()) return;
  if (RunLinks::TakeBackKey()) ButtonCloseMessage();
}
