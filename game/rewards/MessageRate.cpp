/*
 * Fills the rating box in the current language, opens the store page on request and records that
 * the player went there, then closes the box by an animation trigger.
 */
#include "game/rewards/MessageRate.h"

#include "engine/base/Log.h"
#include "engine/device/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/LanguageFonts.h"

BW_REGISTER_COMPONENT(MessageRate)

void MessageRate::Fields(bw::FieldVisitor& v) {
  v("textTitle", textTitle);
  v("textNote", textNote);
  v("textButton", textButton);
}

void MessageRate::RegisterMethods(bw::MethodBinder<MessageRate>& m) {
  m.Add("StartShowMessage", &MessageRate::StartShowMessage);
  m.Add("CallStart", &MessageRate::StartShowMessage);  // how the main page opens its boxes
  m.Add("ButtonRateClick", &MessageRate::ButtonRateClick);
  m.Add("ButtonCloseClick", &MessageRate::ButtonCloseClick);
}

void MessageRate::StartShowMessage() {
  // Read at every opening, so a language changed in between shows the next time the box opens.
  const int lang = Modules::indexLanguage;
  SetLanguageText(textTitle.get(), AllLanguages::menuRate[lang]);
  SetLanguageText(textNote.get(), AllLanguages::menuNoteRate[lang], true);
  SetLanguageText(textButton.get(), AllLanguages::menuButtonRate[lang]);
}

void MessageRate::ButtonRateClick() {
  if (!bw::App().OpenURL(Modules::linkStoreGame)) bw::DebugLog("Rate: the store page could not be opened");
  // Set before SaveRateGame, so that the save can include the new value.
  Modules::clickRate = 1;
  Modules::SaveRateGame();
  RunLinks::Trigger(&gameObject(), "TriClose");
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

// Leaves clickRate alone and saves nothing, so closing does not count as having rated.
void MessageRate::ButtonCloseClick() {
  RunLinks::Trigger(&gameObject(), "TriClose");
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}
