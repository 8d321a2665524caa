/*
 * Drives a two-player online race from room events: OnRoomEvent receives the service's
 * notifications, and its RemoteCall branch looks up a handler by method name. Joining leads a
 * guest to send its name to the master, which answers with the player list. StartGame then opens
 * the start exchange: the master makes its writer, the guest attaches a reader and makes its own
 * writer, the master attaches its reader, and SendStartGame begins the race on both devices.
 * Leaving and losing the connection both end in ResetRoom, which takes the stream objects down and
 * clears the flags that guard the exchange.
 */
#include "game/multiplayer/NetworkMagnager.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/graphics/Camera.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/multiplayer/MessageFindOpponent.h"
#include "game/multiplayer/MessageNetwork.h"
#include "game/multiplayer/OnlineNames.h"
#include "game/multiplayer/RunEffectViewEnemy.h"
#include "game/multiplayer/SendViewEnemyNew.h"

BW_REGISTER_COMPONENT(NetworkMagnager)

namespace {
// The service's remembered best region; forgotten before each connect so that the
// region is chosen anew.
constexpr const char* kBestRegionKey = "RoomServiceBestRegion";

// Returns null unless the call carries exactly one argument and it is text. The pointer looks into
// the event's own argument list, so it must not outlive the event.
const std::string* TextArg(const bw::RoomEvent& e) {
  if (e.args.size() != 1) return nullptr;
  return std::get_if<std::string>(&e.args[0]);
}

MessageFindOpponent* FindBox(const bw::Handle<bw::GameObject>& box) {
  return box ? box->GetComponent<MessageFindOpponent>() : nullptr;
}

// Null when the panel is gone or carries no such component, so callers test the result before use.
RunEffectViewEnemy* EnemyPanel() {
  bw::GameObject* panel = Modules::panelViewEnemy.get();
  return panel ? panel->GetComponent<RunEffectViewEnemy>() : nullptr;
}

// The race's result, on the opponent panel: shown first if the main page has not put it
// up yet (it does so a few seconds into the run), since its effect's end brings the
// result box and a hidden panel would never end it.
void ShowRaceResult(bool gameWin) {
  // The first result stands: once statusRun is set, a later call returns here. OnOtherLeft depends
  // on this, because the win it shows is followed by a leave, and ResetRoom then asks for a loss.
  RunEffectViewEnemy* panel = EnemyPanel();
  if (!panel || panel->statusRun) return;
  if (!panel->gameObject().activeInHierarchy()) {
    Modules::SetShown(Modules::panelHighScoreNow.get(), false);
    panel->gameObject().SetActive(true);
  }
  // Tested again because SetActive(true) does not make the panel active in the hierarchy while one
  // of its parents is still hidden.
  if (panel->gameObject().activeInHierarchy()) panel->StartView(gameWin);
}
}  // namespace

void NetworkMagnager::Fields(bw::FieldVisitor& v) {
  v("messageFindBox", messageFindBox);
  v("tranSyncServer", tranSyncServer);
  v("tranSyncClient", tranSyncClient);
  v("imageShowLive", imageShowLive);
  v("cameraRender", cameraRender);
  v("syncWrite", syncWrite);
  v("syncRead", syncRead);
  v("roomBox", roomBox);
}

void NetworkMagnager::RegisterMethods(bw::MethodBinder<NetworkMagnager>& m) {
  m.Add("SyncAvatar", &NetworkMagnager::SyncAvatar);
  m.Add("StartGame", &NetworkMagnager::StartGame);
  m.Add("KickPlayer", &NetworkMagnager::KickPlayer);
  m.Add("CancelRoom", &NetworkMagnager::CancelRoom);
  m.Add("ResetRoom", &NetworkMagnager::ResetRoom);
  m.Add("DisconectNetwork", &NetworkMagnager::DisconectNetwork);
}

// Goes through the object that Awake stored in Modules, so it gives null before Awake has run or
// once that object is gone.
NetworkMagnager* NetworkMagnager::Current() {
  bw::GameObject* obj = Modules::networkManager.get();
  return obj ? obj->GetComponent<NetworkMagnager>() : nullptr;
}

