/*
 * Runs the mission and challenge offer boxes: shows the offer in use, or fetches one from the
 * service for the player to accept. OfferController holds the shared flow, and its two subclasses
 * supply the records, texts, address and checks. StartShowMessage shows a valid stored record or
 * starts Fetch; a usable reply becomes the new record, and AcceptNew copies it into use, saves it
 * and applies it. The records live in Modules, so the run works on the same strings.
 * OfferBoxButtons passes clicks on a box to the controller that owns it.
 */
#include "game/progression/OfferController.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/core/OfferRecords.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"

BW_DEFINE_COMPONENT_TYPE(OfferController)
BW_REGISTER_COMPONENT(MissionsController)
BW_REGISTER_COMPONENT(ChallengeController)
BW_REGISTER_COMPONENT(OfferBoxButtons)

namespace {
// An offer record is one short line; anything longer is not one.
constexpr std::size_t kMaxRecordBytes = 4096;

// Compares with every language, because the caption may have been written before the language
// changed and UpdateLanguage does not rewrite it.
bool IsCancelCaption(const std::string& caption) {
  const auto& all = AllLanguages::menuCancel.texts();
  return std::find(all.begin(), all.end(), caption) != all.end();
}
}  // namespace

void OfferController::Fields(bw::FieldVisitor& v) {
  v("messageBox", messageBox);
  v("parentContent", parentContent);
  v("imageButApplyCancel", imageButApplyCancel);
  v("colorApply", colorApply);
  v("colorCancel", colorCancel);
  v("requestTime", requestTime);
  v("maxTime", maxTime);
  v("textTitle", textTitle);
  v("textInfo", textInfo);
  v("textNote", textNote);
  v("textNoContent", textNoContent);
  v("textApplyCancel", textApplyCancel);
}

void OfferController::RegisterMethods(bw::MethodBinder<OfferController>& m) {
  m.Add("StartShowMessage", &OfferController::StartShowMessage);
  m.Add("UpdateLanguage", &OfferController::UpdateLanguage);
  m.Add("HandleFailLoad", &OfferController::HandleFailLoad);
  m.Add("SetValueContent", &OfferController::SetValueContent);
  m.Add("ButtonApplyCancelClick", &OfferController::ButtonApplyCancelClick);
  m.Add("ButtonCloseClick", &OfferController::ButtonCloseClick);
  m.Add("PrepareMessages", &OfferController::PrepareMessages);
}

// Keeps a reply from changing the offer while the controller is disabled.
void OfferController::OnDisable() { EndFetch(); }

void OfferController::UpdateLanguage() {
  const Keys k = LanguageKeys();
  const int lang = Modules::indexLanguage;
  UiHelpers::SetTextFontA(textTitle.get(), (*k.title)[lang]);
  UiHelpers::SetTextFontA(textNote.get(), (*k.note)[lang]);
  UiHelpers::SetTextFontA(textNoContent.get(), (*k.noContent)[lang]);
  if (bw::Text* info = textInfo.get()) {
    info->font = UiHelpers::FontB();
    info->text = (*k.info)[lang];
  }
  // Only the font changes here. The caption depends on whether an offer is in use, so ShowButton
  // writes it.
  if (textApplyCancel) textApplyCancel->font = UiHelpers::FontA();
}

// The caption is also state: ButtonApplyCancelClick reads it to tell cancelling from applying, so
// it must be changed through here together with the colour.
void OfferController::ShowButton(bool cancel) {
  UiHelpers::SetText(textApplyCancel.get(),
                     (cancel ? AllLanguages::menuCancel : AllLanguages::menuApply)[Modules::indexLanguage]);
  if (imageButApplyCancel) imageButApplyCancel->color = cancel ? colorCancel : colorApply;
}

