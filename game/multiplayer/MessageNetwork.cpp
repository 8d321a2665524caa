/*
 * Holds the lobby box, the entries of its room list and the box shown inside a room. The lobby
 * polls the room client and rebuilds its list; a click on an entry goes back through
 * networkManagerBox to the lobby, which checks the player's name before asking NetworkMagnager to
 * join. Its ranking tab posts the score, then reads and builds the board in a coroutine, with a
 * generation number to discard runs that have been replaced. The room box draws itself from the
 * shared Modules::listNamePlayer.
 */
#include "game/multiplayer/MessageNetwork.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/DisplayHelpers.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/multiplayer/NetworkMagnager.h"
#include "game/multiplayer/OnlineNames.h"
#include "game/online/BoardView.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/PictureFetch.h"

BW_REGISTER_COMPONENT(MessageNetwork)
BW_REGISTER_COMPONENT(ButtonRoom)
BW_REGISTER_COMPONENT(MessageRoom)

namespace {
bw::Graphic* Placeholder(bw::InputField* input) { return input ? input->placeholder.get() : nullptr; }
}  // namespace

void MessageNetwork::Fields(bw::FieldVisitor& v) {
  v("contentFullA", contentFullA);
  v("contentFullB", contentFullB);
  v("loadingTextA", loadingTextA);
  v("loadingTextB", loadingTextB);
  v("inputNamePlay", inputNamePlay);
  v("inputNameRoom", inputNameRoom);
  v("contentListRoom", contentListRoom);
  v("quickMessageBox", quickMessageBox);
  v("textContentMessage", textContentMessage);
  v("panelNetwork", panelNetwork);
  v("panelRanking", panelRanking);
  v("listTempMultiPlayer", listTempMultiPlayer);
  v("pointListMultiPlayer", pointListMultiPlayer);
}

void MessageNetwork::RegisterMethods(bw::MethodBinder<MessageNetwork>& m) {
  m.Add("CallStart", &MessageNetwork::CallStart);
  m.Add("UpdateRooms", &MessageNetwork::UpdateRooms);
  m.Add("ButtonCreateRoom", &MessageNetwork::ButtonCreateRoom);
  m.Add("ButtonJoinRandom", &MessageNetwork::ButtonJoinRandom);
  m.Add("ButtonJoinSelect", &MessageNetwork::ButtonJoinSelect);
  m.Add("HideQuickMessage", &MessageNetwork::HideQuickMessage);
  m.Add("ReturnColorPlay", &MessageNetwork::ReturnColorPlay);
  m.Add("ReturnColorRoom", &MessageNetwork::ReturnColorRoom);
  m.Add("ButtonCloseBox", &MessageNetwork::ButtonCloseBox);
  m.Add("ButtonNetwork", &MessageNetwork::ButtonNetwork);
  m.Add("ButtonRanking", &MessageNetwork::ButtonRanking);
  m.Add("StartLoadRanking", &MessageNetwork::StartLoadRanking);
}

void MessageNetwork::CallStart() {
  if (inputNamePlay) inputNamePlay->SetTextWithoutNotify(Modules::namePlayOnline);
  if (inputNameRoom) inputNameRoom->SetTextWithoutNotify(Modules::nameRoomOnline);
  // Kept so that ReturnColorPlay and ReturnColorRoom can undo the red that CheckAndSave puts on a
  // refused name.
  if (auto* p = Placeholder(inputNamePlay)) originColorPlay = p->color;
  if (auto* p = Placeholder(inputNameRoom)) originColorRoom = p->color;
  Modules::SetShown(contentFullA.get(), false);
  Modules::SetShown(loadingTextA.get(), true);
  shownOnce_ = false;
  // Without this, opening the box again would add a second repeating refresh to the first.
  // UpdateRooms is then called directly so that the list need not wait three seconds for its first
  // fill.
  CancelInvoke("UpdateRooms");
  UpdateRooms();
  InvokeRepeating("UpdateRooms", 3, 3);
}