// Falls back to the current client until Start has stored one. From then on requests go to the
// same client that the event subscription is attached to.
bw::RoomClient& NetworkMagnager::Client() const { return client_ ? *client_ : bw::CurrentRoomClient(); }

void NetworkMagnager::Awake() { Modules::networkManager = &gameObject(); }

void NetworkMagnager::Start() {
  receiveImage = std::make_shared<bw::Texture>(128, 128, bw::PixelFormat::RGB8);
  client_ = &bw::CurrentRoomClient();
  // The callback captures this, so the subscription must end before the component does; OnDestroy
  // resets it for that reason.
  subscription_ = client_->Subscribe([this](const bw::RoomEvent& e) { OnRoomEvent(e); });
}

void NetworkMagnager::OnDestroy() { subscription_.Reset(); }

void NetworkMagnager::Update() {
  // The crash itself ends the race, for both players: leave at once rather than after
  // the death animation, so the first to crash cannot still win.
  if (!Modules::startViewOnline || Modules::statusGame != StatusGame::over || leavingAfterCrash_) return;
  // Tested before the flag is set, so a crash seen outside a room does not use up the one leave.
  // Once set, the flag stops later frames from asking again until ClearRoomState or the next race
  // start clears it.
  if (!Client().InRoom()) return;
  leavingAfterCrash_ = true;
  CancelRoom();
}

void NetworkMagnager::Connect() {
  bw::Prefs().DeleteKey(kBestRegionKey);
  // A name kept from before the checks may hold what the player list cannot carry.
  if (!OnlineNames::IsValid(Modules::namePlayOnline)) {
    std::string name = OnlineNames::Clean(Modules::namePlayOnline);
    // When cleaning leaves nothing, a made-up name such as "Play417" is used, so the player does
    // not go online without a name.
    if (name.empty()) name = "Play" + std::to_string(bw::CurrentRandom().Range(0, 1000));
    Modules::namePlayOnline = name;
    Modules::SaveNetworkNamePlay();
  }
  bw::RoomClient& c = Client();
  // The name repair above runs even when this returns early; a client that is connecting or
  // already connected is left as it is.
  if (c.State() != bw::RoomClientState::Disconnected) return;
  c.SetNickName(Modules::namePlayOnline);
  bw::ConnectSettings s;
  s.appVersion = kGameVersion;
  c.Connect(s);
}

bool NetworkMagnager::JoinRandom() { return Client().JoinRandomRoom(); }

bool NetworkMagnager::CreateMatchRoom() {
  bw::RoomOptions o;
  o.maxPlayers = kRoomPlayers;
  if (!Client().CreateRoom("", o)) return false;
  // Set only once the request is taken, so a refusal leaves no flag behind. OnCreated reads it, so
  // this relies on the CreatedRoom event arriving after CreateRoom has returned.
  matchCreatePending_ = true;
  return true;
}

bool NetworkMagnager::CreateNamedRoom(const std::string& name) {
  bw::RoomOptions o;
  o.maxPlayers = kRoomPlayers;
  // Clears a mark left by an earlier matchmaking request; otherwise OnCreated could take this
  // lobby room for a matchmaking one and give it up.
  matchCreatePending_ = false;
  return Client().CreateRoom(name, o);
}

bool NetworkMagnager::JoinNamedRoom(const std::string& name) { return Client().JoinRoom(name); }

// ---- service notifications ----------------------------------------------------------

void NetworkMagnager::OnRoomEvent(const bw::RoomEvent& e) {
  using K = bw::RoomEventKind;
  // LeftRoom is where a leave is finished: CancelRoom only asks for it, and the clean-up in
  // ResetRoom waits for this event.
  switch (e.kind) {
    case K::CreatedRoom: OnCreated(); break;
    case K::JoinedRoom: OnJoined(); break;
    case K::LeftRoom:
      bw::DebugLog("left room");
      ResetRoom();
      break;
    case K::PlayerLeft: OnOtherLeft(); break;
    case K::Disconnected: OnDisconnected(); break;
    case K::JoinRandomFailed:
      if (auto* box = FindBox(messageFindBox)) box->OnRandomJoinFailed();
      break;
    case K::CreateRoomFailed:
    case K::JoinRoomFailed:
      // Matchmaking asks again rather than waiting for a room that will not come.
      matchCreatePending_ = false;
      if (auto* box = FindBox(messageFindBox)) box->OnRequestFailed();
      break;
    case K::RemoteCall: OnRemoteCall(e); break;
    case K::ObjectInstantiated: OnObjectMade(e.object); break;
    case K::ObjectDestroyed: OnObjectGone(e.object); break;
    default: break;
  }
}

