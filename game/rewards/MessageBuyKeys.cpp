/*
 * Shows how many keys a continue costs, retries the continue on request, and ends the run when
 * that fails or the player cancels.
 */
#include "game/rewards/MessageBuyKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/scene/GameObject.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"

BW_REGISTER_COMPONENT(MessageBuyKeys)

void MessageBuyKeys::RegisterMethods(bw::MethodBinder<MessageBuyKeys>& m) {
  m.Add("StartShowMessage", &MessageBuyKeys::StartShowMessage);
  m.Add("CallStart", &MessageBuyKeys::StartShowMessage);
  m.Add("ButtonApply", &MessageBuyKeys::ButtonApply);
  m.Add("ButtonCancel", &MessageBuyKeys::ButtonCancel);
}

void MessageBuyKeys::StartShowMessage() {
  // Capped before the narrowing cast: a cost of 3,000,000,000 would be shown as 2,147,483,647
  // instead of turning negative.
  const std::int64_t need = std::min<std::int64_t>(Modules::CostSaveMe(), std::numeric_limits<int>::max());
  RunLinks::MainPageShowKeysNeeded(static_cast<int>(need));
}

void MessageBuyKeys::EndRunAndHide() {
  if (Modules::bonusFirst < 1)
    Modules::ShowBonusFirst();
  else
    Modules::HandleGameOver();
  gameObject().SetActive(false);
}

void MessageBuyKeys::ButtonApply() {
  // False means the continue was not granted; the run then ends just as it does in ButtonCancel.
  if (Modules::HandleReborn()) {
    gameObject().SetActive(false);
    return;
  }
  EndRunAndHide();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

void MessageBuyKeys::ButtonCancel() {
  EndRunAndHide();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}
