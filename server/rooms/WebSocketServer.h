#pragma once
// A WebSocket listener (RFC 6455) for clients that have no UDP, as the game in a browser:
// the HTTP upgrade, then binary messages, each one message of the room wire. Only the
// transport: the relay hands what arrives to the room rules, as it does ENet's packets.
// Never blocks; the relay waits on its descriptors beside ENet's socket.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw::rooms {

// The frame layer, apart from the sockets.
namespace ws {

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
std::string AcceptKey(std::string_view clientKey);

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };
struct Frame {
  bool fin = true;
  Opcode opcode = Opcode::Binary;
  std::vector<std::uint8_t> payload;  // unmasked
};
enum class Parsed { Frame, NeedMore, Bad };
// One frame of a client from the front of `in` (clients must mask theirs); `used` says how
// many bytes it took. Bad: unmasked, reserved bits or opcodes, a control frame that is
// fragmented or longer than 125 bytes, or a payload over maxPayload.
Parsed ParseClientFrame(std::span<const std::uint8_t> in, std::size_t maxPayload, Frame& out, std::size_t& used);
// A frame of ours (servers do not mask).
std::vector<std::uint8_t> ServerFrame(Opcode opcode, std::span<const std::uint8_t> payload);

}  // namespace ws

class WebSocketServer {
 public:
  struct Handlers {
    std::function<void(int connection)> opened;  // the upgrade is done
    std::function<void(int connection, const std::vector<std::uint8_t>& message)> message;
    std::function<void(int connection)> closed;  // only for opened ones
  };
  WebSocketServer(Handlers handlers, std::size_t maxMessageBytes);
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // Binds and listens; false with the reason when the address cannot be used.
  bool Listen(const std::string& host, std::uint16_t port, std::string& error);
  std::uint16_t Port() const;
  // The descriptors to wait on: the listener, and each connection (for output too while
  // some is pending).
  void AddPollFds(std::vector<pollfd>& fds) const;
  // Accepts, reads and writes whatever is ready.
  void Service();
  // A binary message to an opened connection; false when there is none of that number.
  bool Send(int connection, std::span<const std::uint8_t> message);
  // Closes a connection (a close frame first when it was opened); `closed` is not called.
  void Close(int connection);
  std::size_t Connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw::rooms