void NetworkMagnager::OnCreated() {
  bw::DebugLog("cretate");
  const bool fromMatchmaking = matchCreatePending_;
  // Cleared before the early return below, so that the mark applies to this one room only.
  matchCreatePending_ = false;
  auto* box = FindBox(messageFindBox);
  // Only a room that matchmaking asked for is given up when its box has closed since;
  // a room made from the lobby is kept.
  if (fromMatchmaking && box && box->isClose) {
    leaveOnJoin_ = true;  // the room is entered just after it is made
    return;
  }
  Modules::listNamePlayer = {Modules::namePlayOnline};
  RefreshBoxes();
}

void NetworkMagnager::OnJoined() {
  bw::DebugLog("join room");
  // Resets the start exchange for the new room. The player list is not touched, so the master
  // keeps the name that OnCreated put there.
  ClearRoomState();
  // The exchange reads and clears the request in one step, so the next room joined is not left by
  // mistake.
  if (std::exchange(leaveOnJoin_, false)) {
    CancelRoom();
    return;
  }
  if (Client().IsMasterClient()) return;
  // The guest has no player list yet; the master's SendJoinRoom answer fills it.
  Client().SendRemoteCall(kViewId, "AskJoinRoom", bw::RpcTarget::Master, {Modules::namePlayOnline});
}

void NetworkMagnager::OnOtherLeft() {
  bw::DebugLog("dis room");
  // The win must be shown before leaving, since the LeftRoom event that follows runs ResetRoom,
  // which would report a loss.
  if (Modules::startViewOnline) ShowRaceResult(true);
  CancelRoom();
}

void NetworkMagnager::OnDisconnected() {
  bw::DebugLog("disconnected from the room service");
  matchCreatePending_ = false;
  leaveOnJoin_ = false;
  // A connection lost during a race counts as a failure for this player, and ResetRoom then shows
  // the loss.
  if (Modules::startViewOnline) ++Modules::failNow;
  ResetRoom();
}

void NetworkMagnager::OnObjectMade(const bw::NetObject& object) {
  // This device's own object is skipped because MakeWriter has already made its local copy.
  if (object.ownerId == Client().LocalPlayerId()) return;
  const bw::GameObject* templ = nullptr;
  for (const auto* t : {tranSyncServer.get(), tranSyncClient.get()})
    if (t && t->name() == object.prefabName) templ = t;
  // Unknown template names and repeated ids are ignored, and at most two copies are held, so the
  // other player cannot fill the scene with objects.
  if (!templ || copies_.contains(object.id) || copies_.size() >= 2) return;
  bw::GameObject* copy = world().Instantiate(*templ);
  // SetUpReader finds the copy by this exact name, so the suffix must stay the same in both
  // places.
  copy->SetName(object.prefabName + "(Clone)");
  copy->SetActive(true);
  copies_[object.id] = copy;
}

void NetworkMagnager::OnObjectGone(const bw::NetObject& object) {
  auto it = copies_.find(object.id);
  if (it == copies_.end()) return;
  // The copy may already have been destroyed, in which case the handle is empty and only the map
  // entry is removed.
  if (bw::GameObject* copy = it->second.get()) world().Destroy(copy);
  copies_.erase(it);
}

// ---- remote calls --------------------------------------------------------------------

bool NetworkMagnager::FromMaster(const bw::RoomEvent& e) const {
  // Id 0 stands for no sender. Without the first test, a call with no sender would pass whenever
  // the master id was also 0.
  return e.senderId != 0 && e.senderId == Client().MasterPlayerId();
}

bool NetworkMagnager::FromOther(const bw::RoomEvent& e) const {
  // The sender must still be in the room, so a call that arrives after its player has left is
  // dropped.
  return e.senderId != 0 && e.senderId != Client().LocalPlayerId() && Client().FindPlayer(e.senderId).has_value();
}

