/*
 * Moves bytes between non-blocking sockets and message handlers: input gathers in a buffer per
 * connection, passes the HTTP upgrade once, and is then cut into frames whose joined payloads
 * reach the message handler. Output waits in a second buffer until the socket takes it. The caller
 * runs Listen first, then keeps polling the descriptors from AddPollFds and calling Service, and
 * handlers run only inside Service. Map entries are erased only there too, so the references it
 * holds stay valid when a handler calls Send or Close. Nothing is locked.
 */
#include "server/rooms/WebSocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace bw::rooms {
namespace ws {
namespace {

// SHA-1, which the handshake alone needs (FIPS 180-4).
std::array<std::uint8_t, 20> Sha1(std::string_view text) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<std::uint8_t> m(text.begin(), text.end());
  // Taken before the padding, because the last eight bytes must give the text's own length in
  // bits. A 24-character key with the 36-character suffix makes 60 bytes: 0x80 brings it to 61,
  // zeros fill it to 120, and the length completes the second 64-byte block at 128.
  const std::uint64_t bits = static_cast<std::uint64_t>(m.size()) * 8;
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  // Callers pass 1, 5 or 30. A count of 0 would shift by 32, which is undefined for a 32-bit
  // value.
  auto rotl = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  for (std::size_t at = 0; at < m.size(); at += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t(m[at + 4 * i]) << 24 | std::uint32_t(m[at + 4 * i + 1]) << 16 |
             std::uint32_t(m[at + 4 * i + 2]) << 8 | m[at + 4 * i + 3];
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      else f = b ^ c ^ d, k = 0xCA62C1D6;
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d, d = c, c = rotl(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<std::uint8_t, 20> out{};
  // Writes each word high byte first whatever the machine's byte order: i = 5 takes bits 16 to 23
  // of h[1].
  for (int i = 0; i < 20; ++i) out[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

std::string Base64(std::span<const std::uint8_t> in) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Missing bytes count as zero and their digits become '='. The single byte 0x4D gives n =
    // 0x4D0000, so digits 19 and 16, and the text "TQ==". A 20-byte digest always ends in one '='.
    const std::uint32_t n = std::uint32_t(in[i]) << 16 | (i + 1 < in.size() ? std::uint32_t(in[i + 1]) << 8 : 0) |
                            (i + 2 < in.size() ? in[i + 2] : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < in.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < in.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

}  // namespace

std::string AcceptKey(std::string_view clientKey) {
  const auto digest = Sha1(std::string(clientKey) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  return Base64(digest);
}

// NeedMore and Bad return before out or used is written, so the caller can try again from the same
// position once more bytes have come.
Parsed ParseClientFrame(std::span<const std::uint8_t> in, std::size_t maxPayload, Frame& out, std::size_t& used) {
  if (in.size() < 2) return Parsed::NeedMore;
  const bool fin = in[0] & 0x80;
  if (in[0] & 0x70) return Parsed::Bad;  // no extension was agreed
  const auto op = static_cast<Opcode>(in[0] & 0x0F);
  const bool control = (in[0] & 0x08) != 0;
  if (op != Opcode::Continuation && op != Opcode::Text && op != Opcode::Binary && op != Opcode::Close &&
      op != Opcode::Ping && op != Opcode::Pong)
    return Parsed::Bad;
  if (!(in[1] & 0x80)) return Parsed::Bad;  // a client's frame is masked
  std::uint64_t length = in[1] & 0x7F;
  std::size_t at = 2;
  if (length == 126) {
    if (in.size() < 4) return Parsed::NeedMore;
    // Lengths are sent high byte first: the bytes 0x01 0x2C after a 126 mean 300.
    length = std::uint64_t(in[2]) << 8 | in[3];
    at = 4;
  } else if (length == 127) {
    if (in.size() < 10) return Parsed::NeedMore;
    length = 0;
    for (int i = 0; i < 8; ++i) length = length << 8 | in[2 + i];
    at = 10;
  }
  if (control && (!fin || length > 125)) return Parsed::Bad;
  // Checked before the payload has arrived and before the length enters the sum below, so an
  // oversized claim neither waits for its bytes nor sizes a buffer.
  if (length > maxPayload) return Parsed::Bad;
  if (in.size() < at + 4 + length) return Parsed::NeedMore;
  const std::uint8_t* mask = in.data() + at;
  at += 4;
  out.fin = fin;
  out.opcode = op;
  out.payload.resize(static_cast<std::size_t>(length));
  // The four mask bytes repeat over the payload, starting at its first byte. The input itself
  // stays masked.
  for (std::size_t i = 0; i < length; ++i) out.payload[i] = in[at + i] ^ mask[i % 4];
  used = at + static_cast<std::size_t>(length);
  return Parsed::Frame;
}

std::vector<std::uint8_t> ServerFrame(Opcode opcode, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  // Ten bytes is the longest header written here: two fixed bytes and an eight-byte length.
  out.reserve(payload.size() + 10);
  out.push_back(static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode)));
  const std::uint64_t n = payload.size();
  // The shortest length form that fits is used: 125 goes in one byte, 300 as 126, 0x01, 0x2C, and
  // 65536 needs the eight-byte form.
  if (n < 126) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFFFF) {
    out.push_back(126);
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(127);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace ws

namespace {

// Limits a request whose end has not come, and is also the room Read allows above maxMessage,
// enough for a full frame's header of at most 14 bytes.
constexpr std::size_t kMaxHandshakeBytes = 8 * 1024;

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can be,
  // hence the cast to unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The headers of an upgrade request, names in lower case; false when it is none.
bool ReadUpgrade(std::string_view request, std::map<std::string, std::string>& headers) {
  const std::size_t end = request.find("\r\n");
  if (end == std::string_view::npos || request.substr(0, 4) != "GET ") return false;
  std::size_t at = end + 2;
  while (at < request.size()) {
    const std::size_t next = request.find("\r\n", at);
    if (next == std::string_view::npos || next == at) break;
    const std::string_view line = request.substr(at, next - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) headers[Lower(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
    at = next + 2;
  }
  // Connection may list several tokens, such as "keep-alive, Upgrade", so it is searched rather
  // than compared. A missing header reads as an empty string here and fails its test.
  return Lower(headers["upgrade"]) == "websocket" && Lower(headers["connection"]).find("upgrade") != std::string::npos &&
         headers["sec-websocket-version"] == "13" && !headers["sec-websocket-key"].empty();
}

}  // namespace

struct WebSocketServer::Impl {
  struct Connection {
    int fd = -1;
    bool opened = false;   // the upgrade is done
    bool closing = false;  // goes once its output is out
    // Bytes not yet parsed, and bytes not yet sent. Both are used up from the front.
    std::vector<std::uint8_t> in, out;
    std::vector<std::uint8_t> message;  // a fragmented message so far
    bool inMessage = false;
  };
  Handlers handlers;
  std::size_t maxMessage = 0;
  int listener = -1;
  std::uint16_t port = 0;
  // Only counts up, so a number kept by the caller does not come to mean a later connection.
  int nextId = 1;
  std::map<int, Connection> connections;

  void Queue(Connection& c, ws::Opcode op, std::span<const std::uint8_t> payload) {
    const auto frame = ws::ServerFrame(op, payload);
    c.out.insert(c.out.end(), frame.begin(), frame.end());
  }
  // A close frame with its code, then the connection goes once it is sent.
  void Refuse(Connection& c, std::uint16_t code) {
    // The code goes high byte first: 1002 becomes 0x03 0xEA. Before the upgrade no frame is sent,
    // since the peer still expects HTTP.
    const std::uint8_t body[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    if (c.opened) Queue(c, ws::Opcode::Close, body);
    c.closing = true;
  }

  void Handshake(Connection& c) {
    const std::string_view text(reinterpret_cast<const char*>(c.in.data()), c.in.size());
    const std::size_t end = text.find("\r\n\r\n");
    if (end == std::string_view::npos) {
      if (c.in.size() > kMaxHandshakeBytes) c.closing = true;
      return;
    }
    std::map<std::string, std::string> headers;
    if (!ReadUpgrade(text.substr(0, end + 4), headers)) {
      const std::string answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      c.out.insert(c.out.end(), answer.begin(), answer.end());
      c.closing = true;
      return;
    }
    const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Accept: " + ws::AcceptKey(headers["sec-websocket-key"]) + "\r\n\r\n";
    c.out.insert(c.out.end(), answer.begin(), answer.end());
    // Only the request is removed. Frames sent right behind it stay in the buffer, and Read passes
    // them to Frames in the same call.
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(end + 4));
    c.opened = true;
  }

  // The frames that have come in whole; false once the connection is to close.
  void Frames(int id, Connection& c) {
    // Counts the bytes of finished frames, which are erased together after the loop. A partial
    // frame stays at the front for the next read.
    std::size_t at = 0;
    while (!c.closing) {
      ws::Frame frame;
      std::size_t used = 0;
      const auto parsed = ws::ParseClientFrame(std::span(c.in).subspan(at), maxMessage, frame, used);
      if (parsed == ws::Parsed::NeedMore) break;
      if (parsed == ws::Parsed::Bad) {
        Refuse(c, 1002);
        break;
      }
      at += used;
      switch (frame.opcode) {
        // Control frames may come between the fragments of a message, so they leave message and
        // inMessage alone.
        case ws::Opcode::Ping: Queue(c, ws::Opcode::Pong, frame.payload); break;
        case ws::Opcode::Pong: break;
        case ws::Opcode::Close: Refuse(c, 1000); break;
        case ws::Opcode::Text: Refuse(c, 1003); break;  // the room wire is binary
        case ws::Opcode::Binary:
        case ws::Opcode::Continuation:
          // True in two cases: a Binary frame while a message is still open, and a Continuation
          // when none is.
          if ((frame.opcode == ws::Opcode::Binary) == c.inMessage) {  // a fragment out of turn
            Refuse(c, 1002);
            break;
          }
          // The parser limits one frame, this the joined message: with a limit of 100, fragments
          // of 60 and 50 bytes end in 1009.
          if (c.message.size() + frame.payload.size() > maxMessage) {
            Refuse(c, 1009);
            break;
          }
          c.message.insert(c.message.end(), frame.payload.begin(), frame.payload.end());
          c.inMessage = !frame.fin;
          if (frame.fin) {
            std::vector<std::uint8_t> whole;
            // Empties the connection's buffer before the handler runs, so the next message starts
            // from nothing.
            whole.swap(c.message);
            if (handlers.message) handlers.message(id, whole);
          }
          break;
      }
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void Read(int id, Connection& c) {
    std::uint8_t buffer[16 * 1024];
    bool gone = false;
    for (;;) {
      const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.in.insert(c.in.end(), buffer, buffer + n);
        // Past this size the buffer holds a whole frame or a bad one, so Frames can make progress.
        // The rest waits in the socket until the next Service.
        if (c.in.size() > maxMessage + kMaxHandshakeBytes) break;  // handled before reading more
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0 && errno == EINTR) continue;
      gone = true;  // the peer closed, or the link broke
      break;
    }
    if (!c.opened) {
      Handshake(c);
      // The handler may call Close, which clears opened, so the test below then skips the frames
      // already received.
      if (c.opened && handlers.opened) handlers.opened(id);
    }
    if (c.opened) Frames(id, c);
    if (gone) {
      // What arrived before the end has been handled by now. Unsent output is dropped so that
      // Service can remove the connection in this pass.
      c.out.clear();
      c.closing = true;
    }
  }

  void Write(Connection& c) {
    while (!c.out.empty()) {
      // MSG_NOSIGNAL turns a broken link into an error return; otherwise SIGPIPE could end the
      // process. A partial send keeps the rest in out.
      const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        c.out.erase(c.out.begin(), c.out.begin() + n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EINTR) continue;
      c.out.clear();
      c.closing = true;
      return;
    }
  }

  void Accept() {
    for (;;) {
      const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      connections[nextId++].fd = fd;
    }
  }
};

WebSocketServer::WebSocketServer(Handlers handlers, std::size_t maxMessageBytes) : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->maxMessage = maxMessageBytes;
}

// Closes the sockets directly: pending output is dropped, no close frames are sent and no handler
// is called.
WebSocketServer::~WebSocketServer() {
  for (auto& [id, c] : impl_->connections) close(c.fd);
  if (impl_->listener >= 0) close(impl_->listener);
}

bool WebSocketServer::Listen(const std::string& host, std::uint16_t port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    error = "cannot resolve " + host;
    return false;
  }
  const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const bool bound = fd >= 0 && bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, 128) == 0;
  freeaddrinfo(found);
  if (!bound) {
    if (fd >= 0) close(fd);
    error = "cannot listen for WebSocket on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  // Asks for the port actually bound, because port 0 lets the system choose one and Port must
  // report the real number.
  sockaddr_storage at{};
  socklen_t size = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  impl_->port = ntohs(at.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
  impl_->listener = fd;
  return true;
}

std::uint16_t WebSocketServer::Port() const { return impl_->port; }

void WebSocketServer::AddPollFds(std::vector<pollfd>& fds) const {
  // POLLOUT is asked for only with output pending, as an idle socket is nearly always writable and
  // would wake the poll at once.
  if (impl_->listener >= 0) fds.push_back({impl_->listener, POLLIN, 0});
  for (const auto& [id, c] : impl_->connections)
    fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
}

void WebSocketServer::Service() {
  Impl& d = *impl_;
  if (d.listener < 0) return;
  d.Accept();
  for (auto it = d.connections.begin(); it != d.connections.end();) {
    const int id = it->first;
    Impl::Connection& c = it->second;
    // A closing connection is no longer read, only drained. The others are tried without looking
    // at poll results, since EAGAIN simply means nothing is ready.
    if (!c.closing) d.Read(id, c);
    d.Write(c);
    if (c.closing && c.out.empty()) {
      // Copied because erase destroys c. The handler runs after the erase, so it finds the
      // connection already gone from the map.
      const bool opened = c.opened;
      close(c.fd);
      it = d.connections.erase(it);
      if (opened && d.handlers.closed) d.handlers.closed(id);
      continue;
    }
    ++it;
  }
}

bool WebSocketServer::Send(int connection, std::span<const std::uint8_t> message) {
  auto it = impl_->connections.find(connection);
  if (it == impl_->connections.end() || !it->second.opened || it->second.closing) return false;
  // Only queues the message; the bytes leave at the next Service.
  impl_->Queue(it->second, ws::Opcode::Binary, message);
  return true;
}

void WebSocketServer::Close(int connection) {
  auto it = impl_->connections.find(connection);
  if (it == impl_->connections.end()) return;
  impl_->Refuse(it->second, 1000);
  // Must follow Refuse, which queues the close frame only while opened is set.
  it->second.opened = false;  // no `closed` call for a connection closed here
  impl_->Write(it->second);
}

// Includes connections still in the handshake and those closed but not yet removed by Service.
std::size_t WebSocketServer::Connections() const { return impl_->connections.size(); }

}  // namespace bw::rooms
