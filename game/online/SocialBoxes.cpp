/*
 * Runs the share and invite boxes and the button actions that lead to them. A press on the main
 * page either acts at once or fills a box's captions and opens it; the box's own button then
 * performs the action and closes the box. Both routes to an invitation end in InviteWithReward,
 * whose callback pays coins out of a shared budget in Modules and saves the coin total and the
 * budget.
 */
#include "game/online/SocialBoxes.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/online/FacebookController.h"

BW_REGISTER_COMPONENT(MessageShareFB)
BW_REGISTER_COMPONENT(MessageInviteFB)

namespace {

// Writes the entry for the current language in font list A or B. When that list has no font for
// the language, the text keeps the font it already has.
void SetCaption(const bw::Handle<bw::Text>& text, const TextList& entry, bool fontB) {
  if (!text) return;
  const int lang = Modules::indexLanguage;
  text->SetRichText(entry[lang]);  // our own table: its colour markup is meant
  const auto& fonts = fontB ? AllLanguages::listFontLangB : AllLanguages::listFontLangA;
  if (lang >= 0 && static_cast<std::size_t>(lang) < fonts.size() && fonts[lang]) text->font = fonts[lang];
}

void Open(bw::Component& box) {
  box.gameObject().SetActive(true);
  if (auto* animator = box.gameObject().GetComponent<bw::Animator>()) animator->SetTrigger("TriOpen");
}

void Close(bw::Component& box) {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // With an animator the object stays active here, so that the close animation can play.
  if (auto* animator = box.gameObject().GetComponent<bw::Animator>()) {
    animator->SetTrigger("TriClose");
  } else {
    box.gameObject().SetActive(false);  // no close animation to hide it
  }
}

}  // namespace

void MessageShareFB::Fields(bw::FieldVisitor& v) {
  v("textTitle", textTitle);
  v("textNote", textNote);
  v("textButton", textButton);
}
void MessageShareFB::RegisterMethods(bw::MethodBinder<MessageShareFB>& m) {
  // Both names run the same method, which only refills the captions.
  m.Add("CallStart", &MessageShareFB::StartShowMessage);
  m.Add("StartShowMessage", &MessageShareFB::StartShowMessage);
  m.Add("ButtonShareClick", &MessageShareFB::ButtonShareClick);
  m.Add("ButtonCloseClick", &MessageShareFB::ButtonCloseClick);
}
void MessageShareFB::StartShowMessage() {
  SetCaption(textTitle, AllLanguages::menuShare, false);
  SetCaption(textNote, AllLanguages::menuNoteShare, true);
  SetCaption(textButton, AllLanguages::menuButtonShare, false);
}
void MessageShareFB::ButtonShareClick() {
  social::ClickShareFB();
  ButtonCloseClick();
}
void MessageShareFB::ButtonCloseClick() { Close(*this); }

void MessageInviteFB::Fields(bw::FieldVisitor& v) {
  v("textTitle", textTitle);
  v("textNote", textNote);
  v("textButton", textButton);
}
void MessageInviteFB::RegisterMethods(bw::MethodBinder<MessageInviteFB>& m) {
  m.Add("CallStart", &MessageInviteFB::StartShowMessage);
  m.Add("StartShowMessage", &MessageInviteFB::StartShowMessage);
  m.Add("ButtonInviteClick", &MessageInviteFB::ButtonInviteClick);
  m.Add("ButtonCloseClick", &MessageInviteFB::ButtonCloseClick);
}
void MessageInviteFB::StartShowMessage() {
  SetCaption(textTitle, AllLanguages::menuInvite, false);
  SetCaption(textNote, AllLanguages::menuNoteInvite, true);
  SetCaption(textButton, AllLanguages::menuButtonInvite, false);
}
void MessageInviteFB::ButtonInviteClick() {
  social::InviteWithReward(true);
  ButtonCloseClick();
}
void MessageInviteFB::ButtonCloseClick() { Close(*this); }

namespace social {

void ButtonShareFacebook(MessageShareFB* box) {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  if (CheckReceivedFB() || !box) {
    ClickShareFB();
    return;
  }
  // Captions are refilled at every opening, so a language changed since the last one shows.
  box->StartShowMessage();
  Open(*box);
}

void ButtonInviteFacebook(MessageInviteFB* box) {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  if (Modules::coinMaxInvite < 1 || !box) {
    InviteWithReward(false);
    return;
  }
  box->StartShowMessage();
  Open(*box);
}

// Pays per recipient, capped by what is left of the budget. With 5 recipients, a bonus of 100 and
// 300 left, 500 is cut to 300; with 2 recipients it pays 200. The product is formed in long long
// so that it cannot overflow int before the cap.
int InviteReward(std::size_t recipients) {
  if (recipients == 0 || Modules::coinMaxInvite <= 0) return 0;
  long long reward = static_cast<long long>(recipients) * Modules::coinBonusInvite;
  return static_cast<int>(std::min<long long>(reward, Modules::coinMaxInvite));
}

void InviteWithReward(bool rewarded) {
  const int lang = Modules::indexLanguage;
  bw::InviteRequest request{AllLanguages::menuMessageInvite[lang], AllLanguages::menuTitleInvite[lang], 100, ""};
  // The reward is worked out when the dialog answers, from the number of ids it returns and the
  // budget at that moment. Any status other than Sent leaves coins and budget untouched.
  bw::CurrentSocialNetwork().Invite(request, [rewarded](const bw::InviteResult& result) {
    if (!rewarded || result.status != bw::InviteResult::Status::Sent) return;
    int reward = InviteReward(result.invitedIds.size());
    if (reward <= 0) return;
    Modules::totalCoin += reward;
    Modules::SaveCoin();
    Modules::coinMaxInvite -= reward;
    Modules::SaveCheckInviteFB();
  });
}

}  // namespace social