void NetworkMagnager::OnRemoteCall(const bw::RoomEvent& e) {
  if (e.viewId != kViewId) return;
  using Handler = void (NetworkMagnager::*)(const bw::RoomEvent&);
  static const std::map<std::string, Handler, std::less<>> handlers = {
      {"AskJoinRoom", &NetworkMagnager::AskJoinRoom},       {"SendJoinRoom", &NetworkMagnager::SendJoinRoom},
      {"SendKickPlayer", &NetworkMagnager::SendKickPlayer}, {"SendSyncAvatar", &NetworkMagnager::SendSyncAvatar},
      {"SendNullAvatar", &NetworkMagnager::SendNullAvatar}, {"SendSyncServer", &NetworkMagnager::SendSyncServer},
      {"SendSyncClient", &NetworkMagnager::SendSyncClient}, {"SendStartGame", &NetworkMagnager::SendStartGame},
  };
  // A method name outside the table is ignored, so a new remote call needs an entry here as well
  // as a handler.
  auto it = handlers.find(e.method);
  if (it == handlers.end()) return;
  (this->*(it->second))(e);
}

void NetworkMagnager::AskJoinRoom(const bw::RoomEvent& e) {
  const std::string* name = TextArg(e);
  if (!name || !Client().IsMasterClient() || !FromOther(e) || !OnlineNames::IsValid(*name)) return;
  // The sender id is remembered, so a repeated request cannot add a second name. With two seats, a
  // list already holding two names turns the request away.
  if (askedToJoin_.contains(e.senderId) || Modules::listNamePlayer.size() >= kRoomPlayers) return;
  askedToJoin_.insert(e.senderId);
  // The master's own name must come first, because KickPlayer takes entry 1 as the guest. For
  // example, {"Ann"} becomes {"Ann", "Bob"}.
  if (Modules::listNamePlayer.empty()) Modules::listNamePlayer = {Modules::namePlayOnline};
  Modules::listNamePlayer.push_back(*name);
  Client().SendRemoteCall(kViewId, "SendJoinRoom", bw::RpcTarget::Others,
                          {OnlineNames::ImportDataArray(Modules::listNamePlayer, ";")});
  RefreshBoxes();
}

void NetworkMagnager::SendJoinRoom(const bw::RoomEvent& e) {
  const std::string* text = TextArg(e);
  if (!text || Client().IsMasterClient() || !FromMaster(e)) return;
  auto names = OnlineNames::ExportDataArray(*text, ";");
  if (names.size() > kRoomPlayers) return;
  // The list is accepted whole or not at all: one bad name leaves the previous list in place.
  for (const auto& n : names)
    if (!OnlineNames::IsValid(n)) return;
  Modules::listNamePlayer = std::move(names);
  RefreshBoxes();
}

void NetworkMagnager::SendKickPlayer(const bw::RoomEvent& e) {
  const std::string* name = TextArg(e);
  if (!name || Client().IsMasterClient() || !FromMaster(e)) return;
  // Once the race is under way nobody is sent away: the race ends by a crash or a leave.
  if (starting_ || started_ || Modules::startViewOnline) return;
  if (*name == Modules::namePlayOnline) CancelRoom();
}

void NetworkMagnager::SendSyncAvatar(const bw::RoomEvent& e) {
  if (!FromOther(e) || e.args.size() != 1) return;
  const auto* bytes = std::get_if<bw::NetBytes>(&e.args[0]);
  if (!bytes || bytes->empty() || bytes->size() > kMaxAvatarBytes) return;
  // The byte limit is checked before decoding, and the same bounds go to the decoder, since a
  // small file can describe a huge picture. A side of 256 allows 256 * 256 = 65536 pixels.
  bw::ImageLimits limits;
  limits.maxBytes = kMaxAvatarBytes;
  limits.maxWidth = kMaxAvatarSide;
  limits.maxHeight = kMaxAvatarSide;
  limits.maxPixels = static_cast<std::size_t>(kMaxAvatarSide) * kMaxAvatarSide;
  bw::ImageResult decoded = bw::DecodeImage(*bytes, limits);
  if (!decoded) return;
  receiveImage = decoded.texture;
  const bw::PixelRect whole{0, 0, receiveImage->Width(), receiveImage->Height()};
  Modules::fbEnemyAvatar = bw::Sprite::Create(receiveImage, whole, bw::Vec2(0.5f, 0.5f), 100.0f);
  if (auto* box = FindBox(messageFindBox)) box->UpdateAvatarEnemy();
}

