/*
 * Runs a real relay on loopback and checks what it does beyond the shared room rules: dropping a
 * client by name, writing status lines, sizing its socket buffers and refusing forged messages.
 * The fixture owns the relay and the players, and all of them advance on one thread, so nothing
 * arrives unless the test pumps; waits therefore go through a bounded PumpUntil. Well-behaved
 * players use EnetRoomClient, while RawPeer sends bytes such a client would not. The last tests
 * need no relay: they take the wire format and the address text by themselves.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/rooms/EnetRoomClient.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/RoomRelay.h"

namespace {

using bw::EnetRoomClient;
using bw::NetValues;
using bw::RoomEvent;
using bw::RoomEventKind;

// A client with the events it heard, in order.
struct Player {
  // The subscription captures this, so a Player must stay at one address; the fixture keeps
  // players behind unique_ptr for that. The nick name is set before any connection, so it is there
  // for the greeting.
  explicit Player(std::string nick) {
    client.SetNickName(nick);
    sub = client.Subscribe([this](const RoomEvent& e) { events.push_back(e); });
  }
  int Count(RoomEventKind kind) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
  }
  std::vector<RoomEvent> Calls() const {
    std::vector<RoomEvent> out;
    for (const auto& e : events)
      if (e.kind == RoomEventKind::RemoteCall) out.push_back(e);
    return out;
  }
  EnetRoomClient client;
  std::vector<RoomEvent> events;
  // Declared last so that it is destroyed first, before the events it fills and the client it
  // listens to.
  bw::Subscription sub;
};

class RoomRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relay = std::make_unique<bw::rooms::RoomRelay>(bw::rooms::RelayOptions{});
    ASSERT_TRUE(relay->Start()) << relay->Error();
    ASSERT_NE(relay->Port(), 0);
  }
  Player& Add(const std::string& nick) {
    // The reference handed out stays valid when the vector grows, because the vector moves the
    // pointers and not the players.
    players.push_back(std::make_unique<Player>(nick));
    return *players.back();
  }
  void Pump() {
    relay->Pump(1);
    for (auto& p : players) p->client.Pump();
  }
  // Pumps until the condition holds; false after a bounded number of rounds.
  bool PumpUntil(const std::function<bool()>& done, int rounds = 3000) {
    // The condition is tried before each pump and once more after the last one. If it holds
    // already, nothing is pumped, so tests that need a turn of the relay call Pump() themselves.
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      Pump();
    }
    return done();
  }
  bw::ConnectSettings Settings(const std::string& version = "v1.0") const {
    bw::ConnectSettings s;
    s.appVersion = version;
    s.host = "127.0.0.1";
    // Read from the running relay, so settings must be made after Start(), and anew if a test
    // replaces the relay.
    s.port = relay->Port();
    return s;
  }
  static bw::RoomOptions Rooms(int maxPlayers) {
    bw::RoomOptions o;
    o.maxPlayers = maxPlayers;
    return o;
  }
  bool ConnectToLobby(Player& p, const std::string& version = "v1.0") {
    if (!p.client.Connect(Settings(version))) return false;
    return PumpUntil([&] { return p.client.InLobby(); });
  }

  std::unique_ptr<bw::rooms::RoomRelay> relay;
  // Declared after the relay, so the clients are destroyed before the relay they talk to.
  std::vector<std::unique_ptr<Player>> players;
};

// The room rules over the relay are in RoomServiceTest.cpp, beside the in-memory service;
// here is what only the relay does: its operator's drop, and what it refuses on the wire.
TEST_F(RoomRelayTest, DroppingAClientByNickNameFindsOnlyAGreetedOne) {
  Player& a = Add("Ann");
  ASSERT_TRUE(ConnectToLobby(a));
  EXPECT_FALSE(relay->DropClient("Nobody"));
  ASSERT_TRUE(relay->DropClient("Ann"));
  ASSERT_TRUE(PumpUntil([&] { return a.Count(RoomEventKind::Disconnected) == 1; }));
  EXPECT_EQ(a.events.back().cause, bw::DisconnectCause::ServerClosed);
  EXPECT_EQ(relay->Stats().clients, 0u);
}

// The status line comes once a minute on the relay's clock, with what is there now and
// the messages since the line before.
TEST_F(RoomRelayTest, WritesAStatusLineEveryMinuteOfItsClock) {
  // The relay reads its time from this variable through options.clock, so a minute passes when the
  // test says so, however long the connecting takes.
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::vector<std::string> lines;
  bw::rooms::RelayOptions options;
  options.clock = [&] { return now; };
  options.statusSink = [&](const std::string& line) { lines.push_back(line); };
  // Takes the place of the relay from SetUp. This has to come before players connect, because
  // their settings read the port of whichever relay is current.
  relay = std::make_unique<bw::rooms::RoomRelay>(options);
  ASSERT_TRUE(relay->Start());
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(a.client.CreateRoom("R", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  ASSERT_TRUE(b.client.JoinRoom("R"));
  ASSERT_TRUE(PumpUntil([&] { return a.client.Players().size() == 2; }));
  EXPECT_TRUE(lines.empty()) << "no minute has passed";

  // 59 seconds are one short of the minute; the one second added below reaches exactly 60, which
  // has to be enough.
  now += std::chrono::seconds(59);
  Pump();
  EXPECT_TRUE(lines.empty());
  now += std::chrono::seconds(1);
  Pump();
  ASSERT_EQ(lines.size(), 1u);
  // Taken before the next pump, so that no further traffic changes the totals compared with the
  // line. The first line covers all messages since the start, so the totals are used as they are.
  const auto first = relay->Stats();
  EXPECT_EQ(lines[0], "status rooms=1 players=2 clients=2 received=" + std::to_string(first.received) +
                          " sent=" + std::to_string(first.sent) + " refused=0 seconds=60");
  Pump();
  EXPECT_EQ(lines.size(), 1u) << "one line a minute";

  for (int i = 0; i < 5; ++i) ASSERT_TRUE(a.client.SendRemoteCall(1, "Step", bw::RpcTarget::All, {i}));
  ASSERT_TRUE(PumpUntil([&] { return b.Calls().size() == 5 && a.Calls().size() == 5; }));
  ASSERT_TRUE(b.client.LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InLobby() && a.client.Players().size() == 1; }));
  // Both players have heard the results of the leave, so the counters are at rest here. The
  // difference to the first snapshot is what the second line should report.
  const auto second = relay->Stats();
  // 75 seconds, not 60, so that the line must give the time really passed since the line before.
  now += std::chrono::seconds(75);
  Pump();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "status rooms=1 players=1 clients=2 received=" + std::to_string(second.received - first.received) +
                          " sent=" + std::to_string(second.sent - first.sent) + " refused=0 seconds=75");
  EXPECT_GE(second.received - first.received, 6u) << "five calls and the leave";
}

// ENet's own 256 KiB socket buffers overflow when many players' stream ticks land at
// once; the relay asks for more, up to the system's cap unless it may pass it.
TEST(RoomRelaySocketTest, AsksForTheSocketBuffersItIsTold) {
  std::size_t cap = 0;
  // If the file cannot be read, cap stays 0 and the test is skipped, for without the system's cap
  // there is nothing to compare with.
  std::ifstream("/proc/sys/net/core/rmem_max") >> cap;
  if (cap == 0) GTEST_SKIP() << "no /proc/sys/net/core/rmem_max";
  bw::rooms::RelayOptions options;
  options.socketBufferBytes = 4u << 20;
  bw::rooms::RoomRelay relay(options);
  ASSERT_TRUE(relay.Start()) << relay.Error();
  // The smaller of the two is a lower bound: with a cap of 212992 bytes at least that much is
  // expected, and with a cap above 4194304 at least the 4194304 asked for.
  EXPECT_GE(relay.ReceiveBufferBytes(), std::min(options.socketBufferBytes, cap));
  options.socketBufferBytes = 0;  // ENet's own: nothing asked, nothing measured
  bw::rooms::RoomRelay plain(options);
  ASSERT_TRUE(plain.Start()) << plain.Error();
  EXPECT_EQ(plain.ReceiveBufferBytes(), 0u);
}

// A peer that speaks the wire by hand, to send what a well-behaved client never would.
class RawPeer {
 public:
  explicit RawPeer(std::uint16_t port) {
    // No address makes this a client host, with room for one peer and one channel and no bandwidth
    // limits. The connect below merely starts the handshake; it is finished by later calls of
    // Pump().
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, 1, 0);
  }
  ~RawPeer() {
    // Tells the relay at once and waits for no answer, since the host that would receive it is
    // destroyed on the next line.
    enet_peer_disconnect_now(peer_, 0);
    enet_host_destroy(host_);
  }
  void Send(const std::vector<std::uint8_t>& bytes) {
    // One reliable channel keeps the messages in the order they were sent, and the tests count on
    // that. The flush sends them now instead of at the next Pump().
    enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  void Send(const bw::roomwire::Request& r) { Send(bw::roomwire::Encode(r)); }
  // Handles what arrived; true once connected.
  void Pump() {
    ENetEvent e;
    // A timeout of 0 takes what is there and never blocks, as the relay shares this thread.
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        if (auto n = bw::roomwire::DecodeNote(e.packet->data, e.packet->dataLength)) notes.push_back(*n);
        // A received packet belongs to the receiver. It is freed after decoding, which reads
        // straight from its data.
        enet_packet_destroy(e.packet);
      }
    }
  }
  bool connected = false;
  std::vector<bw::roomwire::Note> notes;

 private:
  ENetHost* host_;
  ENetPeer* peer_;
};

TEST_F(RoomRelayTest, TheRelayDropsWhatAPeerHasNoRightToSend) {
  using bw::roomwire::Request;
  using bw::roomwire::RequestKind;
  Player& a = Add("Ann");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(a.client.CreateRoom("R3", Rooms(3)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  const int annObject = a.client.InstantiateObject("PreSyncServer", {0, 0, 0}, {0, 0, 0});
  ASSERT_GT(annObject, 0);

  RawPeer raw(relay->Port());
  // The raw peer is not among the fixture's players, so Pump() does not reach it and it needs a
  // turn of its own.
  auto pumpAll = [&] {
    Pump();
    raw.Pump();
  };
  for (int i = 0; i < 3000 && !raw.connected; ++i) pumpAll();
  ASSERT_TRUE(raw.connected);
  Request call;
  call.kind = RequestKind::RemoteCall;
  call.viewId = 1;
  call.text = "SendStartGame";
  call.target = bw::RpcTarget::Others;
  raw.Send(call);  // before the hello: nobody yet
  Request hello;
  hello.text = "v1.0";
  hello.nick = "Eve";
  raw.Send(hello);
  raw.Send(call);  // in the lobby, not in a room
  Request join;
  join.kind = RequestKind::JoinRoom;
  join.text = "R3";
  raw.Send(join);
  for (int i = 0; i < 3000 && a.client.Players().size() < 2; ++i) pumpAll();
  ASSERT_EQ(a.client.Players().size(), 2u);
  // Ann made the room and is listed first; the player who joined after her is second.
  const int eveId = a.client.Players()[1].id;

  // Each message below is well formed but not Eve's to send: a stream value for Ann's object, its
  // destruction, a new object under an id of Ann's, and a second hello.
  Request stream;
  stream.kind = RequestKind::Stream;
  stream.object.id = annObject;
  stream.values = {1};
  Request destroy;
  destroy.kind = RequestKind::Destroy;
  destroy.object.id = annObject;
  Request takeover;
  takeover.kind = RequestKind::Instantiate;
  takeover.object.id = annObject + 1;  // in Ann's range
  takeover.object.prefabName = "PreSyncClient";
  Request again = hello;
  std::vector<std::vector<std::uint8_t>> forged = {
      bw::roomwire::Encode(stream), bw::roomwire::Encode(destroy), bw::roomwire::Encode(takeover),
      bw::roomwire::Encode(again),  {0xff, 1, 2},
  };
  auto badTarget = bw::roomwire::Encode(call);
  // The target byte follows the text, so with the 13 letters of SendStartGame its index is 1 + 4 +
  // 4 + 13 = 22.
  badTarget[1 + 4 + 4 + call.text.size()] = 7;  // the target byte, past Master
  forged.push_back(badTarget);
  auto cut = bw::roomwire::Encode(call);
  cut.pop_back();
  forged.push_back(cut);
  Request huge = call;
  // One byte over the limit for a message, so it is the size that has to be refused.
  huge.values = {bw::NetBytes(bw::kMaxNetMessageBytes + 1, 0)};
  forged.push_back(bw::roomwire::Encode(huge));
  // The two calls sent too early lie before the join on the same ordered channel, so they have
  // been dealt with by now and do not count in the difference below.
  const auto before = relay->Stats();
  for (const auto& bytes : forged) raw.Send(bytes);
  // One honest call last: it arrives, stamped with Eve's own id.
  raw.Send(call);
  // The honest call follows the forged ones in order, so once Ann hears it the relay has dealt
  // with all of them, and the counts below are final.
  ASSERT_TRUE(PumpUntil([&] { raw.Pump(); return !a.Calls().empty(); }));
  const auto after = relay->Stats();
  // Five messages in the list, the bad target, the cut call and the huge one: eight refusals, one
  // for each.
  EXPECT_EQ(after.refused - before.refused, forged.size());
  ASSERT_EQ(a.Calls().size(), 1u) << "the calls before joining were dropped";
  EXPECT_EQ(a.Calls()[0].senderId, eveId);
  EXPECT_EQ(a.client.Objects().size(), 1u);
  EXPECT_EQ(a.Count(RoomEventKind::ObjectDestroyed), 0);
  EXPECT_EQ(a.Count(RoomEventKind::ObjectInstantiated), 0);
}

TEST(RoomWireTest, EveryCutOfAMessageIsRefusedAndTheWholeReadsBack) {
  using namespace bw::roomwire;
  Note note;
  note.event.kind = RoomEventKind::PlayerEntered;
  note.event.room = {"R", 2, 2, true, true, {{"mode", std::string("race")}}};
  note.event.player = {2, "Bob", false, false, {}};
  note.state = bw::RoomClientState::InRoom;
  note.roomSnapshot = true;
  note.players = {{1, "Ann", true, false, {}}, {2, "Bob", false, false, {}}};
  note.localId = 1;
  note.masterId = 1;
  note.roomList = std::vector<bw::RoomInfo>{note.event.room};
  const auto bytes = Encode(note);
  auto back = DecodeNote(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->players.size(), 2u);
  EXPECT_EQ(back->event.player.nickName, "Bob");
  EXPECT_EQ(std::get<std::string>(back->event.room.properties.at("mode")), "race");
  // Lengths run from 0, an empty message, to one byte short of the whole. A field that was read
  // without checking what is left would show here.
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeNote(bytes.data(), n)) << n;
  auto longer = bytes;
  // One byte too many is refused as well: a message has to be used up exactly.
  longer.push_back(0);
  EXPECT_FALSE(DecodeNote(longer.data(), longer.size()));

  Request r;
  r.kind = RequestKind::RemoteCall;
  r.viewId = 1;
  r.text = "SendSyncAvatar";
  r.target = bw::RpcTarget::Others;
  r.values = {bw::NetBytes(100, 7)};
  const auto rb = Encode(r);
  ASSERT_TRUE(DecodeRequest(rb.data(), rb.size()));
  for (std::size_t n = 0; n < rb.size(); ++n) EXPECT_FALSE(DecodeRequest(rb.data(), n)) << n;
  // A count larger than what follows is refused before anything is reserved.
  auto forged = rb;
  // With the 14 letters of SendSyncAvatar the count starts at 1 + 4 + 4 + 14 + 1 = 24. The byte at
  // 27 is still part of it, and 0x7f there makes it claim far more than the one value that
  // follows.
  const std::size_t countAt = 1 + 4 + 4 + r.text.size() + 1;
  forged[countAt + 3] = 0x7f;
  EXPECT_FALSE(DecodeRequest(forged.data(), forged.size()));
}

TEST(RoomRelayAddressTest, HostAndPortAreReadFromOneText) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"127.0.0.1:5055", true, "127.0.0.1", 5055}, {":6000", true, "127.0.0.1", 6000},
      {"localhost", true, "localhost", 5055},      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:70000", false, "", 0},           {"127.0.0.1:12a", false, "", 0},
      {"127.0.0.1:0", true, "127.0.0.1", 0},
  };
  for (const auto& c : cases) {
    // Filled with defaults anew for each row, because a part the text leaves out keeps them:
    // \":6000\" keeps the host and \"localhost\" keeps port 5055. A colon with nothing after it is
    // refused, and so is 70000, which does not fit in 16 bits.
    std::string host = "127.0.0.1";
    int port = 5055;
    EXPECT_EQ(bw::roomwire::ParseHostPort(c.text, host, port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

}  // namespace
