/*
 * Carries the room wire over ENet, using one host with one peer and one channel, held together in
 * a Link. Pumping turns transport events into the base class's LinkOpened, Received and Lost
 * calls, then runs the send tick. The link exists as soon as connecting starts, but messages can
 * go only once its open flag is set.
 */
#include "engine/services/rooms/EnetRoomClient.h"

#include <enet/enet.h>

#include "engine/services/rooms/wire/EnetOnce.h"
#include "engine/services/rooms/wire/RoomWire.h"

namespace bw {

struct EnetRoomClient::Link {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool open = false;  // the transport's connect has completed

  ~Link() {
    // A peer still connecting, or already disconnected, gets no goodbye. The host goes last
    // because it owns the peer's memory.
    if (peer && open) enet_peer_disconnect_now(peer, 0);
    if (host) enet_host_destroy(host);
  }
};

EnetRoomClient::EnetRoomClient() : EnetRoomClient(roomwire::kDefaultRelayHost, roomwire::kDefaultRelayPort) {}
EnetRoomClient::EnetRoomClient(std::string relayHost, int relayPort)
    : WireRoomClient(std::move(relayHost), relayPort) {}
EnetRoomClient::~EnetRoomClient() = default;

bool EnetRoomClient::OpenLink(const std::string& host, int port) {
  InitEnetOnce();
  // Held locally until connecting has started, so an early return destroys the host and leaves
  // link_ untouched.
  auto link = std::make_unique<Link>();
  link->host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!link->host) return false;
  ENetAddress address{};
  // A literal address is tried first; only if that fails is the name looked up.
  if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0)
    return false;
  address.port = static_cast<enet_uint16>(port);
  link->peer = enet_host_connect(link->host, &address, 1, 0);
  if (!link->peer) return false;
  enet_host_flush(link->host);
  link_ = std::move(link);
  return true;
}

void EnetRoomClient::CloseLink() { link_.reset(); }

bool EnetRoomClient::LinkOpen() const { return link_ && link_->open; }

int EnetRoomClient::PingMs() const {
  if (!LinkOpen() || !IsConnected()) return 0;
  return static_cast<int>(link_->peer->roundTripTime);
}

bool EnetRoomClient::SendBytes(const std::vector<std::uint8_t>& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  // ENet takes over the packet only when the send succeeds; otherwise it is still ours to free.
  if (enet_peer_send(link_->peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void EnetRoomClient::Pump() { PumpFor(0); }

void EnetRoomClient::PumpFor(unsigned timeoutMs) {
  if (!link_) return;
  ENetEvent event;
  unsigned wait = timeoutMs;
  // A listener may disconnect (and so drop the link) while we walk the events.
  while (link_ && enet_host_service(link_->host, &event, wait) > 0) {
    // Only the first call may wait; later ones just drain what is already there.
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        link_->open = true;
        LinkOpened();
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        Received(event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: {
        // Read before it is cleared: a disconnect before the connect completed means the relay was
        // not reached.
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

}  // namespace bw