// Also the starting look: StartShowMessage calls it before anything is known, so the box says
// there is no content until a record is shown.
void OfferController::HandleFailLoad() {
  ShowButton(false);
  Modules::SetShown(textNoContent ? &textNoContent->gameObject() : nullptr, true);
  Modules::SetShown(parentContent.get(), false);
}

void OfferController::SetValueContent(std::string dataString) {
  if (IsValid(dataString)) ShowRecord(dataString);
}

void OfferController::StartShowMessage(bool updateLanguages) {
  if (updateLanguages) UpdateLanguage();
  HandleFailLoad();
  std::string& use = RecordUse();
  if (!use.empty() && !IsValid(use)) {
    // A stored record the game cannot use (damaged, or from an older service) is dropped.
    use.clear();
    // Saved straight away, so the stored copy is cleared along with the one in memory.
    SaveUse();
  }
  if (!use.empty()) {
    EndFetch();
    // An offer is already held, so a waiting automatic accept must not take another.
    AutoGet() = false;
    Modules::SetShown(textNoContent ? &textNoContent->gameObject() : nullptr, false);
    Modules::SetShown(parentContent.get(), true);
    ShowRecord(use);
    ShowButton(true);
    TakeIntoUse();
    return;
  }
  TakeIntoUse();  // nothing of an earlier offer stays on the track
  StartFetch();
}

// Can be called with nothing running. It stops the coroutine as well as the request, so no later
// step of Fetch can act on the aborted request.
void OfferController::EndFetch() {
  if (fetching_) StopCoroutine(routine_);
  fetching_ = false;
  if (request_) request_->Abort();
  request_.reset();
}

void OfferController::StartFetch() {
  // Ends the previous fetch first, so a controller has at most one under way.
  EndFetch();
  // Set before the coroutine starts because Fetch clears it itself; the other order could leave it
  // true after a fetch that had already finished.
  fetching_ = true;
  routine_ = StartCoroutine(Fetch());
}

bw::Routine OfferController::Fetch() {
  bw::RequestOptions options;
  options.timeoutSeconds = std::max(0.1f, maxTime);
  options.maxBytes = kMaxRecordBytes;
  request_ = bw::Web().PostForm(Link(), {{"table", Table()}}, options);
  // The local pointer keeps the request alive after request_ is reset below, while its reply is
  // still being read.
  const std::shared_ptr<bw::WebRequest> request = request_;
  // The lower bound keeps elapsed growing even if requestTime is 0, so the loop ends. With
  // requestTime 0.1 and maxTime 5 it waits about 50 times.
  const float poll = std::max(0.01f, requestTime);
  float elapsed = 0;
  while (!request->IsDone() && elapsed < maxTime) {
    co_await bw::Seconds{poll};
    elapsed += poll;
  }
  // Both are cleared before the reply is handled, so an EndFetch from here on finds nothing to
  // stop or abort.
  fetching_ = false;
  request_.reset();
  if (!request->IsDone()) {
    // The limit ends the fetch: a reply after it is never read.
    request->Abort();
    HandleFailLoad();
    co_return;
  }
  // An offer taken meanwhile is not replaced.
  if (!RecordUse().empty()) co_return;
  // A failed request becomes empty text and so takes the same path as an empty, "null" or
  // unreadable reply: the box shows no content.
  const std::string text = request->HasError() ? std::string{} : OfferRecords::Trim(request->Text());
  if (text.empty() || text == "null" || !IsValid(text)) {
    HandleFailLoad();
    co_return;
  }
  // The old record sent again counts as no offer, unless the new day flag is set; then the same
  // text is accepted.
  if (!NewDay() && text == RecordOld()) {
    HandleFailLoad();
    co_return;
  }
  // Stored before it is shown, because AcceptNew copies RecordNew and not what is on the screen.
  RecordNew() = text;
  Modules::SetShown(textNoContent ? &textNoContent->gameObject() : nullptr, false);
  Modules::SetShown(parentContent.get(), true);
  ShowRecord(text);
  ShowButton(false);
  if (AutoGet()) AcceptNew();
}

