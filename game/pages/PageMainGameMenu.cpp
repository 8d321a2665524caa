// The main page's menu buttons and boxes, the in-run item buttons, the menu counters,
// the mission and challenge panels, the rival display, recording and the page's texts.
#include <algorithm>
#include <cctype>

#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/rewards/Recorder.h"
#include "game/online/SocialBoxes.h"
#include "game/pages/ButtonItemBuy.h"
#include "game/pages/PageMainGame.h"

namespace {
std::string Upper(std::string s) {
  // The cast matters: std::toupper is undefined for negative values, which bytes above 127 become
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void PlayButton() { Modules::PlayAudioClipFree(Modules::audioButton, false); }
}  // namespace

void PageMainGame::OpenPage(const ObjectLink& container) {
  PlayButton();
  Modules::SetShown(containMainGame.get(), false);
  Modules::SetShown(container.get(), true);
  RunLinks::StartPage(container.get());
}

// The box is activated before the message and the trigger, so both reach an active object. A
// missing box is skipped, and a null prepare sends no message.
void PageMainGame::OpenBox(const ObjectLink& box, const char* prepare) {
  if (!box) return;
  box->SetActive(true);
  if (prepare) box->SendMessage(prepare);
  RunLinks::Trigger(box.get(), "TriOpen");
}

// A box that is not set counts as closed. CanPause and ShowRateBox both rely on this list, so a
// new box has to be added here before it can hold them back.
bool PageMainGame::CheckNoMessageShow() const {
  for (const ObjectLink* b : {&mesSetting, &mesPauseGame, &mesSaveMeBox, &mesNotEnoughKey, &getSkisBox, &getKeysBox,
                              &missionsBox, &challengeBox, &listLanguageBox, &mesCountTime, &rateBox, &shareFBBox,
                              &inviteFBBox, &networkBox, &roomBox, &findOpponentsBox, &bonusFirstBox, &resultOnlineBox})
    if (*b && (*b)->activeSelf()) return false;
  return true;
}

// The time scale must be exactly 1, so a run that is already stopped or running at another speed
// cannot be paused.
bool PageMainGame::CanPause() const {
  return InPlay() && RunLinks::TimeScale() == 1 && !mesAniStart && CheckNoMessageShow() && !Modules::startViewOnline;
}

void PageMainGame::ButtonRankingClick() { OpenPage(containAchievement); }
void PageMainGame::ButtonHeroClick() { OpenPage(containHeroConstruct); }
void PageMainGame::ButtonShopClick() { OpenPage(containShopItem); }

void PageMainGame::ButtonOnlineClick() {
  PlayButton();
  OpenBox(findOpponentsBox, "CallStart");
}

void PageMainGame::ButtonSkisMenuClick() {
  PlayButton();
  OpenBox(getSkisBox, "CallStart");
}

void PageMainGame::ButtonKeyMenuClick() {
  PlayButton();
  OpenBox(getKeysBox, "CallStart");
}

void PageMainGame::ButtonMissionsClick() {
  PlayButton();
  // This goes to the page's own object and not to the box. MissionsController binds the name to
  // UpdateLanguage, so its captions are renewed before the box opens, and OpenBox needs no prepare
  // message.
  gameObject().SendMessage("ChangeLanguageMissions");
  OpenBox(missionsBox, nullptr);
}

void PageMainGame::ButtonChallengeClick() {
  PlayButton();
  gameObject().SendMessage("ChangeLanguageChallenge");
  OpenBox(challengeBox, nullptr);
}

void PageMainGame::ButtonSettingClick() {
  PlayButton();
  OpenBox(mesSetting, "StartShowMessage");
}

void PageMainGame::ButtonPauseGameClick() {
  // Only in play: not during the start, the resume countdown, a box, or after the run.
  if (!CanPause()) return;
  PlayButton();
  OpenBox(mesPauseGame, "ShowMessageBox");
}

void PageMainGame::ButtonRateClick() {
  PlayButton();
  OpenBox(rateBox, "CallStart");
}

void PageMainGame::ButtonShareFacebook() {
  social::ButtonShareFacebook(shareFBBox ? shareFBBox->GetComponent<MessageShareFB>() : nullptr);
}

void PageMainGame::ButtonInviteFacebook() {
  social::ButtonInviteFacebook(inviteFBBox ? inviteFBBox->GetComponent<MessageInviteFB>() : nullptr);
}

// Stricter than ButtonRateClick: the game must be in the menu state, the main page and its menu
// both active, and no listed box open, so the rate box cannot cover something else.
void PageMainGame::ShowRateBox() {
  if (Modules::statusGame != StatusGame::menu) return;
  if (!containMainGame || !containMainGame->activeSelf() || !containUIMenu || !containUIMenu->activeSelf()) return;
  if (!CheckNoMessageShow()) return;
  PlayButton();
  OpenBox(rateBox, "CallStart");
}

// ---- recording -------------------------------------------------------------------

// Through the run recorder, which knows whether this device can record at all.
void PageMainGame::ButtonRecord() {
  Recorder* rec = Recorder::Instance;
  if (!rec) return;
  bool ok = false;
  int next = statusRecord;
  // statusRecord is 0 with no take, 1 while recording and 2 while paused, so repeated taps go 0,
  // 1, 2, 1, 2 until a stop or a share sets it back to 0.
  if (statusRecord == 0) {
    ok = rec->StartRecord();
    next = 1;
  } else if (statusRecord == 1) {
    ok = rec->PauseRecord();
    next = 2;
  } else {
    ok = rec->ResumeRecord();
    next = 1;
  }
  // State and icon move on only when the recorder reports success, so a refused start leaves
  // statusRecord at 0 and the next tap tries to start again.
  if (ok) {
    statusRecord = next;
    if (imgRecordIcon) imgRecordIcon->color = next == 1 ? colorRecordStart : colorRecordStop;
  }
  ShowRecordButtons();
}

// Also at the page's reset and when the run stops, which is when the menu's upload
// button shows again: it follows the recorder here.
void PageMainGame::ButtonStopRecord() {
  if (Recorder* rec = Recorder::Instance; rec && rec->StopRecord()) {
    statusRecord = 0;
    if (imgRecordIcon) imgRecordIcon->color = colorRecordStop;
  }
  // The buttons are refreshed even when there is no recorder or it had nothing to stop, because
  // callers use this to bring them up to date.
  ShowRecordButtons();
}

// The share stops a take still running, and carries the best score.
void PageMainGame::ButtonUploadVideo(bw::GameObject* myButton) {
  Recorder* rec = Recorder::Instance;
  // The order of the tests matters: ShareRecord is called only once a recorder exists and reports
  // a video.
  if (rec && rec->isAvailableVideo && rec->ShareRecord()) {
    statusRecord = 0;
    if (imgRecordIcon) imgRecordIcon->color = colorRecordStop;
  }
  ShowRecordButtons();
  if (myButton) myButton->SendMessage("Disable");
}

// The menu's upload button follows the recorder; the run's stop button shows while a
// take is on.
void PageMainGame::ShowRecordButtons() {
  Modules::SetStatusButShareVideo(containUIMenu ? containUIMenu->FindChild("ButtonUploadVideo") : nullptr);
  Modules::SetShown(containUIPlay ? containUIPlay->FindChild("ButtonStopRecord") : nullptr, statusRecord != 0);
}

// ---- in-run item buttons ----------------------------------------------------------

void PageMainGame::CreateButtonItemBuys() {
  // The booster button sits 120 above the head start button when both are in stock, and takes the
  // place at 0 when there are no head starts.
  const float boosterY = Modules::totalHeadStart > 0 ? 120.0f : 0.0f;
  if (Modules::totalHeadStart > 0)
    CallButtonItemBuy(0, 0, Modules::iconHeadStart, Modules::totalHeadStart, "headStart");
  if (Modules::totalScoreBooster > 0)
    CallButtonItemBuy(0, boosterY, Modules::iconScoreBooster, Modules::totalScoreBooster, "scoreBooster");
  Modules::SetAllowHoverbike(false);
}

// The old copies go first, since CreateButtonItemBuys only adds and would otherwise lay a second
// set over them.
void PageMainGame::ReCreateButtonItemBuys() {
  RunLinks::DestroyChildren(containButtonBuy.get());
  CreateButtonItemBuys();
}

void PageMainGame::CallButtonItemBuy(float pointX, float pointY, std::shared_ptr<bw::Sprite> iconButton,
                                     int totalTime, const std::string& codeItem) {
  if (!panelShowBuyItems || !containButtonBuy) return;
  // panelShowBuyItems serves as the template and is left as it is. The copy is activated
  // explicitly, so it shows even if the template is kept inactive.
  bw::GameObject* copy = panelShowBuyItems->world().Instantiate(*panelShowBuyItems, containButtonBuy.get(), false);
  copy->SetActive(true);
  copy->SetName("ButtonItemBuy_" + codeItem);
  copy->transform().SetLocalPosition({pointX, pointY, 0});
  // The interface places the copy by its rectangle, not by the transform.
  if (auto* rt = copy->GetComponent<bw::RectTransform>()) rt->anchoredPosition = {pointX, pointY};
  copy->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  // codeItem tells the copy's ButtonItemBuy which item it stands for; the icon and number set
  // below are display only.
  if (auto* item = copy->GetComponent<ButtonItemBuy>()) item->codeItem = codeItem;
  if (auto* img = UiHelpers::ImageOf(copy->FindChild("Icon"))) img->sprite = std::move(iconButton);
  UiHelpers::SetText(UiHelpers::TextOf(copy->FindChild("Number")), std::to_string(totalTime));
  RunLinks::Trigger(copy, "TriOpen");
}

// ---- counters ---------------------------------------------------------------------

void PageMainGame::EffectAddSkisKeys() {
  if (Modules::statusGame != StatusGame::menu) return;
  if (Modules::totalSkis != oldValueSkis) {
    Modules::ShowPanelEffectAddPoint(Modules::totalSkis - oldValueSkis, {0, 0, 0}, parentSkis.get(), 0.3f);
    Invoke("UpdateNewTotalSkis", 0.3f);
    // Stored at once and not when the delayed text update runs, so a second call within the 0.3
    // seconds does not announce the same change again. The text update reads the total when it
    // fires and so shows the latest stock.
    oldValueSkis = Modules::totalSkis;
  }
  if (Modules::totalKey != oldValueKeys) {
    Modules::ShowPanelEffectAddPoint(Modules::totalKey - oldValueKeys, {0, 0, 0}, parentKey.get(), 0.3f);
    Invoke("UpdateNewTotalKey", 0.3f);
    oldValueKeys = Modules::totalKey;
  }
}

// The menu's totals under the counters show the same stock as the counters once they
// have counted; otherwise a purchase away from the menu left them a reset behind.
void PageMainGame::UpdateNewTotalSkis() {
  UiHelpers::SetText(textSkis.get(), std::to_string(Modules::totalSkis));
  UiHelpers::SetText(textTotalSkis.get(), std::to_string(Modules::totalSkis));
}
void PageMainGame::UpdateNewTotalKey() {
  UiHelpers::SetText(textKey.get(), std::to_string(Modules::totalKey));
  UiHelpers::SetText(textTotalKeys.get(), std::to_string(Modules::totalKey));
}
void PageMainGame::UpdateKeys() { UiHelpers::SetText(textTotalKeySave.get(), std::to_string(Modules::totalKey)); }
void PageMainGame::UpdateNeedKeys(int total) {
  UiHelpers::SetText(textNeedKeys.get(), AllLanguages::playKeyNeed[Modules::indexLanguage] + " " + std::to_string(total));
}

// ---- mission and challenge panels --------------------------------------------------

void PageMainGame::ShowMissionsChallenge() {
  // Both parts need a record in use and an offer. The values are refreshed before the panel shows,
  // so it does not open with old ones. The challenge panel is hidden again after 2 seconds; the
  // mission panel gets no such timer here.
  if (!Modules::dataMissionsUse.empty() && Modules::HasMissionOffer()) {
    Modules::UpdateValueMissions();
    Modules::SetShown(panelMissions.get(), true);
  }
  if (!Modules::dataChallengeUse.empty() && Modules::HasChallengeOffer()) {
    Modules::UpdateValueChallenge();
    Modules::SetShown(panelChallenge.get(), true);
    Invoke("AudoHideChallenge", 2);
  }
}

void PageMainGame::AudoHideChallenge() { Modules::SetShown(panelChallenge.get(), false); }

// ---- rival display ----------------------------------------------------------------

void PageMainGame::CheckAvatarEnemy() {
  if (!Modules::fbHighScore.empty()) {
    Runtime = 0;
    UpdateAvatarEnemy();
    return;
  }
  Runtime += 1;
  if (Runtime <= maxTime) {
    Invoke("CheckAvatarEnemy", 1);
    return;
  }
  Runtime = 0;
  UpdateAvatarEnemy();
}

void PageMainGame::UpdateAvatarEnemy() {
  if (!Modules::startViewOnline) {
    Modules::SetShown(panelHighScoreNow.get(), true);
  } else {
    Modules::SetShown(panelViewEnemy.get(), true);
    if (panelViewEnemy) panelViewEnemy->SendMessage("ResetView");
  }
  // totalScore is the score to show unless a rival is found; the last line of this method then
  // replaces it. It is set before the panel check, so totalScoreNow is renewed even without a
  // panel.
  Modules::totalScoreNow = Modules::totalScore;
  bw::GameObject* panel = panelHighScoreNow.get();
  if (!panel) return;
  auto* avatar = UiHelpers::ImageOf(panel->FindDescendant("Avatar"));
  auto* text = UiHelpers::TextOf(panel->FindDescendant("TextHighScore"));
  // All three lists must have an entry, because back() on an empty one is undefined. Their last
  // entries are read together as one rival.
  const bool rivals = !Modules::fbHighScore.empty() && !Modules::fbNameEnemy.empty() && !Modules::fbAvatarEnemy.empty();
  if (!rivals) {
    // Without a rival the player's own picture and name are shown, or the empty avatar and the
    // high score caption if no picture is loaded.
    if (Modules::fbMyAvatar) {
      if (avatar) avatar->sprite = Modules::fbMyAvatar;
      UiHelpers::SetText(text, Upper(Modules::fbName));
    } else {
      if (avatar) avatar->sprite = Modules::iconAvatarNull;
      UiHelpers::SetText(text, AllLanguages::playHighScore[Modules::indexLanguage]);
    }
    return;
  }
  // The name and score appear without waiting for the picture. Until LoadImage succeeds, the
  // avatar keeps the sprite it had.
  StartCoroutine(LoadImage(Modules::fbAvatarEnemy.back()));
  UiHelpers::SetText(text, Upper(Modules::fbNameEnemy.back()));
  Modules::totalScoreNow = Modules::fbHighScore.back();
}

// The address is taken by value because the coroutine goes on after its caller has returned, when
// a reference into the rival list might no longer hold.
bw::Routine PageMainGame::LoadImage(std::string url) {
  // Only a real address of this run's rival: "Null", empty and non-web addresses are
  // skipped, and an answer that arrives after the run ended is dropped.
  const auto isWeb = [](const std::string& u) { return u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0; };
  if (url.empty() || url == "Null" || !isWeb(url)) co_return;
  // Remembered before the wait and compared after it, so a picture asked for in one run cannot
  // land in the next.
  const int run = Modules::runSerial;
  bw::RequestOptions options;
  // At least one second is allowed, even if maxTime is set to 0.
  options.timeoutSeconds = std::max(1.0f, Modules::maxTime);
  options.maxBytes = 1024 * 1024;
  std::shared_ptr<bw::WebRequest> request = bw::Web().Get(url, options);
  while (!request->IsDone() && !request->HasError()) co_await bw::Seconds{0.1f};
  const bool current = run == Modules::runSerial;
  if (current && !request->HasError() && request->Status() == 200 && !request->Bytes().empty()) {
    // The byte limit bounds the download, but a small compressed file can unpack to a huge
    // picture, so the decoded size has its own limits.
    bw::ImageLimits limits;
    limits.maxBytes = options.maxBytes;
    limits.maxWidth = 2048;
    limits.maxHeight = 2048;
    limits.maxPixels = 2048 * 2048;
    bw::ImageResult image = bw::DecodeImage(request->Bytes(), limits);
    // The panel is looked up again here because it may have gone during the wait.
    if (image && panelHighScoreNow) {
      // The sprite takes at most a 128 by 128 piece of the texture from its origin and does not
      // shrink the picture: 200 by 100 gives 128 by 100.
      const int w = std::min(128, image.texture->Width());
      const int h = std::min(128, image.texture->Height());
      if (auto* avatar = UiHelpers::ImageOf(panelHighScoreNow->FindDescendant("Avatar")))
        avatar->sprite = bw::Sprite::Create(image.texture, bw::PixelRect{0, 0, w, h}, bw::Vec2(0, 0));
    }
  }
  // Reached by failed, outdated and undecodable answers as well, so the request is released in
  // those cases too.
  request->Release();
}

// ---- texts ------------------------------------------------------------------------

void PageMainGame::ChangeAllLanguage() {
  const int l = Modules::indexLanguage;
  // Pairs each label with its text list, so a new caption needs one more row here. Every list is
  // read at the same language index and must have an entry for it.
  const std::pair<const TextLink*, const TextList*> table[] = {
      {&textTapToPlay, &AllLanguages::menuTapToPlay},       {&textButMission, &AllLanguages::menuMissions},
      {&textButChallenge, &AllLanguages::menuChallenge},     {&textButUpVideo, &AllLanguages::menuUpVideo},
      {&textButTopRun, &AllLanguages::menuTopRun},           {&textButHero, &AllLanguages::menuHero},
      {&textButShop, &AllLanguages::menuShop},               {&textButOnline, &AllLanguages::menuOnline},
      {&textButApply, &AllLanguages::menuApply},             {&textButCancel, &AllLanguages::menuCancel},
      {&textFindOpponents, &AllLanguages::menuFindOpponents}, {&textTitleBonusFirst, &AllLanguages::playBonusTitle},
      {&textContentBonusFirst, &AllLanguages::playBonusContent},
      {&textButtonBonusFirst, &AllLanguages::playBonusButton}, {&textNoteGetFree, &AllLanguages::menuGetFree}};
  for (const auto& [label, list] : table) UiHelpers::SetTextFontA(label->get(), (*list)[l]);
  if (auto f = UiHelpers::FontA()) {
    // These two labels get only the font here. UpdateNeedKeys writes the text of textNeedKeys,
    // because it includes a number.
    if (textNeedKeys) textNeedKeys->font = f;
    if (auto* guide = RunLinks::ChildText(panelGameGuide.get(), "TextGuide")) guide->font = f;
  }
}
