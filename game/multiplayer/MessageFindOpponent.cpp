/*
 * Drives the matchmaking box as a chain of one-second delayed calls. CallStart resets the box and
 * runs CheckRooms, which schedules itself again until the room is full and then hands over to
 * RunCountTime, whose last step asks the manager to start the game. The manager's failure
 * callbacks work through randomRoom, the flag that decides whether the next check sends a new join
 * request.
 */
#include "game/multiplayer/MessageFindOpponent.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/multiplayer/NetworkMagnager.h"

BW_REGISTER_COMPONENT(MessageFindOpponent)

void MessageFindOpponent::Fields(bw::FieldVisitor& v) {
  v("myAvatar", myAvatar);
  v("enemyAvatar", enemyAvatar);
  v("iconLoading", iconLoading);
  v("numLoading", numLoading);
  v("countTime", countTime);
}

void MessageFindOpponent::RegisterMethods(bw::MethodBinder<MessageFindOpponent>& m) {
  m.Add("CallStart", &MessageFindOpponent::CallStart);
  m.Add("CheckRooms", &MessageFindOpponent::CheckRooms);
  m.Add("RunCountTime", &MessageFindOpponent::RunCountTime);
  m.Add("UpdateAvatarEnemy", &MessageFindOpponent::UpdateAvatarEnemy);
  m.Add("ButtonCloseBox", &MessageFindOpponent::ButtonCloseBox);
}

void MessageFindOpponent::CallStart() {
  // Drops calls left from an earlier opening; otherwise two chains of checks would run side by
  // side.
  CancelInvoke();
  if (NetworkMagnager* manager = NetworkMagnager::Current()) manager->Connect();
  Modules::fbEnemyAvatar = nullptr;
  if (myAvatar) myAvatar->sprite = Modules::fbMyAvatar ? Modules::fbMyAvatar : Modules::iconAvatarNull;
  UpdateAvatarEnemy();
  Modules::SetShown(iconLoading.get(), true);
  Modules::SetShown(numLoading.get(), false);
  randomRoom = false;
  isClose = false;
  countTime = 3;
  CheckRooms();
}

void MessageFindOpponent::CheckRooms() {
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager || isClose) return;
  bw::RoomClient& client = manager->Client();
  const auto room = client.CurrentRoom();
  if (client.InRoom() && room && room->playerCount >= NetworkMagnager::kRoomPlayers) {
    manager->SyncAvatar();
    Modules::SetShown(iconLoading.get(), false);
    Modules::SetShown(numLoading.get(), true);
    ShowCount();
    Invoke("RunCountTime", 1);
    return;
  }
  // randomRoom marks a request as already sent, so the check that runs each second does not send
  // another while the answer is pending.
  if (!client.InRoom() && client.InLobby() && !randomRoom) {
    // A request the service refused to take is asked again next time.
    randomRoom = manager->JoinRandom();
  }
  Invoke("CheckRooms", 1);
}

void MessageFindOpponent::RunCountTime() {
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager || isClose) return;
  const auto room = manager->Client().CurrentRoom();
  if (!manager->Client().InRoom() || !room || room->playerCount < NetworkMagnager::kRoomPlayers) {
    // The room (or the opponent) went during the count-down: nothing is started from it.
    StopWaiting();
    return;
  }
  // From 3, the label shows 2 and 1 after one and two seconds; the third call reaches 0 and starts
  // the game.
  --countTime;
  ShowCount();
  if (countTime > 0) {
    Invoke("RunCountTime", 1);
    return;
  }
  CancelInvoke();
  manager->StartGame();
}

void MessageFindOpponent::ShowCount() {
  if (numLoading) UiHelpers::SetText(UiHelpers::TextOf(numLoading.get()), std::to_string(countTime));
}

void MessageFindOpponent::UpdateAvatarEnemy() {
  if (enemyAvatar) enemyAvatar->sprite = Modules::fbEnemyAvatar ? Modules::fbEnemyAvatar : Modules::iconAvatarNull;
}

void MessageFindOpponent::ButtonCloseBox() {
  CancelInvoke();
  RunLinks::Trigger(&gameObject(), "TriClose");
  if (NetworkMagnager* manager = NetworkMagnager::Current()) manager->CancelRoom();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // Late answers from the manager and checks still to come see this flag and do nothing.
  isClose = true;
}

// With no room to join, one is created instead. randomRoom stays true when the create is taken, so
// CheckRooms waits for that room and sends no further join.
void MessageFindOpponent::OnRandomJoinFailed() {
  if (isClose) return;
  NetworkMagnager* manager = NetworkMagnager::Current();
  // When the create is not taken either, the next check starts over with a random join.
  if (!manager || !manager->CreateMatchRoom()) randomRoom = false;
}

void MessageFindOpponent::OnRequestFailed() {
  if (!isClose) randomRoom = false;
}

void MessageFindOpponent::StopWaiting() {
  CancelInvoke();
  countTime = 3;
}