void OfferController::AcceptNew() {
  if (RecordNew().empty()) return;
  ShowButton(true);
  // The order matters: the record is put in use before TakeIntoUse, which for the challenge looks
  // at that record to decide whether to clear the word lists.
  RecordUse() = RecordNew();
  SaveUse();
  TakeIntoUse();
  // The automatic accept works once; a later offer waits for the button unless the flag is set
  // again.
  AutoGet() = false;
}

void OfferController::ButtonApplyCancelClick() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // Cancelling empties the record in use, saves that, resets the progress and asks for another
  // offer at once. The record must be empty before StartFetch, because Fetch drops its reply while
  // one is in use.
  if (textApplyCancel && IsCancelCaption(textApplyCancel->text)) {
    ShowButton(false);
    RecordUse().clear();
    SaveUse();
    TakeIntoUse();
    StartFetch();
    return;
  }
  // The no-content label is hidden exactly when a record has been put on view, so it tells whether
  // there is an offer to accept. With none, the button just closes the box.
  const bool onView = textNoContent && !textNoContent->gameObject().activeSelf();
  if (onView)
    AcceptNew();
  else
    ButtonCloseClick();
}

// Does not itself end a running fetch; that is left to OnDisable, a new fetch or the time limit.
void OfferController::ButtonCloseClick() {
  SaveUse();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  bw::GameObject* box = messageBox.get();
  if (!box) return;
  RunLinks::Trigger(box, "TriClose");
  if (!RunLinks::AnimatorUses(box, "TriClose")) box->SetActive(false);
}

// ---- missions ----------------------------------------------------------------------

void MissionsController::Fields(bw::FieldVisitor& v) {
  OfferController::Fields(v);
  v("iconRequire", iconRequire);
  v("iconResult", iconResult);
  v("numRequire", numRequire);
  v("numResult", numResult);
}

void MissionsController::RegisterMethods(bw::MethodBinder<MissionsController>& m) {
  m.Add("GetNewMissions", &MissionsController::GetNewMissions);
  m.Add("GetValueMissions", &MissionsController::GetValueMissions);
  // A name of its own lets the page renew the mission texts alone, though both controllers share
  // the base method.
  m.Add("ChangeLanguageMissions", &MissionsController::UpdateLanguage);
}

// These accessors return references into Modules, so clearing or assigning through them in the
// base class changes the game's own record.
std::string& MissionsController::RecordUse() const { return Modules::dataMissionsUse; }
std::string& MissionsController::RecordNew() const { return Modules::dataMissionsNew; }
const std::string& MissionsController::RecordOld() const { return Modules::dataMissionsOld; }
bool& MissionsController::AutoGet() const { return Modules::autoGetMissions; }
bool MissionsController::NewDay() const { return Modules::newMissions; }
const std::string& MissionsController::Link() const { return Modules::linkGetMissions; }
void MissionsController::TakeIntoUse() const { Modules::ResetMissions(); }
void MissionsController::SaveUse() const { Modules::SaveDataMissions(); }

OfferController::Keys MissionsController::LanguageKeys() const {
  return {&AllLanguages::menuMissions, &AllLanguages::menuTitleMissions, &AllLanguages::menuNoteMissions,
          &AllLanguages::menuNoMissions};
}

bool MissionsController::IsValid(const std::string& record) const {
  return OfferRecords::ReadMission(record, static_cast<int>(Modules::listMissions.size())).has_value();
}

