// The relay's WebSocket listener, for players in a browser: its frame layer by a table of
// frames, and a player over WebSocket meeting a player over ENet in one room on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/rooms/EnetRoomClient.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/RoomRelay.h"
#include "server/rooms/WebSocketServer.h"

namespace {

namespace ws = bw::rooms::ws;
using Bytes = std::vector<std::uint8_t>;

// A client's frame: masked with a fixed key.
Bytes ClientFrame(std::uint8_t first, const Bytes& payload, bool masked = true) {
  Bytes out{first};
  const std::size_t n = payload.size();
  const std::uint8_t maskBit = masked ? 0x80 : 0;
  // The length takes one of three forms: up to 125 sits in the second byte; 126 there announces
  // two more bytes, high byte first; 127 announces eight. The 300-byte payload thus gets 126,
  // 0x01, 0x2C, and the 70000-byte one gets 127 and then 0, 0, 0, 0, 0, 0x01, 0x11, 0x70.
  if (n < 126) {
    out.push_back(static_cast<std::uint8_t>(maskBit | n));
  } else if (n <= 0xFFFF) {
    out.push_back(maskBit | 126);
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(maskBit | 127);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(std::uint64_t(n) >> (8 * i)));
  }
  const std::uint8_t key[4] = {0x37, 0xfa, 0x21, 0x3d};
  if (masked) out.insert(out.end(), key, key + 4);
  for (std::size_t i = 0; i < n; ++i) out.push_back(masked ? payload[i] ^ key[i % 4] : payload[i]);
  return out;
}

// Drops the last byte, so a frame's header promises one byte more than is there. The input must
// not be empty.
Bytes Short(Bytes b) {
  b.pop_back();
  return b;
}