// The other player has no picture to send. The box is still told, while fbEnemyAvatar keeps its
// present value.
void NetworkMagnager::SendNullAvatar(const bw::RoomEvent& e) {
  if (!FromOther(e) || !e.args.empty()) return;
  if (auto* box = FindBox(messageFindBox)) box->UpdateAvatarEnemy();
}

void NetworkMagnager::SendSyncServer(const bw::RoomEvent& e) {
  if (!e.args.empty() || Client().IsMasterClient() || !FromMaster(e) || syncServerDone_) return;
  syncServerDone_ = true;
  starting_ = true;
  // Looks for the master's copy among those OnObjectMade has stored. This is why StartGame makes
  // its object before it sends this call.
  SetUpReader(tranSyncServer.get());
  if (!MakeWriter(tranSyncClient.get())) return;
  Client().SendRemoteCall(kViewId, "SendSyncClient", bw::RpcTarget::Master);
}

void NetworkMagnager::SendSyncClient(const bw::RoomEvent& e) {
  if (!e.args.empty() || !Client().IsMasterClient() || !starting_ || !FromOther(e) || syncClientDone_) return;
  syncClientDone_ = true;
  SetUpReader(tranSyncClient.get());
  // Sent to All so that the master also starts through SendStartGame; FromMaster accepts the
  // master's own call.
  Client().SendRemoteCall(kViewId, "SendStartGame", bw::RpcTarget::All);
}

void NetworkMagnager::SendStartGame(const bw::RoomEvent& e) {
  // starting_ is set in StartGame on the master and in SendSyncServer on the guest, so a start
  // call that skips the exchange is ignored.
  if (!e.args.empty() || !FromMaster(e) || started_ || !starting_) return;
  started_ = true;
  if (cameraRender) cameraRender->gameObject().SetActive(true);
  Modules::startViewOnline = true;
  leavingAfterCrash_ = false;
  if (auto* panel = EnemyPanel()) panel->BeginRace();
  RunLinks::MainPageClickPlay(false);
  HideFindBox();
}

// ---- operations ----------------------------------------------------------------------

void NetworkMagnager::SyncAvatar() {
  bw::RoomClient& c = Client();
  const auto& avatar = Modules::fbMyAvatar;
  // A picture over 256 on either side, or over 65536 bytes once encoded, is not sent.
  // SendNullAvatar goes instead, matching the limits the receiver applies.
  if (avatar && avatar->texture && avatar->texture->Width() <= kMaxAvatarSide &&
      avatar->texture->Height() <= kMaxAvatarSide) {
    auto jpeg = bw::EncodeJpeg(*avatar->texture, 75);
    if (!jpeg.empty() && jpeg.size() <= kMaxAvatarBytes) {
      c.SendRemoteCall(kViewId, "SendSyncAvatar", bw::RpcTarget::Others, {std::move(jpeg)});
      return;
    }
  }
  c.SendRemoteCall(kViewId, "SendNullAvatar", bw::RpcTarget::Others);
}

void NetworkMagnager::StartGame() {
  bw::RoomClient& c = Client();
  if (!c.IsMasterClient() || starting_) return;
  const auto room = c.CurrentRoom();
  if (!room || room->playerCount != kRoomPlayers) return;
  starting_ = true;
  // Closed before the exchange begins, so that no new player can take a seat that comes free
  // during it.
  c.SetRoomOpen(false);
  if (!MakeWriter(tranSyncServer.get())) return;
  c.SendRemoteCall(kViewId, "SendSyncServer", bw::RpcTarget::Others);
}

void NetworkMagnager::KickPlayer() {
  if (!Client().IsMasterClient() || Modules::listNamePlayer.size() != kRoomPlayers) return;
  if (starting_ || started_ || Modules::startViewOnline) return;
  // Nothing is removed here: the guest leaves by itself when the name matches its own. The
  // PlayerLeft event then makes the master leave this room too.
  Client().SendRemoteCall(kViewId, "SendKickPlayer", bw::RpcTarget::Others, {Modules::listNamePlayer[1]});
}

