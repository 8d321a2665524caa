/*
 * Turns client calls into encoded requests, and the relay's notes into view changes and events. A
 * call checks state and arguments first, and one that fails the checks sends nothing. The view
 * mostly follows the notes, but a sent request moves it at once to a waiting state such as
 * JoiningRoom, and the player's own objects are added and removed here because the relay reports
 * them only to the others. The transport drives the rest through LinkOpened, Received, Lost and
 * SendTick.
 */
#include "engine/services/rooms/WireRoomClient.h"

#include "engine/services/rooms/wire/RoomWire.h"

namespace bw {
namespace {

using roomwire::Request;
using roomwire::RequestKind;

}  // namespace

WireRoomClient::WireRoomClient(std::string relayHost, int relayPort)
    : relayHost_(std::move(relayHost)), relayPort_(relayPort) {}

bool WireRoomClient::Connect(const ConnectSettings& settings) {
  // Host and port fall back separately: settings with a host but port 0 use that host with the
  // constructor's port. The checks below run on the result, so they cover the constructor's values
  // too.
  const std::string host = settings.host.empty() ? relayHost_ : settings.host;
  const int port = settings.port > 0 ? settings.port : relayPort_;
  if (view_.state != RoomClientState::Disconnected || !IsValidNetName(settings.appVersion) ||
      settings.appVersion.empty() || host.empty() || port <= 0 || port > 65535)
    return false;
  if (!OpenLink(host, port)) return false;
  // Kept for LinkOpened, which needs the version and the lobby choice later, when the transport
  // has connected.
  settings_ = settings;
  view_.state = RoomClientState::Connecting;
  return true;
}

void WireRoomClient::Disconnect() {
  // With no link there is nothing to end, so a second call emits no second Disconnected event.
  if (!HasLink()) return;
  CloseLink();  // says goodbye at once
  Lost(DisconnectCause::ClientRequest);
}

bool WireRoomClient::SendRequest(const std::vector<std::uint8_t>& bytes) {
  // Callers change their state only after a true result, so a message that is too large or has no
  // open link leaves the view as it was.
  if (!LinkOpen() || bytes.size() > roomwire::kMaxWireBytes) return false;
  return SendBytes(bytes);
}

void WireRoomClient::Lost(DisconnectCause cause) {
  CloseLink();
  view_.ClearRoom();
  view_.roomList.clear();
  view_.state = RoomClientState::Disconnected;
  // The event goes last, so a listener finds the room and lobby list empty and the state already
  // Disconnected.
  RoomEvent e;
  e.kind = RoomEventKind::Disconnected;
  e.cause = cause;
  Emit(e);
}

void WireRoomClient::LinkOpened() {
  Request hello;
  hello.kind = RequestKind::Hello;
  hello.text = settings_.appVersion;
  hello.nick = nickName_;
  hello.autoJoinLobby = settings_.autoJoinLobby;
  SendRequest(roomwire::Encode(hello));
}

void WireRoomClient::Received(const std::uint8_t* data, std::size_t size) {
  // A message that does not decode is dropped without an event.
  if (auto note = roomwire::DecodeNote(data, size)) Apply(*note);
}

void WireRoomClient::Apply(roomwire::Note& note) {
  // Stream values go straight to the object's handler; they leave the view alone and raise no
  // event.
  if (note.stream) return view_.objects.Deliver(note.event.object.id, std::move(note.event.args));
  view_.Apply(note);
  // The count is part of the object ids, which start again with the new player id of each room.
  if (note.event.kind == RoomEventKind::JoinedRoom) objectsMade_ = 0;
  Emit(note.event);
}

void WireRoomClient::SendTick() {
  if (view_.state != RoomClientState::InRoom) return;
  // The state is read again after each handler: one that calls LeaveRoom moves it to LeavingRoom,
  // and nothing more is sent this tick.
  view_.objects.Collect(
      view_.localId, [this] { return view_.state == RoomClientState::InRoom; },
      [this](int id, NetValues values) {
        Request r;
        r.kind = RequestKind::Stream;
        r.object.id = id;
        r.values = std::move(values);
        SendRequest(roomwire::Encode(r));
      });
}

bool WireRoomClient::SetNickName(std::string_view nickName) {
  if (!IsValidNetName(nickName)) return false;
  // Kept while offline too, since the hello carries it at the next connect.
  nickName_ = std::string(nickName);
  if (LinkOpen() && IsConnected()) {
    Request r;
    r.kind = RequestKind::SetNickName;
    r.text = nickName_;
    SendRequest(roomwire::Encode(r));
  }
  return true;
}

bool WireRoomClient::JoinLobby() {
  if (view_.state != RoomClientState::Connected) return false;
  Request r;
  r.kind = RequestKind::JoinLobby;
  return SendRequest(roomwire::Encode(r));
}

bool WireRoomClient::CanAskForRoom() const {
  return HasLink() && (view_.state == RoomClientState::Connected || view_.state == RoomClientState::InLobby);
}

bool WireRoomClient::CreateRoom(std::string_view name, const RoomOptions& options) {
  // An empty name passes here, unlike in JoinRoom, because the relay then makes one up.
  if (!CanAskForRoom() || !IsValidNetName(name) || options.maxPlayers < 0 || options.maxPlayers > kMaxRoomPlayers ||
      !AreValidNetProperties(options.properties))
    return false;
  Request r;
  r.kind = RequestKind::CreateRoom;
  r.text = std::string(name);
  r.options = options;
  if (!SendRequest(roomwire::Encode(r))) return false;
  // Holds off further create and join requests through CanAskForRoom until the relay answers. A
  // failure note carries the state to go back to, Connected or InLobby.
  view_.state = RoomClientState::JoiningRoom;
  return true;
}

bool WireRoomClient::JoinRoom(std::string_view name) {
  if (!CanAskForRoom() || name.empty() || !IsValidNetName(name)) return false;
  Request r;
  r.kind = RequestKind::JoinRoom;
  r.text = std::string(name);
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.state = RoomClientState::JoiningRoom;
  return true;
}

bool WireRoomClient::JoinRandomRoom(const NetProperties& expected) {
  if (!CanAskForRoom() || !AreValidNetProperties(expected)) return false;
  Request r;
  r.kind = RequestKind::JoinRandom;
  r.properties = expected;
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.state = RoomClientState::JoiningRoom;
  return true;
}

bool WireRoomClient::LeaveRoom() {
  if (view_.state != RoomClientState::InRoom) return false;
  Request r;
  r.kind = RequestKind::LeaveRoom;
  if (!SendRequest(roomwire::Encode(r))) return false;
  // No longer InRoom, so room requests and the send tick stop before the LeftRoom note arrives.
  view_.state = RoomClientState::LeavingRoom;
  return true;
}

std::optional<NetPlayer> WireRoomClient::FindPlayer(int playerId) const { return FindPlayerIn(view_.players, playerId); }

bool WireRoomClient::SetRoomProperties(const NetProperties& properties) {
  if (view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  Request r;
  r.kind = RequestKind::SetRoomProperties;
  r.properties = properties;
  return SendRequest(roomwire::Encode(r));
}

bool WireRoomClient::SetLocalPlayerProperties(const NetProperties& properties) {
  if (view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  Request r;
  r.kind = RequestKind::SetPlayerProperties;
  r.properties = properties;
  return SendRequest(roomwire::Encode(r));
}

bool WireRoomClient::SetRoomOpen(bool open) {
  if (view_.state != RoomClientState::InRoom) return false;
  Request r;
  r.kind = RequestKind::SetRoomFlags;
  // Only this flag is filled in; the relay leaves a flag that is not set as it was.
  r.open = open;
  return SendRequest(roomwire::Encode(r));
}

bool WireRoomClient::SetRoomVisible(bool visible) {
  if (view_.state != RoomClientState::InRoom) return false;
  Request r;
  r.kind = RequestKind::SetRoomFlags;
  r.visible = visible;
  return SendRequest(roomwire::Encode(r));
}

bool WireRoomClient::SendRemoteCall(int viewId, std::string_view method, RpcTarget target, NetValues args) {
  // The relay's RemoteCall applies the same limits, so the two must change together.
  if (view_.state != RoomClientState::InRoom || viewId <= 0 || !IsValidRemoteMethodName(method) ||
      args.size() > kMaxNetArgs || NetValuesBytes(args) > kMaxNetMessageBytes)
    return false;
  Request r;
  r.kind = RequestKind::RemoteCall;
  r.viewId = viewId;
  r.text = std::string(method);
  r.target = target;
  r.values = std::move(args);
  return SendRequest(roomwire::Encode(r));
}

int WireRoomClient::InstantiateObject(std::string_view prefabName, Vec3 position, Vec3 rotation, int group,
                                      NetValues data) {
  if (view_.state != RoomClientState::InRoom || prefabName.empty() || !IsValidNetName(prefabName) ||
      data.size() > kMaxNetArgs || NetValuesBytes(data) > kMaxNetMessageBytes || objectsMade_ >= kMaxObjectsPerPlayer)
    return 0;
  NetObject object;
  // The id is made without asking the relay: player 3 gets 3001 for its first object and 3002 for
  // its second. The count does not go down when an object is destroyed, so an id is not used twice
  // during one stay in a room.
  object.id = view_.localId * 1000 + objectsMade_ + 1;
  object.ownerId = view_.localId;
  object.prefabName = std::string(prefabName);
  object.position = position;
  object.rotation = rotation;
  object.group = group;
  object.data = std::move(data);
  Request r;
  r.kind = RequestKind::Instantiate;
  r.object = object;
  if (!SendRequest(roomwire::Encode(r))) return 0;
  // Counted and stored only once sent, so after a failed send the next try uses the same id.
  ++objectsMade_;
  view_.objects.Put(object);
  return object.id;
}

bool WireRoomClient::DestroyObject(int objectId) {
  const NetObject* object = view_.objects.Find(objectId);
  if (view_.state != RoomClientState::InRoom || !object || object->ownerId != view_.localId) return false;
  Request r;
  r.kind = RequestKind::Destroy;
  r.object.id = objectId;
  if (!SendRequest(roomwire::Encode(r))) return false;
  // The relay tells only the other members, so the object and its handler are removed here.
  view_.objects.Remove(objectId);
  return true;
}

std::vector<NetObject> WireRoomClient::Objects() const { return view_.objects.List(); }

void WireRoomClient::SetStreamHandler(int objectId, StreamHandler handler) {
  view_.objects.SetHandler(objectId, std::move(handler));
}

}  // namespace bw
