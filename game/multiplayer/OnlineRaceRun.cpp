/*
 * Drives an online race through calls that the scene's own boxes offer. Begin, Result and Finish
 * look their objects up afresh and keep no state here, so the caller polls Result until it differs
 * from None and then calls Finish.
 */
#include "game/multiplayer/OnlineRaceRun.h"

#include "engine/scene/GameObject.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/multiplayer/MessageFindOpponent.h"
#include "game/multiplayer/NetworkMagnager.h"
#include "game/multiplayer/RunEffectViewEnemy.h"

namespace OnlineRaceRun {

bool Begin() {
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager || !manager->messageFindBox) return false;
  // Only when the main page does not take the click is the box opened here directly.
  if (RunLinks::MainPageOnlineClick()) return true;
  bw::GameObject* box = manager->messageFindBox.get();
  box->SetActive(true);
  if (auto* find = box->GetComponent<MessageFindOpponent>()) find->CallStart();
  return true;
}

Outcome Result() {
  bw::GameObject* box = Modules::resultOnlineBox.get();
  bw::GameObject* panelObject = Modules::panelViewEnemy.get();
  // An active box is not enough: statusRun must be set too, because mesWin starts out true and
  // would read as a win.
  if (!box || !box->activeSelf() || !panelObject) return Outcome::None;
  auto* panel = panelObject->GetComponent<RunEffectViewEnemy>();
  if (!panel || !panel->statusRun) return Outcome::None;
  return panel->mesWin ? Outcome::Win : Outcome::Lose;
}

const char* ResultName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Win: return "win";
    case Outcome::Lose: return "lose";
    case Outcome::None: break;
  }
  return "";
}

void Finish() {
  bw::GameObject* box = Modules::resultOnlineBox.get();
  if (!box) return;
  if (auto* result = box->GetComponent<MessageResultOnline>()) result->ButtonOkayClick();
}

}  // namespace OnlineRaceRun