void NetworkMagnager::CancelRoom() {
  if (Client().InRoom()) Client().LeaveRoom();
}

void NetworkMagnager::ResetRoom() {
  // Must run before ClearRoomState sets the id to 0. After a finished leave the client is no
  // longer in the room, so this step is skipped.
  if (writeObjectId_ && Client().InRoom()) Client().DestroyObject(writeObjectId_);
  for (auto* link : {&syncWrite, &syncRead})
    if (bw::GameObject* obj = link->get()) world().Destroy(obj);
  syncWrite = nullptr;
  syncRead = nullptr;
  for (auto& [id, copy] : copies_)
    if (bw::GameObject* obj = copy.get()) world().Destroy(obj);
  copies_.clear();
  if (cameraRender) cameraRender->gameObject().SetActive(false);
  Modules::listNamePlayer = {};
  // Reached with a race on after a crash, a leave or a lost connection. It counts as a loss unless
  // a result is already running.
  if (Modules::startViewOnline) ShowRaceResult(false);
  RunLinks::MainPageShowPauseButton();
  HideFindBox();
  ClearRoomState();
  // Comes last so that the room box is redrawn from the emptied player list and the cleared flags.
  RefreshBoxes();
}

void NetworkMagnager::DisconectNetwork() { Client().Disconnect(); }

// ---- helpers -------------------------------------------------------------------------

void NetworkMagnager::ClearRoomState() {
  askedToJoin_.clear();
  writeObjectId_ = 0;
  starting_ = false;
  syncServerDone_ = false;
  syncClientDone_ = false;
  started_ = false;
  leavingAfterCrash_ = false;
}

bool NetworkMagnager::MakeWriter(const bw::GameObject* templ) {
  if (!templ) return false;
  // The service's object comes first, since its id names the stream. If that fails with 0, no
  // local copy is made.
  const int id = Client().InstantiateObject(templ->name(), bw::Vec3(0.0f), bw::Vec3(0.0f), 0);
  if (id == 0) return false;
  writeObjectId_ = id;
  bw::GameObject* obj = world().Instantiate(*templ);
  obj->SetName(templ->name() + "(Clone)");
  obj->SetActive(true);
  syncWrite = obj;
  if (auto* view = obj->GetComponent<SendViewEnemyNew>()) {
    view->myImage = imageShowLive;
    view->isWriting = true;
    view->CallStart();
    // The stream handler may outlive the object, which ResetRoom destroys, so it holds a handle
    // and does nothing once that is empty.
    bw::Handle<SendViewEnemyNew> weak(view);
    Client().SetStreamHandler(id, [weak](bw::NetStream& s) {
      if (SendViewEnemyNew* v = weak.get()) v->OnSerializeView(s);
    });
  }
  return true;
}

bool NetworkMagnager::SetUpReader(const bw::GameObject* templ) {
  if (!templ) return false;
  const std::string wanted = templ->name() + "(Clone)";
  // The map key is the service's id for the opponent's object, so the handler set below is
  // attached to the stream the opponent writes.
  for (auto& [id, copy] : copies_) {
    bw::GameObject* obj = copy.get();
    if (!obj || obj->name() != wanted) continue;
    syncRead = obj;
    if (auto* view = obj->GetComponent<SendViewEnemyNew>()) {
      view->myImage = imageShowLive;
      view->isWriting = false;
      view->CallStart();
      bw::Handle<SendViewEnemyNew> weak(view);
      Client().SetStreamHandler(id, [weak](bw::NetStream& s) {
        if (SendViewEnemyNew* v = weak.get()) v->OnSerializeView(s);
      });
    }
    return true;
  }
  // No copy of the opponent's object: the race goes on without its live pictures.
  return false;
}

void NetworkMagnager::RefreshBoxes() {
  if (!roomBox) return;
  if (auto* box = roomBox->GetComponent<MessageRoom>()) box->UpdateStatus();
}

void NetworkMagnager::HideFindBox() {
  // Waiting is stopped while the box is still active, and only then is it hidden.
  if (auto* box = FindBox(messageFindBox)) box->StopWaiting();
  if (messageFindBox) messageFindBox->SetActive(false);
}
