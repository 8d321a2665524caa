/*
 * Connects several room clients inside one process through a shared cloud object. A client checks
 * each call against its own view and hands a request to the cloud, whose rules_ decide it during
 * the call. What comes back is a note, placed in the client's inbox and applied to the view in its
 * Pump(), so the view may lag behind the rules until then. Cloud and clients hold plain pointers
 * to each other, and each destructor unlinks its side, so either may go first.
 */
#include "engine/services/fakes/FakeRoomClient.h"

#include <utility>

namespace bw {
namespace {

using roomwire::Request;
using roomwire::RequestKind;

const char* TargetName(RpcTarget t) {
  switch (t) {
    case RpcTarget::All: return "All";
    case RpcTarget::Others: return "Others";
    case RpcTarget::Master: return "Master";
  }
  // Reached only for a value outside the enumerators. With no default case, compilers can warn
  // when a new target is not handled.
  return "?";
}

// Sets both the event and the new client state, as applying the note has to change the view as
// well as inform the listener.
roomwire::Note DisconnectedNote(DisconnectCause cause) {
  roomwire::Note note;
  note.event.kind = RoomEventKind::Disconnected;
  note.event.cause = cause;
  note.state = RoomClientState::Disconnected;
  return note;
}

Request RequestOf(RequestKind kind) {
  Request r;
  r.kind = kind;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cloud

FakeRoomCloud::~FakeRoomCloud() {
  for (auto& [id, client] : clients_) {
    // The note goes into the client's own inbox, so it can still be delivered by a Pump() after
    // the cloud is gone. Clients the rules do not know are not told.
    if (rules_.IsKnown(id)) client->Tell(DisconnectedNote(DisconnectCause::ServerClosed));
    // A null cloud_ makes later calls on the client fail early and stops its destructor from
    // reaching back here.
    client->cloud_ = nullptr;
  }
}

// An id with no client is ignored, so a note for a destroyed client is simply lost.
void FakeRoomCloud::Tell(RoomPeerId to, const roomwire::Note& note) {
  auto it = clients_.find(to);
  if (it != clients_.end()) it->second->Tell(note);
}

// Each request is followed by FlushLobbies, as is each drop in Disconnect, so callers do not have
// to remember it.
RoomVerdict FakeRoomCloud::Ask(FakeRoomClient& c, Request request) {
  const RoomVerdict verdict = rules_.Handle(c.id_, std::move(request));
  rules_.FlushLobbies();
  return verdict;
}

bool FakeRoomCloud::IsConnected(const FakeRoomClient& c) const { return rules_.IsKnown(c.id_); }

void FakeRoomCloud::Connect(FakeRoomClient& c, const ConnectSettings& settings) {
  // The client's Connect has already returned to Connecting state by its own hand; an unreachable
  // cloud shows up later as a Disconnected event, not as a false result.
  if (!reachable_) {
    c.Tell(DisconnectedNote(DisconnectCause::ServerUnreachable));
    return;
  }
  Request hello = RequestOf(RequestKind::Hello);
  hello.text = settings.appVersion;
  // Carries a nickname chosen while offline, which SetNickName only stored.
  hello.nick = c.nickName_;
  hello.autoJoinLobby = settings.autoJoinLobby;
  Ask(c, std::move(hello));
}

void FakeRoomCloud::Disconnect(FakeRoomClient& c, DisconnectCause cause, bool tellClient) {
  // Makes a second disconnect harmless: an unknown client gets no further event.
  if (!rules_.IsKnown(c.id_)) return;
  rules_.Drop(c.id_);
  rules_.FlushLobbies();
  if (tellClient) c.Tell(DisconnectedNote(cause));
}

void FakeRoomCloud::DropClient(FakeRoomClient& client, DisconnectCause cause) { Disconnect(client, cause, true); }

// ---------------------------------------------------------------------------------------
// Client

FakeRoomClient::FakeRoomClient(FakeRoomCloud& cloud) : cloud_(&cloud), id_(cloud.nextId_++) {
  cloud.clients_[id_] = this;
}

FakeRoomClient::~FakeRoomClient() {
  if (!cloud_) return;
  // The client is going away, so it is not told; the cause would only have been used in that note.
  // The erase follows so that the cloud keeps no dangling pointer.
  cloud_->Disconnect(*this, DisconnectCause::Timeout, false);
  cloud_->clients_.erase(id_);
}

void FakeRoomClient::Tell(Note note) {
  // The lambda is mutable because Apply moves the stream values out of its stored note.
  inbox_.Post([this, note = std::move(note)]() mutable { Apply(note); });
}

void FakeRoomClient::Apply(Note& note) {
  // Stream values go straight to the object store; they change nothing else in the view and raise
  // no event.
  if (note.stream) return view_.objects.Deliver(note.event.object.id, std::move(note.event.args));
  view_.Apply(note);
  // Numbering restarts with each room. This comes before Emit so that a listener creating objects
  // on JoinedRoom starts from the first number.
  if (note.event.kind == RoomEventKind::JoinedRoom) objectsMade_ = 0;
  Emit(note.event);
}

bool FakeRoomClient::Ask(Request request) {
  return cloud_ && cloud_->Ask(*this, std::move(request)) == RoomVerdict::Done;
}

void FakeRoomClient::Pump() {
  inbox_.Run();
  // Checked after the inbox has run, since a note just applied may have ended the room.
  if (view_.state != RoomClientState::InRoom || !cloud_) return;
  // Send tick: each owned object with a handler may write this tick's values.
  view_.objects.Collect(
      view_.localId, [this] { return view_.state == RoomClientState::InRoom && cloud_; },
      [this](int id, NetValues values) {
        // The verdict is not looked at: values refused in this tick are not sent again.
        Request r = RequestOf(RequestKind::Stream);
        r.object.id = id;
        r.values = std::move(values);
        Ask(std::move(r));
      });
}

bool FakeRoomClient::Connect(const ConnectSettings& settings) {
  calls_.Record("Connect", {settings.appVersion});
  if (!cloud_ || view_.state != RoomClientState::Disconnected || !IsValidNetName(settings.appVersion)) return false;
  settings_ = settings;
  // Set at once, so a second Connect before the next Pump() is refused.
  view_.state = RoomClientState::Connecting;
  cloud_->Connect(*this, settings);
  return true;
}

// The view is not changed here; it turns to Disconnected when the queued note is applied.
void FakeRoomClient::Disconnect() {
  calls_.Record("Disconnect");
  if (cloud_) cloud_->Disconnect(*this, DisconnectCause::ClientRequest, true);
}

bool FakeRoomClient::SetNickName(std::string_view nickName) {
  calls_.Record("SetNickName", {std::string(nickName)});
  if (!IsValidNetName(nickName)) return false;
  nickName_ = std::string(nickName);
  // Asks the rules and not view_.state, because the view may be out of date until the next Pump().
  // Offline, the name is kept for the next hello.
  if (cloud_ && cloud_->IsConnected(*this)) {
    Request r = RequestOf(RequestKind::SetNickName);
    r.text = nickName_;
    Ask(std::move(r));
  }
  return true;
}

bool FakeRoomClient::JoinLobby() {
  calls_.Record("JoinLobby");
  if (!cloud_ || view_.state != RoomClientState::Connected) return false;
  // The result is not used: true from this method means the request was made, and the outcome
  // arrives as a note. The room requests below work the same way.
  Ask(RequestOf(RequestKind::JoinLobby));
  return true;
}

bool FakeRoomClient::CanAskForRoom() const {
  return cloud_ && (view_.state == RoomClientState::Connected || view_.state == RoomClientState::InLobby);
}

bool FakeRoomClient::CreateRoom(std::string_view name, const RoomOptions& options) {
  calls_.Record("CreateRoom", {std::string(name), std::to_string(options.maxPlayers)});
  // A maxPlayers of 0 passes, as do both ends of the range; only negative or larger values are
  // refused.
  if (!CanAskForRoom() || !IsValidNetName(name) || options.maxPlayers < 0 || options.maxPlayers > kMaxRoomPlayers ||
      !AreValidNetProperties(options.properties)) {
    return false;
  }
  // Leaving Connected or InLobby makes CanAskForRoom false, so no other room request gets through
  // while this one is open.
  view_.state = RoomClientState::JoiningRoom;
  Request r = RequestOf(RequestKind::CreateRoom);
  r.text = std::string(name);
  r.options = options;
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::JoinRoom(std::string_view name) {
  calls_.Record("JoinRoom", {std::string(name)});
  // The empty name is refused here in addition to the name check, since joining needs a particular
  // room.
  if (!CanAskForRoom() || name.empty() || !IsValidNetName(name)) return false;
  view_.state = RoomClientState::JoiningRoom;
  Request r = RequestOf(RequestKind::JoinRoom);
  r.text = std::string(name);
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::JoinRandomRoom(const NetProperties& expected) {
  calls_.Record("JoinRandomRoom");
  if (!CanAskForRoom() || !AreValidNetProperties(expected)) return false;
  view_.state = RoomClientState::JoiningRoom;
  Request r = RequestOf(RequestKind::JoinRandom);
  r.properties = expected;
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::LeaveRoom() {
  calls_.Record("LeaveRoom");
  if (!cloud_ || view_.state != RoomClientState::InRoom) return false;
  // Leaving InRoom at once stops stream sending and refuses further room calls before the answer
  // arrives.
  view_.state = RoomClientState::LeavingRoom;
  Ask(RequestOf(RequestKind::LeaveRoom));
  return true;
}

std::optional<NetPlayer> FakeRoomClient::FindPlayer(int playerId) const { return FindPlayerIn(view_.players, playerId); }

bool FakeRoomClient::SetRoomProperties(const NetProperties& properties) {
  calls_.Record("SetRoomProperties");
  if (!cloud_ || view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  // Tests the change against the properties as last seen by this client. The view itself is not
  // written here.
  if (view_.room && !PropertiesFit(view_.room->properties, properties)) return false;
  Request r = RequestOf(RequestKind::SetRoomProperties);
  r.properties = properties;
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::SetLocalPlayerProperties(const NetProperties& properties) {
  calls_.Record("SetLocalPlayerProperties");
  if (!cloud_ || view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  // If the local player is not in the list, the fit test is skipped and the rules decide.
  if (auto me = FindPlayer(view_.localId);
      me && !PropertiesFit(me->properties, properties)) {
    return false;
  }
  Request r = RequestOf(RequestKind::SetPlayerProperties);
  r.properties = properties;
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::SetRoomOpen(bool open) {
  calls_.Record("SetRoomOpen", {open ? "true" : "false"});
  if (!cloud_ || view_.state != RoomClientState::InRoom) return false;
  Request r = RequestOf(RequestKind::SetRoomFlags);
  // Only the open flag is filled in; the visible flag keeps the request's default. SetRoomVisible
  // does the reverse.
  r.open = open;
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::SetRoomVisible(bool visible) {
  calls_.Record("SetRoomVisible", {visible ? "true" : "false"});
  if (!cloud_ || view_.state != RoomClientState::InRoom) return false;
  Request r = RequestOf(RequestKind::SetRoomFlags);
  r.visible = visible;
  Ask(std::move(r));
  return true;
}

bool FakeRoomClient::SendRemoteCall(int viewId, std::string_view method, RpcTarget target, NetValues args) {
  calls_.Record("SendRemoteCall", {std::to_string(viewId), std::string(method), TargetName(target)});
  // View ids start at 1. Arguments are limited both in number and in total bytes, and a call
  // exactly at either limit passes.
  if (!cloud_ || view_.state != RoomClientState::InRoom || viewId <= 0 || !IsValidRemoteMethodName(method) ||
      args.size() > kMaxNetArgs || NetValuesBytes(args) > kMaxNetMessageBytes) {
    return false;
  }
  Request r = RequestOf(RequestKind::RemoteCall);
  r.viewId = viewId;
  r.text = std::string(method);
  r.target = target;
  r.values = std::move(args);
  Ask(std::move(r));
  return true;
}

// Returns the new object's id, or 0 when refused; real ids are positive, so 0 cannot be mistaken
// for one.
int FakeRoomClient::InstantiateObject(std::string_view prefabName, Vec3 position, Vec3 rotation, int group,
                                      NetValues data) {
  calls_.Record("InstantiateObject", {std::string(prefabName)});
  if (!cloud_ || view_.state != RoomClientState::InRoom || prefabName.empty() || !IsValidNetName(prefabName) ||
      data.size() > kMaxNetArgs || NetValuesBytes(data) > kMaxNetMessageBytes || objectsMade_ >= kMaxObjectsPerPlayer) {
    return 0;
  }
  // The owner numbers its objects in its own range, as over the relay.
  NetObject object;
  // Player 2's first object is 2 * 1000 + 0 + 1 = 2001. Ranges of two players stay apart as long
  // as kMaxObjectsPerPlayer is at most 1000: player 2 would end at 3000 and player 3 begins at
  // 3001.
  object.id = view_.localId * 1000 + objectsMade_ + 1;
  object.ownerId = view_.localId;
  object.prefabName = std::string(prefabName);
  object.position = position;
  object.rotation = rotation;
  object.group = group;
  object.data = std::move(data);
  Request r = RequestOf(RequestKind::Instantiate);
  r.object = object;
  // Here the verdict matters. A refused object is neither counted nor stored, so its number is
  // used again by the next attempt.
  if (!Ask(std::move(r))) return 0;
  ++objectsMade_;
  // Stored without waiting for a note, so the object can be found and given a stream handler as
  // soon as this returns.
  view_.objects.Put(object);
  return object.id;
}

bool FakeRoomClient::DestroyObject(int objectId) {
  calls_.Record("DestroyObject", {std::to_string(objectId)});
  const NetObject* object = view_.objects.Find(objectId);
  // Only the owner may destroy an object, and only one present in the view.
  if (!cloud_ || view_.state != RoomClientState::InRoom || !object || object->ownerId != view_.localId) return false;
  Request r = RequestOf(RequestKind::Destroy);
  r.object.id = objectId;
  if (!Ask(std::move(r))) return false;
  // Removed only after the rules agree. objectsMade_ is not lowered, so ids do not repeat within a
  // room and the limit counts objects made since joining, not those still alive.
  view_.objects.Remove(objectId);
  return true;
}

std::vector<NetObject> FakeRoomClient::Objects() const { return view_.objects.List(); }

void FakeRoomClient::SetStreamHandler(int objectId, StreamHandler handler) {
  view_.objects.SetHandler(objectId, std::move(handler));
}

}  // namespace bw
