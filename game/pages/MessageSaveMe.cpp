/*
 * Offers a continue for a limited time and ends the run if it is not taken. StartShowMessage fills
 * the box and arms the countdown, FixedUpdate advances it, and a timeout or a tap outside leads to
 * EndRun. The flag mesShow is shared by all these paths: whichever finishes first clears it, and
 * the others then do nothing.
 */
#include "game/pages/MessageSaveMe.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"

BW_REGISTER_COMPONENT(MessageSaveMe)

void MessageSaveMe::Fields(bw::FieldVisitor& v) {
  v("iconCooldown", iconCooldown);
  v("textKey", textKey);
  v("totalTextKey", totalTextKey);
  v("timeCooldown", timeCooldown);
  v("mesShow", mesShow);
  v("totalTime", totalTime);
  v("tunTime", tunTime);
  v("butShareVideo", butShareVideo);
  v("textSaveMe", textSaveMe);
  v("textButUpVideo", textButUpVideo);
}

void MessageSaveMe::RegisterMethods(bw::MethodBinder<MessageSaveMe>& m) {
  m.Add("StartShowMessage", &MessageSaveMe::StartShowMessage);
  m.Add("ButtonSaveMeClick", &MessageSaveMe::ButtonSaveMeClick);
  m.Add("PanelOutsideClick", &MessageSaveMe::PanelOutsideClick);
}

void MessageSaveMe::StartShowMessage() {
  Modules::SetStatusButShareVideo(butShareVideo.get());
  const int lang = Modules::indexLanguage;
  UiHelpers::SetTextFontA(textSaveMe.get(), AllLanguages::playSaveMe[lang]);
  UiHelpers::SetTextFontA(textButUpVideo.get(), AllLanguages::menuUpVideo[lang]);
  UiHelpers::SetText(totalTextKey.get(), std::to_string(Modules::totalKey));
  UiHelpers::SetText(textKey.get(), std::to_string(Modules::CostSaveMe()));
  if (iconCooldown) iconCooldown->fillAmount = 1;
  // The seconds are turned into a number of steps, because FixedUpdate counts calls and not time.
  totalTime = Modules::SecondsToTimePerFrame(timeCooldown);
  tunTime = 0;
  mesShow = true;
}

void MessageSaveMe::FixedUpdate() {
  if (!mesShow) return;
  // At 75 of 150 steps the icon is half full. It reaches 0 on the last step and the run ends on
  // the next one. A totalTime of 0 skips this branch, so nothing is divided by it.
  if (tunTime < totalTime) {
    ++tunTime;
    if (iconCooldown)
      iconCooldown->fillAmount =
          std::clamp(1.0f - static_cast<float>(tunTime) / static_cast<float>(totalTime), 0.0f, 1.0f);
    return;
  }
  // Cleared before EndRun, so nothing called from there can find the box still counting and end
  // the run twice.
  mesShow = false;
  EndRun();
  gameObject().SetActive(false);
}

void MessageSaveMe::EndRun() {
  // When the first bonus is shown, HandleGameOver is not called here; the close button of
  // MessageBonusFirst calls it.
  if (Modules::bonusFirst < 1)
    Modules::ShowBonusFirst();
  else
    Modules::HandleGameOver();
}

void MessageSaveMe::ButtonSaveMeClick() {
  // Only while the box is shown and counting: a second tap while it closes must not
  // charge again.
  if (!mesShow || tunTime >= totalTime || !gameObject().activeInHierarchy()) return;
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // A refused continue opens the keys box instead. This box closes in both cases without calling
  // EndRun.
  if (!Modules::HandleReborn()) {
    if (bw::GameObject* keys = Modules::mesNotEnoughKey.get()) {
      keys->SetActive(true);
      keys->SendMessage("CallStart");
      RunLinks::Trigger(keys, "TriOpen");
    }
  }
  RunLinks::Trigger(&gameObject(), "TriClose");
  tunTime = 0;
  mesShow = false;
}

void MessageSaveMe::PanelOutsideClick() {
  // A tap outside a box that no longer counts (closing after a continue, or handed to the
  // keys box) ends nothing.
  if (!mesShow) return;
  mesShow = false;
  EndRun();
  gameObject().SetActive(false);
}
