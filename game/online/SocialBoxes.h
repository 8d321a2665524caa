#pragma once
// The main page's share and invite boxes, and what its share and invite buttons do.
#include "engine/scene/Component.h"
#include "engine/scene/Methods.h"

namespace bw {
class Text;
}

class MessageShareFB : public bw::Component {
  BW_COMPONENT(MessageShareFB, bw::Component)
 public:
  bw::Handle<bw::Text> textTitle, textNote, textButton;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageShareFB>& m);
  void StartShowMessage();
  void ButtonShareClick();
  void ButtonCloseClick();
};

class MessageInviteFB : public bw::Component {
  BW_COMPONENT(MessageInviteFB, bw::Component)
 public:
  bw::Handle<bw::Text> textTitle, textNote, textButton;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageInviteFB>& m);
  void StartShowMessage();
  void ButtonInviteClick();
  void ButtonCloseClick();
};

namespace social {
// The main page's share button: shares at once once the hero was received, otherwise
// opens the share box.
void ButtonShareFacebook(MessageShareFB* box);
// The main page's invite button: with no invitation coins left today the dialog opens
// without a reward, otherwise the invite box opens.
void ButtonInviteFacebook(MessageInviteFB* box);
// Opens the invitation dialog, paying for the invited friends when `rewarded`.
void InviteWithReward(bool rewarded);
// Coins for `recipients` invited friends within what is left of the day's budget.
int InviteReward(std::size_t recipients);
}  // namespace social
