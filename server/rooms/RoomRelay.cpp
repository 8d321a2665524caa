#include "server/rooms/RoomRelay.h"

#include <enet/enet.h>

#include <algorithm>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/services/rooms/wire/EnetOnce.h"
#include "engine/services/rooms/wire/RoomRules.h"
#include "engine/services/rooms/wire/RoomWire.h"

namespace bw::rooms {
namespace {

using roomwire::Note;

}  // namespace

struct RoomRelay::Impl final : RoomNoteSink {
  RelayOptions options;
  ENetHost* host = nullptr;
  RoomRules rules{*this};
  // The rules know peers by number; ENet by its peer. A number is never reused.
  std::unordered_map<ENetPeer*, RoomPeerId> ids;
  std::unordered_map<RoomPeerId, ENetPeer*> peers;
  RoomPeerId nextId = 1;
  RelayStats stats;

  void SendBytes(ENetPeer* peer, const std::vector<std::uint8_t>& bytes) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 0, packet) != 0) {
      enet_packet_destroy(packet);
      return;
    }
    ++stats.sent;
  }
  void Tell(RoomPeerId to, const Note& note) override {
    auto it = peers.find(to);
    if (it != peers.end()) SendBytes(it->second, roomwire::Encode(note));
  }
  // Calls and streams: encoded once for all their receivers.
  void TellEach(std::span<const RoomPeerId> to, const Note& note) override {
    if (to.empty()) return;
    const auto bytes = roomwire::Encode(note);
    for (RoomPeerId id : to) {
      auto it = peers.find(id);
      if (it != peers.end()) SendBytes(it->second, bytes);
    }
  }

  void Connected(ENetPeer* peer) {
    const RoomPeerId id = nextId++;
    ids[peer] = id;
    peers[id] = peer;
    if (options.peerTimeoutMs) enet_peer_timeout(peer, 0, options.peerTimeoutMs, options.peerTimeoutMs);
  }

  void Handle(ENetPeer* peer, const ENetPacket& packet) {
    ++stats.received;
    auto it = ids.find(peer);
    if (it == ids.end()) return;
    auto request = roomwire::DecodeRequest(packet.data, packet.dataLength);
    if (!request) {
      ++stats.refused;
      return;
    }
    const bool hello = request->kind == roomwire::RequestKind::Hello;
    if (rules.Handle(it->second, std::move(*request)) == RoomVerdict::Done) return;
    ++stats.refused;
    // A peer that cannot greet properly (another protocol, a bad name) is sent away.
    if (hello && !rules.IsKnown(it->second))
      enet_peer_disconnect(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
  }

  void Gone(ENetPeer* peer) {
    auto it = ids.find(peer);
    if (it == ids.end()) return;
    const RoomPeerId id = it->second;
    ids.erase(it);
    peers.erase(id);
    rules.Drop(id);
  }
};

RoomRelay::RoomRelay(RelayOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

RoomRelay::~RoomRelay() {
  if (!impl_->host) return;
  for (auto& [peer, id] : impl_->ids)
    enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
  enet_host_destroy(impl_->host);
}

bool RoomRelay::Start() {
  InitEnetOnce();
  if (impl_->host) return true;
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, impl_->options.host.c_str()) != 0 &&
      enet_address_set_host(&address, impl_->options.host.c_str()) != 0) {
    error_ = "cannot resolve " + impl_->options.host;
    return false;
  }
  address.port = impl_->options.port;
  const std::size_t peers = std::clamp<std::size_t>(impl_->options.maxClients, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  impl_->host = enet_host_create(&address, peers, 1, 0, 0);
  if (!impl_->host) {
    error_ = "cannot listen on " + impl_->options.host + ":" + std::to_string(impl_->options.port);
    return false;
  }
  return true;
}

std::uint16_t RoomRelay::Port() const { return impl_->host ? impl_->host->address.port : 0; }

void RoomRelay::Pump(std::uint32_t timeoutMs) {
  Impl& d = *impl_;
  if (!d.host) return;
  ENetEvent event;
  std::uint32_t wait = timeoutMs;
  while (enet_host_service(d.host, &event, wait) > 0) {
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: d.Connected(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (event.channelID == 0) d.Handle(event.peer, *event.packet);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: d.Gone(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  d.rules.FlushLobbies();
  enet_host_flush(d.host);
}

RelayStats RoomRelay::Stats() const {
  RelayStats s = impl_->stats;
  s.clients = impl_->ids.size();
  s.rooms = impl_->rules.RoomCount();
  return s;
}

bool RoomRelay::DropClient(const std::string& nickName) {
  const auto id = impl_->rules.FindByNickName(nickName);
  if (!id) return false;
  ENetPeer* peer = impl_->peers.at(*id);
  impl_->Gone(peer);
  enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
  return true;
}

}  // namespace bw::rooms
