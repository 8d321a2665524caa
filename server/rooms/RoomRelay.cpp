/*
 * Carries messages between clients on two transports, ENet peers and WebSocket connections, and
 * one RoomRules object that decides what each message does. Both transports draw client numbers
 * from one counter and feed HandleBytes, which decodes a request and hands it to the rules; the
 * rules answer through Tell and TellEach, and SendTo finds the transport of the receiver. Pump
 * drives all of this and does nothing until Start has succeeded. The maps and counters have no
 * lock, so calls on one relay must not overlap.
 */
#include "server/rooms/RoomRelay.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/base/LevelLog.h"
#include "engine/services/rooms/wire/EnetOnce.h"
#include "engine/services/rooms/wire/EnetSocket.h"
#include "engine/services/rooms/wire/RoomRules.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/WebSocketServer.h"

namespace bw::rooms {
namespace {

using roomwire::Note;
using Clock = std::chrono::steady_clock;

// "127.0.0.1:5055", for the log.
std::string AddressOf(const ENetPeer* peer) {
  char ip[64] = "?";
  enet_address_get_host_ip(&peer->address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(peer->address.port);
}

// One line an operator can read or parse: the counts now, the messages since `before`.
std::string StatusLine(const RelayStats& now, const RelayStats& before, std::chrono::seconds over) {
  char line[256];
  // Rooms, players and clients are printed as they stand, the message counts as differences: with
  // 1200 received now and 1000 before, the line says received=200.
  std::snprintf(line, sizeof line,
                "status rooms=%zu players=%zu clients=%zu received=%llu sent=%llu refused=%llu seconds=%lld",
                now.rooms, now.players, now.clients,
                static_cast<unsigned long long>(now.received - before.received),
                static_cast<unsigned long long>(now.sent - before.sent),
                static_cast<unsigned long long>(now.refused - before.refused),
                static_cast<long long>(over.count()));
  return line;
}

}  // namespace

// The rules are given a reference to this object as their sink, so it must keep its address;
// RoomRelay holds it by pointer.
struct RoomRelay::Impl final : RoomNoteSink {
  RelayOptions options;
  ENetHost* host = nullptr;
  RoomRules rules{*this};
  // The rules know peers by number; ENet by its peer. A number is never reused.
  std::unordered_map<ENetPeer*, RoomPeerId> ids;
  // Reverse of `ids`. Connected and Gone change both maps together.
  std::unordered_map<RoomPeerId, ENetPeer*> peers;
  // WebSocket clients, by their connection's number.
  std::unique_ptr<WebSocketServer> ws;
  std::unordered_map<int, RoomPeerId> wsIds;
  // Reverse of `wsIds`. A number is in `peers` or here, not in both, because both transports count
  // with `nextId`.
  std::unordered_map<RoomPeerId, int> wsPeers;
  RoomPeerId nextId = 1;
  // Only received, refused and sent are kept up to date here; Snapshot fills in the rest.
  RelayStats stats;
  // The status line: when and with what counts the last one was written.
  std::optional<Clock::time_point> statusAt;
  // All zero until a line is written, so the first line counts every message since construction.
  RelayStats statusStats;

  Clock::time_point Now() const { return options.clock ? options.clock() : Clock::now(); }
  RelayStats Snapshot() const {
    RelayStats s = stats;
    s.clients = ids.size() + wsIds.size();
    s.rooms = rules.RoomCount();
    s.players = rules.PlayerCount();
    return s;
  }
  void MaybeWriteStatus() {
    if (options.statusEvery.count() <= 0) return;
    const Clock::time_point now = Now();
    // The first call only starts the interval and writes nothing.
    if (!statusAt) {
      statusAt = now;
      return;
    }
    if (now - *statusAt < options.statusEvery) return;
    const RelayStats current = Snapshot();
    const auto over = std::chrono::duration_cast<std::chrono::seconds>(now - *statusAt);
    const std::string line = StatusLine(current, statusStats, over);
    if (options.statusSink)
      options.statusSink(line);
    else
      BW_LOG_INFO("%s", line.c_str());
    // The next interval runs from this line, not from when it was due: with 60 seconds set and a
    // call at 75, the line says seconds=75 and the next is due at 135. A long pause thus gives one
    // line, not several.
    statusAt = now;
    statusStats = current;
  }

  void SendBytes(ENetPeer* peer, const std::vector<std::uint8_t>& bytes) {
    // ENet copies the bytes here, so TellEach can reuse its buffer for the next receiver.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // A successful send passes the packet to ENet; after a failed one it is still ours to destroy.
    // `sent` therefore counts packets queued, not delivered.
    if (enet_peer_send(peer, 0, packet) != 0) {
      enet_packet_destroy(packet);
      return;
    }
    ++stats.sent;
  }
  // A number in neither map is skipped silently, as when a note is meant for a client already
  // gone.
  void SendTo(RoomPeerId to, const std::vector<std::uint8_t>& bytes) {
    if (auto it = peers.find(to); it != peers.end()) {
      SendBytes(it->second, bytes);
    } else if (auto w = wsPeers.find(to); w != wsPeers.end() && ws->Send(w->second, bytes)) {
      ++stats.sent;
    }
  }
  void Tell(RoomPeerId to, const Note& note) override { SendTo(to, roomwire::Encode(note)); }
  // Calls and streams: encoded once for all their receivers.
  void TellEach(std::span<const RoomPeerId> to, const Note& note) override {
    if (to.empty()) return;
    const auto bytes = roomwire::Encode(note);
    for (RoomPeerId id : to) SendTo(id, bytes);
  }