void MessageNetwork::UpdateRooms() {
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager) return;
  bw::RoomClient& client = manager->Client();
  // Until the connection is up the loading text stays, and the next repeat tries again.
  if (!client.IsConnected()) return;
  // The switch from loading text to content happens once per opening, on the first refresh that
  // finds a connection.
  if (!shownOnce_) {
    shownOnce_ = true;
    Modules::SetShown(contentFullA.get(), true);
    Modules::SetShown(loadingTextA.get(), false);
  }
  if (client.InRoom() || !contentListRoom) return;
  bw::GameObject* list = contentListRoom.get();
  // "Item" is the template the entries are copied from. It lives in the same list as its copies,
  // so the clearing below has to spare it.
  bw::GameObject* item = list->FindChild("Item");
  // The children are gathered first and destroyed afterwards, so that the walk over children()
  // does not depend on what Destroy does to that list.
  std::vector<bw::GameObject*> old;
  for (const auto& child : list->children())
    if (child.get() != item) old.push_back(child.get());
  for (bw::GameObject* child : old) world().Destroy(child);
  if (!item) return;
  // The template is active only while it is being copied; it is hidden again after the loop so
  // that it does not show as a room.
  item->SetActive(true);
  int listed = 0;
  for (const bw::RoomInfo& room : client.RoomList()) {
    // The count is compared before it is raised: with a limit of 2, rooms 0 and 1 get an entry and
    // the third ends the loop.
    if (listed++ >= kListedRooms) break;
    bw::GameObject* entry = world().Instantiate(*item, list);
    entry->SetName("Room");
    // Room names come from other players: shown as plain text, never as markup.
    if (auto* member = UiHelpers::TextOf(entry->FindChild("Member")))
      member->SetPlainText(std::to_string(room.playerCount) + "/" + std::to_string(room.maxPlayers));
    if (auto* name = UiHelpers::TextOf(entry->FindChild("Name"))) name->SetPlainText(room.name);
    if (auto* button = entry->GetComponent<ButtonRoom>()) {
      // The entry carries its own copy of the name, since the click comes long after this loop's
      // room is gone.
      button->nameRoom = room.name;
      button->networkManagerBox = &gameObject();
    }
  }
  item->SetActive(false);
}

// Shared check for both name fields. A refused name leaves `into` and the saved value as they
// were, turns the placeholder red and calls `restore` a second later. `restore` is looked up by
// name, so it must be one of the methods added in RegisterMethods.
bool MessageNetwork::CheckAndSave(bw::InputField* input, std::string& into, void (*save)(), const char* restore) {
  const std::string name = OnlineNames::Trim(input ? input->text() : std::string());
  if (!OnlineNames::IsValid(name)) {
    if (auto* p = Placeholder(input)) p->color = bw::Color{1, 0, 0, 1};
    Invoke(restore, 1);
    return false;
  }
  // The value is stored before save(), which takes no argument and so has to find the name in
  // Modules.
  into = name;
  save();
  return true;
}

bool MessageNetwork::CheckAndSavePlay() {
  const bool ok = CheckAndSave(inputNamePlay.get(), Modules::namePlayOnline, &Modules::SaveNetworkNamePlay,
                               "ReturnColorPlay");
  // The client learns the nickname only after the name has passed the check, and before the
  // callers ask for a room.
  if (ok)
    if (NetworkMagnager* manager = NetworkMagnager::Current()) manager->Client().SetNickName(Modules::namePlayOnline);
  return ok;
}

bool MessageNetwork::CheckAndSaveRoom() {
  return CheckAndSave(inputNameRoom.get(), Modules::nameRoomOnline, &Modules::SaveNetworkNameRoom, "ReturnColorRoom");
}

void MessageNetwork::ButtonCreateRoom() {
  // The room name is checked only once the player name has passed, so one press marks at most one
  // field red. An accepted player name stays saved even if the room name is then refused.
  if (!CheckAndSavePlay() || !CheckAndSaveRoom()) return;
  NetworkMagnager* manager = NetworkMagnager::Current();
  // The room is named as typed; the check above has made sure that is a name.
  if (!manager || !manager->CreateNamedRoom(inputNameRoom ? inputNameRoom->text() : Modules::nameRoomOnline))
    ShowQuickMessage(AllLanguages::menuRoomNameTaken[Modules::indexLanguage], 1);
}

void MessageNetwork::ButtonJoinRandom() {
  if (!CheckAndSavePlay()) return;
  NetworkMagnager* manager = NetworkMagnager::Current();
  // The message covers a request that was not taken at all; `true` means only that JoinRandom
  // accepted it.
  if (!manager || !manager->JoinRandom()) ShowQuickMessage(AllLanguages::menuNoRoomFound[Modules::indexLanguage], 1);
}