TEST(RelayWebSocketTest, TheHandshakeKeyIsTheOneOfTheProtocolsExample) {
  EXPECT_EQ(ws::AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(RelayWebSocketTest, ClientFramesAreTakenWholeUnmaskedAndCheckedByATable) {
  const Bytes hello{'H', 'e', 'l', 'l', 'o'};
  const Bytes mid(300, 7), big(70000, 9);
  // The first byte of a frame holds the FIN bit 0x80, the reserved bits and the opcode in its low
  // four bits: 0x82 is a whole binary frame, 0x02 the same without FIN, 0xC2 adds the reserved bit
  // 0x40, and 0x09 is a ping without FIN. Rows that expect NeedMore or Bad leave the last three
  // columns as fillers.
  const struct {
    const char* what;
    Bytes in;
    ws::Parsed result;
    ws::Opcode opcode;
    Bytes payload;
    bool fin;
  } cases[] = {
      {"a short binary frame", ClientFrame(0x82, hello), ws::Parsed::Frame, ws::Opcode::Binary, hello, true},
      {"a 16-bit length", ClientFrame(0x82, mid), ws::Parsed::Frame, ws::Opcode::Binary, mid, true},
      {"a 64-bit length", ClientFrame(0x82, big), ws::Parsed::Frame, ws::Opcode::Binary, big, true},
      {"a first fragment", ClientFrame(0x02, hello), ws::Parsed::Frame, ws::Opcode::Binary, hello, false},
      {"a ping", ClientFrame(0x89, hello), ws::Parsed::Frame, ws::Opcode::Ping, hello, true},
      {"half a header", {0x82}, ws::Parsed::NeedMore, {}, {}, true},
      {"a payload cut short", Short(ClientFrame(0x82, mid)), ws::Parsed::NeedMore, {}, {}, true},
      {"unmasked", ClientFrame(0x82, hello, false), ws::Parsed::Bad, {}, {}, true},
      {"a reserved bit", ClientFrame(0xC2, hello), ws::Parsed::Bad, {}, {}, true},
      {"a reserved opcode", ClientFrame(0x83, hello), ws::Parsed::Bad, {}, {}, true},
      {"a fragmented ping", ClientFrame(0x09, hello), ws::Parsed::Bad, {}, {}, true},
      {"a ping over 125 bytes", ClientFrame(0x89, mid), ws::Parsed::Bad, {}, {}, true},
      {"over the cap", ClientFrame(0x82, Bytes(100001, 1)), ws::Parsed::Bad, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ws::Frame frame;
    std::size_t used = 0;
    // The cap is passed as 100000, so the last row, with 100001 bytes, is over it by one.
    ASSERT_EQ(ws::ParseClientFrame(c.in, 100000, frame, used), c.result);
    if (c.result != ws::Parsed::Frame) continue;
    EXPECT_EQ(used, c.in.size());
    EXPECT_EQ(frame.opcode, c.opcode);
    EXPECT_EQ(frame.fin, c.fin);
    EXPECT_EQ(frame.payload, c.payload);
  }
  // Ours: unmasked, the length in the shortest form.
  EXPECT_EQ(ws::ServerFrame(ws::Opcode::Binary, hello), (Bytes{0x82, 5, 'H', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(ws::ServerFrame(ws::Opcode::Binary, mid).size(), 4 + mid.size());
  // Two header bytes plus the eight-byte length make 10; for the 300-byte payload above, two plus
  // the two-byte length make 4.
  EXPECT_EQ(ws::ServerFrame(ws::Opcode::Binary, big).size(), 10 + big.size());
}

// A browser's side of the listener, on a blocking socket of its own; the relay is pumped
// while it waits.
class Browser {
 public:
  Browser(bw::rooms::RoomRelay& relay, std::uint16_t port) : relay_(relay) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes a loopback connection to a listening socket by itself, so this blocking
    // connect returns although the relay is not being pumped meanwhile.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    // From here on recv must return at once when nothing has come: the relay runs on this same
    // thread, and a blocked read would keep it from ever answering.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Browser() { close(fd_); }
  bool connected() const { return connected_; }
  void Write(const std::string& text) { Write(Bytes(text.begin(), text.end())); }
  // MSG_NOSIGNAL turns a write to a connection the relay has closed into an error return instead
  // of a SIGPIPE that would end the test program. A partial send fails the assertion, as nothing
  // here sends the rest.
  void Write(const Bytes& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // Pumps the relay and reads until `done` says what came is enough; false after a bounded wait.
  bool ReadUntil(const std::function<bool(const Bytes&)>& done, int rounds = 2000) {
    // The condition is tried before the first pump, so bytes already read can satisfy it without a
    // turn of the relay. What arrives is appended to in_, and the condition sees all that has
    // gathered there, not just the newest piece.
    for (int i = 0; i < rounds && !done(in_); ++i) {
      relay_.Pump(1);
      std::uint8_t buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) in_.insert(in_.end(), buffer, buffer + n);
      // Zero means the relay ended the stream in order. A negative result, such as nothing to read
      // yet, changes nothing and the loop goes round again.
      if (n == 0) closed_ = true;
    }
    return done(in_);
  }
  std::string Text() const { return std::string(in_.begin(), in_.end()); }
  bool closed() const { return closed_; }
  void Upgrade() {
    Write("GET /rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://127.0.0.1\r\n\r\n");
    ASSERT_TRUE(ReadUntil([](const Bytes& b) { return std::string(b.begin(), b.end()).find("\r\n\r\n") != std::string::npos; }));
    const std::string head = Text();
    ASSERT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << head;
    ASSERT_NE(head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos) << head;
    // Cuts the HTTP answer off together with its blank line of four characters, but keeps frames
    // that came right behind it. Notes() parses from the first byte of in_, so a leftover head
    // would stop it at once.
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(head.find("\r\n\r\n") + 4));
  }
  void Send(const bw::roomwire::Request& r) { Write(ClientFrame(0x82, bw::roomwire::Encode(r))); }
  // The relay's notes so far, each a binary frame of ours.
  std::vector<bw::roomwire::Note> Notes() const {
    // Parses in_ from the start on each call and consumes nothing, so the result is the whole
    // history since the upgrade. A frame that does not begin with 0x82 ends the walk.
    std::vector<bw::roomwire::Note> out;
    std::size_t at = 0;
    while (at + 2 <= in_.size() && in_[at] == 0x82) {
      std::size_t n = in_[at + 1], head = 2;
      if (n == 126) n = std::size_t(in_[at + 2]) << 8 | in_[at + 3], head = 4;
      // The tail of this frame is still on its way; a later call, after more reading, will take it
      // whole.
      if (at + head + n > in_.size()) break;
      if (auto note = bw::roomwire::DecodeNote(in_.data() + at + head, n)) out.push_back(*note);
      at += head + n;
    }
    return out;
  }
  // Searches the whole history, so a kind that was heard once stays heard, and HeardUntil then
  // returns without pumping.
  bool Heard(bw::RoomEventKind kind) const {
    for (const auto& n : Notes())
      if (n.event.kind == kind) return true;
    return false;
  }
  bool HeardUntil(bw::RoomEventKind kind) {
    return ReadUntil([&](const Bytes&) { return Heard(kind); });
  }

 private:
  // Not owned: the relay has to outlive the browser, which holds in the tests because the fixture
  // owns the relay and browsers are locals.
  bw::rooms::RoomRelay& relay_;
  int fd_ = -1;
  bool connected_ = false, closed_ = false;
  Bytes in_;
};

class RelayWebSocketPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::rooms::RelayOptions options;
    options.wsHost = "127.0.0.1";
    relay = std::make_unique<bw::rooms::RoomRelay>(options);
    ASSERT_TRUE(relay->Start()) << relay->Error();
    ASSERT_NE(relay->WsPort(), 0);
  }
  std::unique_ptr<bw::rooms::RoomRelay> relay;
};

// The same room wire inside: a browser creates a room, a desktop player joins it over
// ENet, and their calls reach each other.
TEST_F(RelayWebSocketPlay, ABrowserAndADesktopPlayerMeetInARoomAndTheirCallsCross) {
  Browser browser(*relay, relay->WsPort());
  ASSERT_TRUE(browser.connected());
  // A fatal assertion inside Upgrade() leaves only Upgrade() itself; this wrapper makes it stop
  // the test too.
  ASSERT_NO_FATAL_FAILURE(browser.Upgrade());
  bw::roomwire::Request hello;
  hello.kind = bw::roomwire::RequestKind::Hello;
  hello.text = "v1.0";
  hello.nick = "Web";
  browser.Send(hello);
  ASSERT_TRUE(browser.HeardUntil(bw::RoomEventKind::JoinedLobby));
  bw::roomwire::Request create;
  create.kind = bw::roomwire::RequestKind::CreateRoom;
  create.text = "race";
  create.options.maxPlayers = 2;
  browser.Send(create);
  ASSERT_TRUE(browser.HeardUntil(bw::RoomEventKind::JoinedRoom));

  bw::EnetRoomClient desktop;
  // Declared before the subscription that writes into it, so that it is destroyed after it.
  std::vector<bw::RoomEvent> heard;
  auto sub = desktop.Subscribe([&](const bw::RoomEvent& e) { heard.push_back(e); });
  desktop.SetNickName("Desk");
  bw::ConnectSettings settings;
  settings.appVersion = "v1.0";
  settings.host = "127.0.0.1";
  settings.port = relay->Port();
  ASSERT_TRUE(desktop.Connect(settings));
  // Relay and desktop take turns on this one thread. The browser is not read here; what the relay
  // sends it waits in the socket until the next ReadUntil.
  auto pumpBoth = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      relay->Pump(1);
      desktop.Pump();
    }
    return done();
  };
  ASSERT_TRUE(pumpBoth([&] { return desktop.InLobby(); }));
  ASSERT_TRUE(desktop.JoinRoom("race"));
  ASSERT_TRUE(pumpBoth([&] { return desktop.InRoom(); }));
  EXPECT_EQ(desktop.Players().size(), 2u);
  ASSERT_TRUE(browser.HeardUntil(bw::RoomEventKind::PlayerEntered));
  EXPECT_EQ(relay->Stats().players, 2u);

  ASSERT_TRUE(desktop.SendRemoteCall(1, "Go", bw::RpcTarget::Others, {3}));
  // The condition itself pumps the desktop and holds at once, so the desktop gets two turns, one
  // in the loop's test and one in the return, and the relay none. The relay takes its turns in
  // HeardUntil below, which does not pump the desktop.
  ASSERT_TRUE(pumpBoth([&] { return desktop.Pump(), true; }));
  ASSERT_TRUE(browser.HeardUntil(bw::RoomEventKind::RemoteCall));
  bool go = false;
  for (const auto& n : browser.Notes())
    if (n.event.kind == bw::RoomEventKind::RemoteCall) go = n.event.method == "Go";
  EXPECT_TRUE(go);

  bw::roomwire::Request call;
  call.kind = bw::roomwire::RequestKind::RemoteCall;
  call.viewId = 1;
  call.text = "Done";
  call.target = bw::RpcTarget::Others;
  browser.Send(call);
  ASSERT_TRUE(pumpBoth([&] {
    for (const auto& e : heard)
      if (e.kind == bw::RoomEventKind::RemoteCall && e.method == "Done") return true;
    return false;
  }));

  // The browser's tab closes: the desktop player is told it left.
  browser.Write(ClientFrame(0x88, {0x03, 0xE8}));
  // The frame just sent is FIN with opcode 8, a close, and its payload 0x03E8 is 1000, the code
  // for a normal closure. The browser's socket is still open here, so the relay has to act on the
  // frame and not on the end of the stream.
  ASSERT_TRUE(pumpBoth([&] { return desktop.Players().size() == 1; }));
  EXPECT_EQ(relay->Stats().clients, 1u);
}

// What is not a WebSocket upgrade is answered 400; text frames and unmasked frames close
// the connection; none of them reaches the rooms.
TEST_F(RelayWebSocketPlay, WhatIsNotTheRoomWireOverWebSocketIsRefused) {
  {
    Browser plain(*relay, relay->WsPort());
    plain.Write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Waiting for the close rather than for some text means the whole answer has been read when it
    // is compared.
    ASSERT_TRUE(plain.ReadUntil([&](const Bytes&) { return plain.closed(); }));
    EXPECT_EQ(plain.Text().rfind("HTTP/1.1 400", 0), 0u) << plain.Text();
  }
  for (const std::uint8_t first : {std::uint8_t(0x81), std::uint8_t(0x82)}) {
    // Cast to int so that a failure prints a number and not an unprintable character.
    SCOPED_TRACE(int(first));
    Browser b(*relay, relay->WsPort());
    ASSERT_NO_FATAL_FAILURE(b.Upgrade());
    b.Write(ClientFrame(first, {'h', 'i'}, first == 0x81));  // a text frame; an unmasked binary one
    ASSERT_TRUE(b.ReadUntil([&](const Bytes&) { return b.closed(); }));
    EXPECT_EQ(relay->Stats().players, 0u);
  }
  // The last Browser closed its socket at the end of the loop body; these turns give the relay
  // time to notice before its clients are counted.
  for (int i = 0; i < 10; ++i) relay->Pump(1);
  EXPECT_EQ(relay->Stats().clients, 0u);
}

}  // namespace