  void Connected(ENetPeer* peer) {
    const RoomPeerId id = nextId++;
    ids[peer] = id;
    peers[id] = peer;
    // The 0 keeps ENet's default retry limit. With minimum and maximum equal, that limit cannot
    // end the connection sooner or later than the time set.
    if (options.peerTimeoutMs) enet_peer_timeout(peer, 0, options.peerTimeoutMs, options.peerTimeoutMs);
    BW_LOG_DEBUG("client %llu connected from %s", static_cast<unsigned long long>(id), AddressOf(peer).c_str());
  }

  // One message of a client, whichever way it came; false when the client is to be sent
  // away (it cannot greet properly: another protocol, a bad name).
  bool HandleBytes(RoomPeerId peerId, const std::uint8_t* data, std::size_t size) {
    // Counted before decoding, so refused messages are part of `received` too.
    ++stats.received;
    const auto id = static_cast<unsigned long long>(peerId);
    auto request = roomwire::DecodeRequest(data, size);
    if (!request) {
      ++stats.refused;
      BW_LOG_DEBUG("client %llu: refused a message of %zu bytes that does not decode", id, size);
      return true;
    }
    // Copied first, because the request is moved into the rules and its kind is needed afterwards.
    const auto kind = request->kind;
    if (rules.Handle(peerId, std::move(*request)) == RoomVerdict::Done) {
      if (kind == roomwire::RequestKind::Hello)
        BW_LOG_DEBUG("client %llu greeted as \"%s\"", id, rules.NickNameOf(peerId).c_str());
      return true;
    }
    ++stats.refused;
    BW_LOG_DEBUG("client %llu: refused a request of kind %d", id, static_cast<int>(kind));
    // Only a refused hello from a client the rules do not know ends the connection. A greeted
    // client whose second hello is refused stays, as does one refused for any other request.
    return !(kind == roomwire::RequestKind::Hello && !rules.IsKnown(peerId));
  }