void MessageNetwork::ButtonJoinSelect(std::string nameRoom) {
  if (!CheckAndSavePlay()) return;
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager || !manager->JoinNamedRoom(nameRoom)) ShowQuickMessage(AllLanguages::menuRaceStarted[Modules::indexLanguage], 1);
}

void MessageNetwork::ShowQuickMessage(const std::string& messageInput, float timeHide) {
  // A hide still pending from an earlier message would cut this one short, so it is cancelled and
  // the time starts anew.
  CancelInvoke("HideQuickMessage");
  Modules::SetShown(quickMessageBox.get(), true);
  if (textContentMessage) textContentMessage->SetPlainText(messageInput);
  Invoke("HideQuickMessage", timeHide);
}

void MessageNetwork::HideQuickMessage() { Modules::SetShown(quickMessageBox.get(), false); }

void MessageNetwork::ReturnColorPlay() {
  if (auto* p = Placeholder(inputNamePlay)) p->color = originColorPlay;
}

void MessageNetwork::ReturnColorRoom() {
  if (auto* p = Placeholder(inputNameRoom)) p->color = originColorRoom;
}

void MessageNetwork::ButtonCloseBox() {
  CancelInvoke("UpdateRooms");
  CancelInvoke("HideQuickMessage");
  // Called directly, because the delayed call that would have hidden the message has just been
  // cancelled.
  HideQuickMessage();
  RunLinks::Trigger(&gameObject(), "TriClose");
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

void MessageNetwork::ButtonNetwork() {
  Modules::SetShown(panelNetwork.get(), true);
  Modules::SetShown(panelRanking.get(), false);
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

void MessageNetwork::ButtonRanking() {
  Modules::SetShown(panelNetwork.get(), false);
  Modules::SetShown(panelRanking.get(), true);
  // The old content gives way to the loading text until PostDataMultiplayer has built a new board.
  Modules::SetShown(contentFullB.get(), false);
  Modules::SetShown(loadingTextB.get(), true);
  StartLoadRanking();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

void MessageNetwork::StartLoadRanking() {
  statusPost = false;
  // Raising the number makes every earlier run outdated. If a run holds 4 and the tab is pressed
  // again, the new run gets 5; the old one sees 5 after its next wait and stops before touching
  // the board.
  StartCoroutine(PostDataMultiplayer(++rankingGeneration_));
}

bw::Routine MessageNetwork::PostDataMultiplayer(int generation) {
  auto post = online::PostScore();
  co_await *post;
  // The board is read once the post has ended, stored or not: a failed post must not
  // leave the tab loading for ever (its races wait for the next post).
  statusPost = post->Finish();
  // Checked after each wait, since the tab may have been pressed again meanwhile. Finish comes
  // before it, so the post is concluded for a replaced run too.
  if (generation != rankingGeneration_) co_return;
  auto request = online::FetchBoard(online::BoardKind::Multiplayer);
  co_await request;
  // The text is copied out before the request is released, and the release precedes the generation
  // check so that an outdated run does not skip it.
  const std::string text = online::AnswerText(*request);
  request->Release();
  if (generation != rankingGeneration_) co_return;
  const auto rows = online::ParseBoard(text);
  if (!rows || !listTempMultiPlayer || !contentFullB) co_return;  // the loading text stays
  std::vector<online::BoardLine> lines;
  for (const auto& r : *rows) lines.push_back({r.name, r.score, std::to_string(r.rank)});
  // The previous board goes only now that new rows have been parsed; otherwise each visit to the
  // tab would stack another board under contentFullB.
  if (panelTopMultiPlayer) world().Destroy(panelTopMultiPlayer.get());
  auto built = online::BuildBoard(*listTempMultiPlayer, lines);
  built.board->SetParent(contentFullB.get(), false);
  // The local position is relative to the parent, so it is set after SetParent.
  built.board->transform().SetLocalPosition(pointListMultiPlayer);
  built.board->SetActive(true);
  panelTopMultiPlayer = built.board;
  Modules::SetShown(loadingTextB.get(), false);
  Modules::SetShown(contentFullB.get(), true);
  // Row pictures only while the leaderboard page is up, as its own rows.
  for (std::size_t i = 0; i < rows->size() && i < built.avatars.size(); ++i) {
    // Row i of the answer and picture slot i belong together; the loop ends at the shorter of the
    // two lists. Each picture loads in its own coroutine, so a slow one does not hold up the
    // others.
    if (Modules::containAchievement && Modules::containAchievement->activeInHierarchy())
      StartCoroutine(LoadImageMultiplayer(built.avatars[i], (*rows)[i].avatar, generation));
  }
}

// The parameters are taken by value because the routine goes on after the loop that started it,
// and the rows holding the url, have ended.
bw::Routine MessageNetwork::LoadImageMultiplayer(bw::Handle<bw::Image> slot, std::string url, int generation) {
  auto fetch = std::make_shared<online::PictureFetch>(url);
  while (!fetch->IsDone()) co_await bw::SecondsRealtime{0.1f};
  auto sprite = fetch->Take();
  // The slot may have been destroyed with its board during the download, and a newer run may have
  // begun; in either case the picture is dropped.
  if (sprite && slot && generation == rankingGeneration_) slot->sprite = sprite;
}

// ---- room list entry -----------------------------------------------------------------

void ButtonRoom::Fields(bw::FieldVisitor& v) {
  v("nameRoom", nameRoom);
  v("networkManagerBox", networkManagerBox);
}

void ButtonRoom::RegisterMethods(bw::MethodBinder<ButtonRoom>& m) { m.Add("ClickButton", &ButtonRoom::ClickButton); }

void ButtonRoom::ClickButton() {
  if (!networkManagerBox) return;
  // The component is looked up at the click, so an entry whose box no longer has a lobby does
  // nothing.
  if (auto* lobby = networkManagerBox->GetComponent<MessageNetwork>()) lobby->ButtonJoinSelect(nameRoom);
}

// ---- room box ------------------------------------------------------------------------

void MessageRoom::Fields(bw::FieldVisitor& v) {
  v("textTitleMessage", textTitleMessage);
  v("nameCompetitor", nameCompetitor);
  v("butKick", butKick);
  v("butStart", butStart);
}

void MessageRoom::RegisterMethods(bw::MethodBinder<MessageRoom>& m) {
  m.Add("CallStart", &MessageRoom::CallStart);
  m.Add("ResetDefault", &MessageRoom::ResetDefault);
  m.Add("UpdateStatus", &MessageRoom::UpdateStatus);
  m.Add("ButtonKick", &MessageRoom::ButtonKick);
  m.Add("ButtonStart", &MessageRoom::ButtonStart);
  m.Add("ButtonClose", &MessageRoom::ButtonClose);
}

void MessageRoom::CallStart() { ResetDefault(); }

namespace {
std::string RoomName() {
  NetworkMagnager* manager = NetworkMagnager::Current();
  // Without a manager or a room the name is empty, and the title then shows only the count.
  const auto room = manager ? manager->Client().CurrentRoom() : std::nullopt;
  return room ? room->name : std::string();
}
}  // namespace

// The look of a room with one player in it: no opponent named and neither button usable.
// UpdateStatus falls back to it whenever fewer than two names are known.
void MessageRoom::ResetDefault() {
  if (textTitleMessage) textTitleMessage->SetPlainText(RoomName() + " (1/2)");
  if (nameCompetitor) nameCompetitor->SetPlainText(AllLanguages::menuCompetitor[Modules::indexLanguage]);
  if (butKick) butKick->Disable();
  if (butStart) butStart->Disable();
}

void MessageRoom::UpdateStatus() {
  const auto& names = Modules::listNamePlayer;
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (names.size() < 2 || !manager) {
    ResetDefault();
    return;
  }
  if (textTitleMessage) textTitleMessage->SetPlainText(RoomName() + " (2/2)");
  const bool master = manager->Client().IsMasterClient();
  // Names from the other device are plain text on the label.
  if (nameCompetitor) nameCompetitor->SetPlainText(master ? names[1] : names[0]);
  // Only the master may kick or start. This class disables the buttons in ResetDefault alone, so
  // the other player's stay as that left them.
  if (master) {
    if (butKick) butKick->Enable();
    if (butStart) butStart->Enable();
  }
}

void MessageRoom::ButtonKick() {
  if (NetworkMagnager* manager = NetworkMagnager::Current()) manager->KickPlayer();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

void MessageRoom::ButtonStart() {
  if (NetworkMagnager* manager = NetworkMagnager::Current()) manager->StartGame();
}

void MessageRoom::ButtonClose() {
  // Uses the same manager call as closing the matchmaking box; the box itself closes whether or
  // not there is a manager.
  if (NetworkMagnager* manager = NetworkMagnager::Current()) manager->CancelRoom();
  // Leaving the room leaves its box too, as every box closes.
  RunLinks::Trigger(&gameObject(), "TriClose");
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}
