#include "engine/services/rooms/EnetRoomClient.h"

#include <enet/enet.h>

#include "engine/services/rooms/wire/EnetOnce.h"
#include "engine/services/rooms/wire/RoomWire.h"

namespace bw {
namespace {

using roomwire::Request;
using roomwire::RequestKind;

}  // namespace

struct EnetRoomClient::Link {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool open = false;  // the transport's connect has completed

  ~Link() {
    if (peer && open) enet_peer_disconnect_now(peer, 0);
    if (host) enet_host_destroy(host);
  }
};

EnetRoomClient::EnetRoomClient() : EnetRoomClient(roomwire::kDefaultRelayHost, roomwire::kDefaultRelayPort) {}
EnetRoomClient::EnetRoomClient(std::string relayHost, int relayPort)
    : relayHost_(std::move(relayHost)), relayPort_(relayPort) {}
EnetRoomClient::~EnetRoomClient() = default;

bool EnetRoomClient::Connect(const ConnectSettings& settings) {
  const std::string host = settings.host.empty() ? relayHost_ : settings.host;
  const int port = settings.port > 0 ? settings.port : relayPort_;
  if (view_.state != RoomClientState::Disconnected || !IsValidNetName(settings.appVersion) ||
      settings.appVersion.empty() || host.empty() || port <= 0 || port > 65535)
    return false;
  InitEnetOnce();
  auto link = std::make_unique<Link>();
  link->host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!link->host) return false;
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0)
    return false;
  address.port = static_cast<enet_uint16>(port);
  link->peer = enet_host_connect(link->host, &address, 1, 0);
  if (!link->peer) return false;
  enet_host_flush(link->host);
  link_ = std::move(link);
  settings_ = settings;
  view_.state = RoomClientState::Connecting;
  return true;
}

void EnetRoomClient::Disconnect() {
  if (!link_) return;
  link_.reset();  // says goodbye at once
  Lost(DisconnectCause::ClientRequest);
}

int EnetRoomClient::PingMs() const {
  if (!link_ || !link_->open || !IsConnected()) return 0;
  return static_cast<int>(link_->peer->roundTripTime);
}