  void Handle(ENetPeer* peer, const ENetPacket& packet) {
    auto it = ids.find(peer);
    if (it == ids.end()) {
      ++stats.received;
      return;
    }
    if (!HandleBytes(it->second, packet.data, packet.dataLength)) {
      BW_LOG_INFO("client %llu from %s: refused its hello, sent away", static_cast<unsigned long long>(it->second),
                  AddressOf(peer).c_str());
      // Here the entry stays in the maps; ENet's disconnect event later brings the peer to Gone.
      enet_peer_disconnect(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
    }
  }

  void WsOpened(int connection) {
    const RoomPeerId id = nextId++;
    wsIds[connection] = id;
    wsPeers[id] = connection;
    BW_LOG_DEBUG("client %llu connected over WebSocket", static_cast<unsigned long long>(id));
  }
  void WsMessage(int connection, const std::vector<std::uint8_t>& message) {
    auto it = wsIds.find(connection);
    if (it == wsIds.end()) return;
    if (HandleBytes(it->second, message.data(), message.size())) return;
    BW_LOG_INFO("client %llu over WebSocket: refused its hello, sent away", static_cast<unsigned long long>(it->second));
    // Forgotten before closing, so if Close reports the connection closed, the second WsGone finds
    // no entry and returns.
    WsGone(connection);
    ws->Close(connection);
  }
  void WsGone(int connection) {
    auto it = wsIds.find(connection);
    if (it == wsIds.end()) return;
    const RoomPeerId id = it->second;
    wsIds.erase(it);
    wsPeers.erase(id);
    // The maps are cleared first: whatever notes the rules send while dropping the client can no
    // longer be addressed to it.
    rules.Drop(id);
    BW_LOG_DEBUG("client %llu gone", static_cast<unsigned long long>(id));
  }

  // ENet reuses its peer objects for later connections, so the entry must go before this peer
  // connects again under a new number.
  void Gone(ENetPeer* peer) {
    auto it = ids.find(peer);
    if (it == ids.end()) return;
    const RoomPeerId id = it->second;
    ids.erase(it);
    peers.erase(id);
    rules.Drop(id);
    BW_LOG_DEBUG("client %llu gone", static_cast<unsigned long long>(id));
  }
};

RoomRelay::RoomRelay(RelayOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

RoomRelay::~RoomRelay() {
  if (!impl_->host) return;
  // disconnect_now notifies the peer at once and raises no event, so Gone does not run and `ids`
  // is not changed during the loop.
  for (auto& [peer, id] : impl_->ids)
    enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
  enet_host_destroy(impl_->host);
}

bool RoomRelay::Start() {
  InitEnetOnce();
  if (impl_->host) return true;
  ENetAddress address{};
  // Tries the host as a numeric address first, then as a name to look up.
  if (enet_address_set_host_ip(&address, impl_->options.host.c_str()) != 0 &&
      enet_address_set_host(&address, impl_->options.host.c_str()) != 0) {
    error_ = "cannot resolve " + impl_->options.host;
    return false;
  }
  // A listener left from an earlier Start, whose ENet part then failed, is kept and not opened
  // twice.
  if (!impl_->options.wsHost.empty() && !impl_->ws) {
    Impl* d = impl_.get();
    WebSocketServer::Handlers handlers;
    handlers.opened = [d](int c) { d->WsOpened(c); };
    handlers.message = [d](int c, const std::vector<std::uint8_t>& m) { d->WsMessage(c, m); };
    handlers.closed = [d](int c) { d->WsGone(c); };
    auto ws = std::make_unique<WebSocketServer>(std::move(handlers), roomwire::kMaxWireBytes);
    if (!ws->Listen(impl_->options.wsHost, impl_->options.wsPort, error_)) return false;
    impl_->ws = std::move(ws);
  }
  address.port = impl_->options.port;
  // A limit of 0 becomes 1, and one above ENet's maximum is cut to it, since ENet refuses to
  // create a larger host. WebSocket clients do not use these places.
  const std::size_t peers = std::clamp<std::size_t>(impl_->options.maxClients, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  impl_->host = enet_host_create(&address, peers, 1, 0, 0);
  if (!impl_->host) {
    error_ = "cannot listen on " + impl_->options.host + ":" + std::to_string(impl_->options.port);
    return false;
  }
  const std::size_t want = impl_->options.socketBufferBytes;
  if (want > 0) {
    const SocketBuffers got = GrowSocketBuffers(impl_->host->socket, want);
    receiveBuffer_ = got.receive;
    // The kernel reports twice what it grants (its bookkeeping is counted in); less than
    // asked means the system's cap held it back.
    if (got.receive < want)
      BW_LOG_WARN("socket receive buffer %zu KiB, less than the %zu KiB asked: bursts may be dropped "
                  "(raise net.core.rmem_max, or run with CAP_NET_ADMIN)",
                  got.receive / 1024, want / 1024);
    else
      BW_LOG_DEBUG("socket buffers: receive %zu KiB, send %zu KiB", got.receive / 1024, got.send / 1024);
  }
  return true;
}

// Read from the host, not the options, so that port 0 gives the port actually bound.
std::uint16_t RoomRelay::Port() const { return impl_->host ? impl_->host->address.port : 0; }
std::uint16_t RoomRelay::WsPort() const { return impl_->ws ? impl_->ws->Port() : 0; }

void RoomRelay::Pump(std::uint32_t timeoutMs) {
  Impl& d = *impl_;
  if (!d.host) return;
  std::uint32_t wait = timeoutMs;
  if (d.ws) {
    // The wait is on ENet's socket and the WebSocket ones together; ENet then takes what
    // came without waiting again.
    std::vector<pollfd> fds{{d.host->socket, POLLIN, 0}};
    d.ws->AddPollFds(fds);
    poll(fds.data(), fds.size(), static_cast<int>(timeoutMs));
    wait = 0;
    d.ws->Service();
  }
  ENetEvent event;
  while (enet_host_service(d.host, &event, wait) > 0) {
    // Only the first event may be waited for; the rest of the loop takes what is already there.
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: d.Connected(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (event.channelID == 0) d.Handle(event.peer, *event.packet);
        // A received packet belongs to the receiver, so it is destroyed whatever the channel;
        // Handle must not keep a reference to it.
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: d.Gone(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  // Before the flush, so that lobby notes leave in this Pump and not the next.
  d.rules.FlushLobbies();
  enet_host_flush(d.host);
  // Serviced a second time because ENet messages and the lobby flush may have produced notes for
  // WebSocket clients since the first.
  if (d.ws) d.ws->Service();
  d.MaybeWriteStatus();
}

RelayStats RoomRelay::Stats() const { return impl_->Snapshot(); }

bool RoomRelay::DropClient(const std::string& nickName) {
  const auto id = impl_->rules.FindByNickName(nickName);
  if (!id) return false;
  if (auto w = impl_->wsPeers.find(*id); w != impl_->wsPeers.end()) {
    // Copied because WsGone erases the entry `w` points to.
    const int connection = w->second;
    impl_->WsGone(connection);
    impl_->ws->Close(connection);
    return true;
  }
  ENetPeer* peer = impl_->peers.at(*id);
  // Called by hand, since disconnect_now raises no disconnect event that would do it.
  impl_->Gone(peer);
  enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
  return true;
}

}  // namespace bw::rooms