void MissionsController::ShowRecord(const std::string& record) {
  const auto offer = OfferRecords::ReadMission(record, static_cast<int>(Modules::listMissions.size()));
  if (!offer) return;
  // itemKind indexes the list without a check here, so it depends on ReadMission being given the
  // size of this same list.
  if (iconRequire) iconRequire->sprite = Modules::listMissions[static_cast<std::size_t>(offer->itemKind)].icon;
  UiHelpers::SetText(numRequire.get(), "x" + offer->countText);
  // A reward kind beyond the icon list leaves the old icon in place, while the amount below is
  // still written.
  if (iconResult && offer->rewardKind < static_cast<int>(Modules::listIconBonus.size()))
    iconResult->sprite = Modules::listIconBonus[static_cast<std::size_t>(offer->rewardKind)];
  UiHelpers::SetText(numResult.get(), "x" + offer->amountText);
}

// ---- challenge ---------------------------------------------------------------------

void ChallengeController::Fields(bw::FieldVisitor& v) {
  OfferController::Fields(v);
  v("textValueText", textValueText);
}

void ChallengeController::RegisterMethods(bw::MethodBinder<ChallengeController>& m) {
  m.Add("GetNewChallenge", &ChallengeController::GetNewChallenge);
  m.Add("GetValueChallenge", &ChallengeController::GetValueChallenge);
  m.Add("ChangeLanguageChallenge", &ChallengeController::UpdateLanguage);
}

std::string& ChallengeController::RecordUse() const { return Modules::dataChallengeUse; }
std::string& ChallengeController::RecordNew() const { return Modules::dataChallengeNew; }
const std::string& ChallengeController::RecordOld() const { return Modules::dataChallengeOld; }
bool& ChallengeController::AutoGet() const { return Modules::autoGetChallenge; }
bool ChallengeController::NewDay() const { return Modules::newChallenge; }
const std::string& ChallengeController::Link() const { return Modules::linkGetChallenge; }
void ChallengeController::SaveUse() const { Modules::SaveDataChallenge(); }

void ChallengeController::TakeIntoUse() const {
  // ResetChallenge runs in both cases; the word lists are emptied after it only when no record is
  // in use.
  Modules::ResetChallenge();
  // With no record in use the word of the one abandoned must not stay on the track.
  if (Modules::dataChallengeUse.empty()) {
    Modules::listTextRequire.clear();
    Modules::listTextColect.clear();
  }
}

OfferController::Keys ChallengeController::LanguageKeys() const {
  return {&AllLanguages::menuChallenge, &AllLanguages::menuTitleChallenge, &AllLanguages::menuNoteChallenge,
          &AllLanguages::menuNoChallenge};
}

bool ChallengeController::IsValid(const std::string& record) const {
  // ShowRecord reads with the same letter set, so a record accepted here can also be shown.
  return OfferRecords::ReadChallenge(record, OfferRecords::LettersWithModels()).has_value();
}

void ChallengeController::ShowRecord(const std::string& record) {
  if (const auto offer = OfferRecords::ReadChallenge(record, OfferRecords::LettersWithModels()))
    UiHelpers::SetText(textValueText.get(), offer->word);
}

// ---- the box's buttons -------------------------------------------------------------

void OfferBoxButtons::RegisterMethods(bw::MethodBinder<OfferBoxButtons>& m) {
  m.Add("ButtonApplyCancelClick", &OfferBoxButtons::ButtonApplyCancelClick);
  m.Add("ButtonCloseClick", &OfferBoxButtons::ButtonCloseClick);
}

// The buttons sit on the box while the controller may be on another object, so each click searches
// the world's components for the one whose messageBox is this object. The base class cast finds
// either kind of offer. Controllers being destroyed are passed over, and with no match the click
// does nothing.
OfferController* OfferBoxButtons::Controller() const {
  for (bw::Component* c : world().components())
    if (auto* box = dynamic_cast<OfferController*>(c); box && !box->isDestroying() && box->messageBox.get() == &gameObject())
      return box;
  return nullptr;
}

void OfferBoxButtons::ButtonApplyCancelClick() {
  if (OfferController* c = Controller()) c->ButtonApplyCancelClick();
}

void OfferBoxButtons::ButtonCloseClick() {
  if (OfferController* c = Controller()) c->ButtonCloseClick();
}
