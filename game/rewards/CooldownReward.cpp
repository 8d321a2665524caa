/*
 * Offers a free reward in exchange for a wait and a rewarded video. Opening the box fills its
 * texts and starts a once-a-second UpdateTime, which judges the saved stamp and sets allowClick,
 * the button and the progress bar from it. A click on a ready box saves a new stamp and requests
 * the video, whose completion comes back through CallReward. The two subclasses differ in the
 * stamp, item, texts and stock count they supply.
 */
#include "game/rewards/CooldownReward.h"

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/LanguageFonts.h"
#include "game/rewards/ADSController.h"
#include "game/rewards/FreeRewardWait.h"

BW_DEFINE_COMPONENT_TYPE(CooldownReward)
BW_REGISTER_COMPONENT(CooldownKey)
BW_REGISTER_COMPONENT(CooldownSkis)

namespace {
void ButtonSound() { Modules::PlayAudioClipFree(Modules::audioButton, false); }
}  // namespace

void CooldownReward::Fields(bw::FieldVisitor& v) {
  v("secondsCooldown", secondsCooldown);
  v("runProgress", runProgress);
  v("textNumMenu", textNumMenu);
  v("messageBox", messageBox);
  v("textTitle", textTitle);
  v("textInfo", textInfo);
  v("textStatus", textStatus);
  v("buttonViewAds", buttonViewAds);
}

void CooldownReward::RegisterMethods(bw::MethodBinder<CooldownReward>& m) {
  m.Add("ShowMessageBox", &CooldownReward::ShowMessageBox);
  m.Add("CallStart", &CooldownReward::ShowMessageBox);  // how the main page opens its boxes
  m.Add("UpdateTime", &CooldownReward::UpdateTime);
  m.Add("ButtonViewAdsClick", &CooldownReward::ButtonViewAdsClick);
  m.Add("CallReward", &CooldownReward::CallReward);
  m.Add("ButtonCloseClick", &CooldownReward::ButtonCloseClick);
}

// A hidden box needs no timer; ShowMessageBox starts it again at the next opening.
void CooldownReward::OnDisable() { CancelInvoke("UpdateTime"); }

void CooldownReward::ShowMessageBox() {
  const Kind k = kind();
  const int lang = Modules::indexLanguage;
  SetLanguageText(textTitle.get(), (*k.title)[lang]);
  SetLanguageText(textInfo.get(), (*k.info)[lang], true);
  // Provisional, from the bar as it was last drawn; UpdateTime below judges the stamp itself and
  // overwrites this.
  ShowStatus(runProgress && runProgress->fillAmount >= 1);
  // Opening again must not add a second timer to the first.
  CancelInvoke("UpdateTime");
  UpdateTime();
  // The first repeat comes a second from now, hence the direct call before it.
  InvokeRepeating("UpdateTime", 1, 1);
}

void CooldownReward::ShowStatus(bool ready) {
  const int lang = Modules::indexLanguage;
  SetLanguageText(textStatus.get(), ready ? AllLanguages::menuClickView[lang] : AllLanguages::menuPleaseWait[lang]);
  if (bw::Button* b = buttonViewAds.get()) b->SetInteractable(ready);
}

void CooldownReward::UpdateTime() {
  // A clock set back restarts the wait; the player keeps what they have.
  const FreeRewardWait w = UpdateFreeRewardWait(kind().stamp, secondsCooldown);
  allowClick = w.ready;
  ShowStatus(w.ready);
  if (runProgress) runProgress->fillAmount = w.fill;
}

void CooldownReward::ButtonViewAdsClick() {
  ButtonSound();
  if (!allowClick) return;
  ADSController* ads = ADSController::Instance;
  // This check comes before the stamp is saved, so a scene without adverts does not cost the
  // player the wait already served.
  if (!ads) {
    bw::DebugLog("Free reward: no advert controller in the scene");
    return;
  }
  const Kind k = kind();
  // The wait starts again whether or not the video is watched.
  SaveFreeRewardStamp(k.stamp, rewards::UtcNow());
  allowClick = false;
  ShowStatus(false);
  if (runProgress) runProgress->fillAmount = 0;
  // Set before the request, because CallReward hands no item to RewardKeysSkis.
  Modules::itemBonusViewAds = k.item;
  // The video can outlast the box; the handle then gives null and the completion does nothing.
  bw::Handle<CooldownReward> self(this);
  ads->RequestRewardBasedVideo(true, [self](bool watched) {
    if (CooldownReward* box = self.get()) box->CallReward(watched);
  });
}

void CooldownReward::CallReward(bool obj) {
  // False also arrives when the video has merely loaded, so it must not be treated as a refusal or
  // an error.
  if (!obj) return;
  Modules::RewardKeysSkis();
  UiHelpers::SetText(textNumMenu.get(), std::to_string(Stock()));
}

void CooldownReward::ButtonCloseClick() {
  ButtonSound();
  CancelInvoke("UpdateTime");
  RunLinks::Trigger(messageBox.get(), "TriClose");
}

CooldownReward::Kind CooldownKey::kind() const {
  // The first text is the prefix of the saved stamp: the UTC seconds lie under "GetKeyUtc".
  // Renaming it would lose a wait in progress.
  return {"GetKey", "Key", &AllLanguages::menuGetKeys, &AllLanguages::menuNoteKeys};
}
int CooldownKey::Stock() const { return Modules::totalKey; }

CooldownReward::Kind CooldownSkis::kind() const {
  return {"GetSkis", "Skis", &AllLanguages::menuGetHoverboard, &AllLanguages::menuNoteHoverboard};
}
int CooldownSkis::Stock() const { return Modules::totalSkis; }
