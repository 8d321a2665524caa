#pragma once
// The room relay: clients of the game meet here over ENet (UDP), or over WebSocket from a
// browser. The rooms themselves (a
// lobby per game version, rooms with their properties, players in joining order with a
// master, objects owned by players, remote calls and streamed values passed on, stamped
// with the sender) are the room rules' (RoomRules), which the in-memory service of tests
// shares; the relay carries their notes. Everything a client sends goes over one reliable
// channel, so what one sender sends arrives in the order sent.
//
// The relay trusts no client: a message that does not decode, exceeds a cap, names a
// target, room or object the sender has no part in, is dropped and counted.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bw::rooms {

struct RelayOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: any free port (see RoomRelay::Port); the program passes its own
  std::size_t maxClients = 4095;
  // A peer that answers nothing for this long is dropped (ENet's own timeout otherwise).
  std::uint32_t peerTimeoutMs = 0;
  // The socket's kernel buffers, each way; 0 keeps ENet's 256 KiB. Every player's stream
  // tick can land at once: 2,000 players of 2 KiB streams are 4 MiB in a few milliseconds,
  // and what the receive buffer cannot hold the kernel drops.
  std::size_t socketBufferBytes = 16u << 20;
  // Also a WebSocket listener (for browsers, which have no UDP): the same room wire, one
  // binary message a request or note. Empty host: none. Port 0: any free one (WsPort).
  std::string wsHost;
  std::uint16_t wsPort = 0;
  // A status line (rooms, players, messages since the last one) this often; 0: never.
  std::chrono::seconds statusEvery{60};
  // The clock of the status line; empty: the steady clock. Tests give their own.
  std::function<std::chrono::steady_clock::time_point()> clock;
  // Where the status line goes; empty: the log, at level info.
  std::function<void(const std::string&)> statusSink;
};

struct RelayStats {
  std::size_t clients = 0;  // connected, greeted or not
  std::size_t rooms = 0;
  std::size_t players = 0;  // clients in a room
  std::uint64_t received = 0;  // messages taken
  std::uint64_t refused = 0;   // messages dropped as malformed or not allowed
  std::uint64_t sent = 0;
};

class RoomRelay {
 public:
  explicit RoomRelay(RelayOptions options);
  ~RoomRelay();
  RoomRelay(const RoomRelay&) = delete;
  RoomRelay& operator=(const RoomRelay&) = delete;

  // Binds the socket; false (with Error()) when the address cannot be used.
  bool Start();
  const std::string& Error() const { return error_; }
  std::uint16_t Port() const;
  // The WebSocket listener's port, once started (0 when there is none).
  std::uint16_t WsPort() const;
  // The socket's buffers as the kernel reports them, once started.
  std::size_t ReceiveBufferBytes() const { return receiveBuffer_; }
  // Handles what arrived, waiting at most timeoutMs for the first message, then sends;
  // writes the status line when one is due.
  void Pump(std::uint32_t timeoutMs = 0);
  RelayStats Stats() const;
  // Ends the connection of the player of that nick name (operator's tool, and tests of a
  // lost link); false when no such client is connected.
  bool DropClient(const std::string& nickName);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  std::size_t receiveBuffer_ = 0;
};

}  // namespace bw::rooms