bool EnetRoomClient::SendRequest(const std::vector<std::uint8_t>& bytes) {
  if (!link_ || !link_->open || bytes.size() > roomwire::kMaxWireBytes) return false;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(link_->peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void EnetRoomClient::Lost(DisconnectCause cause) {
  link_.reset();
  view_.ClearRoom();
  view_.roomList.clear();
  view_.state = RoomClientState::Disconnected;
  RoomEvent e;
  e.kind = RoomEventKind::Disconnected;
  e.cause = cause;
  Emit(e);
}

void EnetRoomClient::Apply(roomwire::Note& note) {
  if (note.stream) return view_.objects.Deliver(note.event.object.id, std::move(note.event.args));
  view_.Apply(note);
  if (note.event.kind == RoomEventKind::JoinedRoom) objectsMade_ = 0;
  Emit(note.event);
}

void EnetRoomClient::Pump() { PumpFor(0); }

void EnetRoomClient::PumpFor(unsigned timeoutMs) {
  if (!link_) return;
  ENetEvent event;
  unsigned wait = timeoutMs;
  // A listener may disconnect (and so drop the link) while we walk the events.
  while (link_ && enet_host_service(link_->host, &event, wait) > 0) {
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        link_->open = true;
        Request hello;
        hello.kind = RequestKind::Hello;
        hello.text = settings_.appVersion;
        hello.nick = nickName_;
        hello.autoJoinLobby = settings_.autoJoinLobby;
        SendRequest(roomwire::Encode(hello));
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        auto note = roomwire::DecodeNote(event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        if (note) Apply(*note);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const bool wasOpen = link_->open;
        link_->open = false;
        DisconnectCause cause = DisconnectCause::ServerUnreachable;
        if (wasOpen)
          cause = event.data == static_cast<enet_uint32>(DisconnectCause::ServerClosed) ? DisconnectCause::ServerClosed
                                                                                        : DisconnectCause::Timeout;
        Lost(cause);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  if (!link_) return;
  SendTick();
  enet_host_flush(link_->host);
}

void EnetRoomClient::SendTick() {
  if (view_.state != RoomClientState::InRoom) return;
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

bool EnetRoomClient::SetNickName(std::string_view nickName) {
  if (!IsValidNetName(nickName)) return false;
  nickName_ = std::string(nickName);
  if (link_ && link_->open && IsConnected()) {
    Request r;
    r.kind = RequestKind::SetNickName;
    r.text = nickName_;
    SendRequest(roomwire::Encode(r));
  }
  return true;
}

bool EnetRoomClient::JoinLobby() {
  if (view_.state != RoomClientState::Connected) return false;
  Request r;
  r.kind = RequestKind::JoinLobby;
  return SendRequest(roomwire::Encode(r));
}

bool EnetRoomClient::CanAskForRoom() const {
  return link_ && (view_.state == RoomClientState::Connected || view_.state == RoomClientState::InLobby);
}

bool EnetRoomClient::CreateRoom(std::string_view name, const RoomOptions& options) {
  if (!CanAskForRoom() || !IsValidNetName(name) || options.maxPlayers < 0 || options.maxPlayers > kMaxRoomPlayers ||
      !AreValidNetProperties(options.properties))
    return false;
  Request r;
  r.kind = RequestKind::CreateRoom;
  r.text = std::string(name);
  r.options = options;
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.state = RoomClientState::JoiningRoom;
  return true;
}

bool EnetRoomClient::JoinRoom(std::string_view name) {
  if (!CanAskForRoom() || name.empty() || !IsValidNetName(name)) return false;
  Request r;
  r.kind = RequestKind::JoinRoom;
  r.text = std::string(name);
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.state = RoomClientState::JoiningRoom;
  return true;
}

bool EnetRoomClient::JoinRandomRoom(const NetProperties& expected) {
  if (!CanAskForRoom() || !AreValidNetProperties(expected)) return false;
  Request r;
  r.kind = RequestKind::JoinRandom;
  r.properties = expected;
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.state = RoomClientState::JoiningRoom;
  return true;
}

bool EnetRoomClient::LeaveRoom() {
  if (view_.state != RoomClientState::InRoom) return false;
  Request r;
  r.kind = RequestKind::LeaveRoom;
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.state = RoomClientState::LeavingRoom;
  return true;
}

std::optional<NetPlayer> EnetRoomClient::FindPlayer(int playerId) const { return FindPlayerIn(view_.players, playerId); }

bool EnetRoomClient::SetRoomProperties(const NetProperties& properties) {
  if (view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  Request r;
  r.kind = RequestKind::SetRoomProperties;
  r.properties = properties;
  return SendRequest(roomwire::Encode(r));
}

bool EnetRoomClient::SetLocalPlayerProperties(const NetProperties& properties) {
  if (view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  Request r;
  r.kind = RequestKind::SetPlayerProperties;
  r.properties = properties;
  return SendRequest(roomwire::Encode(r));
}

bool EnetRoomClient::SetRoomOpen(bool open) {
  if (view_.state != RoomClientState::InRoom) return false;
  Request r;
  r.kind = RequestKind::SetRoomFlags;
  r.open = open;
  return SendRequest(roomwire::Encode(r));
}

bool EnetRoomClient::SetRoomVisible(bool visible) {
  if (view_.state != RoomClientState::InRoom) return false;
  Request r;
  r.kind = RequestKind::SetRoomFlags;
  r.visible = visible;
  return SendRequest(roomwire::Encode(r));
}

bool EnetRoomClient::SendRemoteCall(int viewId, std::string_view method, RpcTarget target, NetValues args) {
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

int EnetRoomClient::InstantiateObject(std::string_view prefabName, Vec3 position, Vec3 rotation, int group,
                                      NetValues data) {
  if (view_.state != RoomClientState::InRoom || prefabName.empty() || !IsValidNetName(prefabName) ||
      data.size() > kMaxNetArgs || NetValuesBytes(data) > kMaxNetMessageBytes || objectsMade_ >= kMaxObjectsPerPlayer)
    return 0;
  NetObject object;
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
  ++objectsMade_;
  view_.objects.Put(object);
  return object.id;
}

bool EnetRoomClient::DestroyObject(int objectId) {
  const NetObject* object = view_.objects.Find(objectId);
  if (view_.state != RoomClientState::InRoom || !object || object->ownerId != view_.localId) return false;
  Request r;
  r.kind = RequestKind::Destroy;
  r.object.id = objectId;
  if (!SendRequest(roomwire::Encode(r))) return false;
  view_.objects.Remove(objectId);
  return true;
}

std::vector<NetObject> EnetRoomClient::Objects() const { return view_.objects.List(); }

void EnetRoomClient::SetStreamHandler(int objectId, StreamHandler handler) {
  view_.objects.SetHandler(objectId, std::move(handler));
}

}  // namespace bw
