/*
 * Runs a RoomRelay and several clients against each other over loopback, checking rooms, remote
 * calls, objects, refusals and the encoding of messages. The fixture owns the relay and the
 * players, and its Pump advances both sides; a test makes a request, then pumps until the effect
 * shows in a client's state or in the events it recorded. RawPeer goes round the client to send
 * hand-made bytes and has to be pumped separately. The last two tests need no relay and check the
 * message codec and the address parser directly.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/EnetRoomClient.h"
#include "engine/services/RoomWire.h"
#include "server/rooms/RoomRelay.h"

namespace {

using bw::EnetRoomClient;
using bw::NetValues;
using bw::RoomEvent;
using bw::RoomEventKind;

// A client with the events it heard, in order.
struct Player {
  // The callback keeps `this`, so a Player must stay at one address for its whole life.
  explicit Player(std::string nick) {
    client.SetNickName(nick);
    sub = client.Subscribe([this](const RoomEvent& e) { events.push_back(e); });
  }
  // The events are never cleared, so this is the total since the player was made, and tests
  // compare with totals.
  int Count(RoomEventKind kind) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
  }
  // Returns copies, which stay valid when later pumping adds to events.
  std::vector<RoomEvent> Calls() const {
    std::vector<RoomEvent> out;
    for (const auto& e : events)
      if (e.kind == RoomEventKind::RemoteCall) out.push_back(e);
    return out;
  }
  EnetRoomClient client;
  std::vector<RoomEvent> events;
  // Declared last and so destroyed first, before the events its callback writes to and the client
  // it came from.
  bw::Subscription sub;
};

class RoomRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relay = std::make_unique<bw::rooms::RoomRelay>(bw::rooms::RelayOptions{});
    ASSERT_TRUE(relay->Start()) << relay->Error();
    ASSERT_NE(relay->Port(), 0);
  }
  // Each Player lives on the heap, so references handed out earlier stay valid when the vector
  // grows, and so does the `this` held by its subscription.
  Player& Add(const std::string& nick) {
    players.push_back(std::make_unique<Player>(nick));
    return *players.back();
  }
  // One round: the relay first, then each client once. A RawPeer is not in players, so tests that
  // use one must pump it themselves.
  void Pump() {
    relay->Pump(1);
    for (auto& p : players) p->client.Pump();
  }
  // Pumps until the condition holds; false after a bounded number of rounds.
  bool PumpUntil(const std::function<bool()>& done, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      Pump();
    }
    // The condition is tested before each round and once more here, so what the last round brought
    // still counts.
    return done();
  }
  // The relay's port is known only after Start, so the settings are built when asked for. Another
  // version lets a test put a client among strangers.
  bw::ConnectSettings Settings(const std::string& version = "v1.0") const {
    bw::ConnectSettings s;
    s.appVersion = version;
    s.host = "127.0.0.1";
    s.port = relay->Port();
    return s;
  }
  static bw::RoomOptions Rooms(int maxPlayers) {
    bw::RoomOptions o;
    o.maxPlayers = maxPlayers;
    return o;
  }
  // False when Connect refuses at once or when the lobby is not reached within the rounds of
  // PumpUntil.
  bool ConnectToLobby(Player& p, const std::string& version = "v1.0") {
    if (!p.client.Connect(Settings(version))) return false;
    return PumpUntil([&] { return p.client.InLobby(); });
  }
  // a creates a room of two named `name`, b joins it.
  void Meet(Player& a, Player& b, const std::string& name = "R") {
    ASSERT_TRUE(ConnectToLobby(a));
    ASSERT_TRUE(ConnectToLobby(b));
    ASSERT_TRUE(a.client.CreateRoom(name, Rooms(2)));
    ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
    ASSERT_TRUE(b.client.JoinRoom(name));
    // Waits for both ends: Bob being in the room does not yet mean that Ann has heard of him, and
    // the tests rely on both. Ann made the room, so she is its master.
    ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && a.client.Players().size() == 2; }));
  }

  std::unique_ptr<bw::rooms::RoomRelay> relay;
  std::vector<std::unique_ptr<Player>> players;
};

// Cid connects before the room exists and stays in the lobby, so his list shows each change the
// two others make.
TEST_F(RoomRelayTest, PlayersMeetInARoomSeenFromTheLobbyAndTheMasterPassesOnWhenItLeaves) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Player& c = Add("Cid");
  ASSERT_TRUE(ConnectToLobby(c));
  Meet(a, b);
  EXPECT_EQ(a.Count(RoomEventKind::CreatedRoom), 1);
  EXPECT_EQ(b.Count(RoomEventKind::CreatedRoom), 0);
  EXPECT_TRUE(a.client.IsMasterClient());
  EXPECT_FALSE(b.client.IsMasterClient());
  ASSERT_EQ(b.client.Players().size(), 2u);
  EXPECT_EQ(b.client.Players()[0].nickName, "Ann");
  EXPECT_EQ(b.client.Players()[1].nickName, "Bob");
  EXPECT_TRUE(b.client.Players()[1].isLocal);

  // The lobby's list follows the room: full, then closed, then gone from the list when hidden.
  ASSERT_TRUE(PumpUntil([&] { return c.client.RoomList().size() == 1 && c.client.RoomList()[0].playerCount == 2; }));
  EXPECT_EQ(c.client.RoomList()[0].maxPlayers, 2);
  // JoinRoom may well return true, as that only says the request was taken. The refusal comes
  // later as an event, so 300 rounds are pumped to see that Cid never gets in.
  EXPECT_FALSE(c.client.JoinRoom("R") && PumpUntil([&] { return c.client.InRoom(); }, 300));
  ASSERT_TRUE(PumpUntil([&] { return c.Count(RoomEventKind::JoinRoomFailed) == 1; }));
  // The failure has to be the newest event still, so nothing may be reported to Cid after it.
  EXPECT_EQ(c.events.back().reason, bw::JoinFailReason::RoomFull);
  ASSERT_TRUE(a.client.SetRoomOpen(false));
  ASSERT_TRUE(PumpUntil([&] { return !c.client.RoomList().empty() && !c.client.RoomList()[0].isOpen; }));
  ASSERT_TRUE(a.client.SetRoomVisible(false));
  ASSERT_TRUE(PumpUntil([&] { return c.client.RoomList().empty(); }));

  ASSERT_TRUE(a.client.LeaveRoom());
  // Bob's new role and Ann's return to the lobby reach two different clients, so both are waited
  // for.
  ASSERT_TRUE(PumpUntil([&] { return b.Count(RoomEventKind::MasterSwitched) == 1 && a.client.InLobby(); }));
  EXPECT_TRUE(b.client.IsMasterClient());
  EXPECT_EQ(b.client.Players().size(), 1u);
  EXPECT_EQ(a.Count(RoomEventKind::LeftRoom), 1);
}

TEST_F(RoomRelayTest, CallsReachTheirTargetsInOrderStampedWithTheSender) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Meet(a, b);
  const int annId = a.client.LocalPlayerId();
  const int bobId = b.client.LocalPlayerId();
  // All 40 calls are queued with no pumping between them, which gives the relay a run of messages
  // to keep in order.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(b.client.SendRemoteCall(1, "Step", bw::RpcTarget::Others, {i}));
  ASSERT_TRUE(b.client.SendRemoteCall(1, "ToMaster", bw::RpcTarget::Master, {std::string("hi")}));
  ASSERT_TRUE(a.client.SendRemoteCall(1, "ToAll", bw::RpcTarget::All, {true, 2.5f, bw::NetBytes{1, 2, 3}}));
  // Ann hears 40 "Step", one "ToMaster" as master and her own "ToAll", 42 in all. Bob hears only
  // "ToAll", since neither of his own targets includes him.
  ASSERT_TRUE(PumpUntil([&] { return a.Calls().size() == 42 && b.Calls().size() == 1; }));
  // Order holds per sender; Ann's own call may fall anywhere among Bob's.
  std::vector<RoomEvent> fromBob, fromAnn;
  for (const auto& e : a.Calls()) (e.senderId == bobId ? fromBob : fromAnn).push_back(e);
  ASSERT_EQ(fromBob.size(), 41u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(fromBob[i].method, "Step");
    EXPECT_EQ(std::get<int>(fromBob[i].args.at(0)), i) << "calls from one sender keep their order";
  }
  EXPECT_EQ(fromBob[40].method, "ToMaster");
  ASSERT_EQ(fromAnn.size(), 1u) << "the sender hears its own call to all";
  EXPECT_EQ(fromAnn[0].method, "ToAll");
  EXPECT_EQ(fromAnn[0].senderId, annId);
  EXPECT_EQ(b.Calls()[0].method, "ToAll");
  // The comparison covers the type of each value as well as its content. 2.5 has an exact binary
  // form, so float equality holds.
  EXPECT_EQ(b.Calls()[0].args, (NetValues{true, 2.5f, bw::NetBytes{1, 2, 3}}));
}

TEST_F(RoomRelayTest, AnObjectArrivesBeforeTheCallsAfterItStreamsToTheOthersAndGoesWithItsOwner) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Meet(a, b);
  const int id = a.client.InstantiateObject("PreSyncServer", {0, 0, 0}, {0, 0, 0});
  ASSERT_GT(id, 1000);
  // Sent right after the object with no pumping between, so the two travel close together and
  // their order is really put to the test.
  ASSERT_TRUE(a.client.SendRemoteCall(1, "SendSyncServer", bw::RpcTarget::Others));
  bool objectSeenFirst = false;
  // The check has to run inside the callback: once pumping is over the object would be there
  // whichever came first.
  auto watch = b.client.Subscribe([&](const RoomEvent& e) {
    if (e.kind == RoomEventKind::RemoteCall) {
      const auto objects = b.client.Objects();
      objectSeenFirst = objects.size() == 1 && objects[0].prefabName == "PreSyncServer" && objects[0].id == id;
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return b.Calls().size() == 1; }));
  EXPECT_TRUE(objectSeenFirst);

  int ticks = 0;
  std::vector<int> read;
  a.client.SetStreamHandler(id, [&](bw::NetStream& s) {
    if (ticks < 3) s.Write(++ticks);  // ticks after the third write nothing
  });
  // Reads until the stream is empty, so a tick that carries several values, or none, is handled
  // alike.
  b.client.SetStreamHandler(id, [&](bw::NetStream& s) {
    while (auto v = s.Read()) read.push_back(std::get<int>(*v));
  });
  ASSERT_TRUE(PumpUntil([&] { return read.size() == 3; }));
  // Three values have arrived by now; this checks that none is doubled, lost or out of order.
  EXPECT_EQ(read, (std::vector<int>{1, 2, 3}));

  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return b.Count(RoomEventKind::PlayerLeft) == 1; }));
  // No pumping happens after PlayerLeft was seen, so the object's end must be reported no later
  // than in that same round.
  EXPECT_EQ(b.Count(RoomEventKind::ObjectDestroyed), 1);
  EXPECT_TRUE(b.client.Objects().empty());
  EXPECT_TRUE(b.client.IsMasterClient());
}

// Ann's first random join comes while the only room is the one of version v0.9, so it must fail.
// Once she has made a room of her own, Bob's must lead to that one.
TEST_F(RoomRelayTest, RandomJoinFindsOnlyOpenRoomsOfTheSameVersion) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Player& old = Add("Old");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(old, "v0.9"));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(old.client.CreateRoom("", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return old.client.InRoom(); }));
  // An empty name asks for a made-up one. rfind with position 0 looks only at the start, so a
  // result of 0 means the name begins with the prefix.
  EXPECT_EQ(old.client.CurrentRoom()->name.rfind(bw::roomwire::kAutoRoomPrefix, 0), 0u);
  ASSERT_TRUE(a.client.JoinRandomRoom());
  ASSERT_TRUE(PumpUntil([&] { return a.Count(RoomEventKind::JoinRandomFailed) == 1; }));
  EXPECT_TRUE(a.client.InLobby());
  ASSERT_TRUE(a.client.CreateRoom("", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  ASSERT_TRUE(b.client.JoinRandomRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.CurrentRoom()->name, a.client.CurrentRoom()->name);
  // Both rooms were made with an empty name, so this also shows that made-up names differ.
  EXPECT_NE(b.client.CurrentRoom()->name, old.client.CurrentRoom()->name);
  // A second room of a taken name is refused, and the asker stays in the lobby.
  Player& c = Add("Cid");
  ASSERT_TRUE(ConnectToLobby(c));
  // The request itself is taken even though the name is in use; the refusal arrives as
  // CreateRoomFailed.
  ASSERT_TRUE(c.client.CreateRoom(a.client.CurrentRoom()->name, Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return c.Count(RoomEventKind::CreateRoomFailed) == 1; }));
  EXPECT_EQ(c.events.back().reason, bw::JoinFailReason::NameTaken);
  EXPECT_TRUE(c.client.InLobby());
}

TEST_F(RoomRelayTest, ALinkTheRelayEndsIsALostConnectionToItsOwnerAndALeaveToTheOthers) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Meet(a, b);
  // Finds the client by its nickname; the result says whether there was one, as the call with
  // "Nobody" below shows.
  ASSERT_TRUE(relay->DropClient("Bob"));
  ASSERT_TRUE(PumpUntil([&] { return b.Count(RoomEventKind::Disconnected) == 1 && a.Count(RoomEventKind::PlayerLeft) == 1; }));
  // Disconnected must be the last thing Bob hears, and its cause tells an end made by the relay
  // from other causes.
  EXPECT_EQ(b.events.back().cause, bw::DisconnectCause::ServerClosed);
  EXPECT_FALSE(b.client.IsConnected());
  EXPECT_EQ(b.client.PingMs(), 0);
  EXPECT_EQ(a.client.Players().size(), 1u);
  EXPECT_FALSE(relay->DropClient("Nobody"));
}

// A peer that speaks the wire by hand, to send what a well-behaved client never would.
class RawPeer {
 public:
  // A host without an address can only connect outwards; it has one peer, one channel and no
  // bandwidth limits. enet_host_connect merely starts the handshake, so `connected` turns true
  // later, in Pump.
  explicit RawPeer(std::uint16_t port) {
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, 1, 0);
  }
  ~RawPeer() {
    // Tells the relay at once, without waiting for an answer. It must come before the host is
    // destroyed, because the peer is part of the host.
    enet_peer_disconnect_now(peer_, 0);
    enet_host_destroy(host_);
  }
  void Send(const std::vector<std::uint8_t>& bytes) {
    // ENet copies the bytes, so the caller's vector may go away. Reliable packets on the one
    // channel arrive in the order sent, and the flush sends them without waiting for the next
    // Pump.
    enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  void Send(const bw::roomwire::Request& r) { Send(bw::roomwire::Encode(r)); }
  // Handles what arrived; true once connected.
  void Pump() {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        // Notes that do not decode are skipped. A received packet belongs to the receiver, so it
        // is destroyed either way.
        if (auto n = bw::roomwire::DecodeNote(e.packet->data, e.packet->dataLength)) notes.push_back(*n);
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
  auto pumpAll = [&] {
    Pump();
    raw.Pump();
  };
  // ENet refuses to send on a peer that is not connected yet, so the handshake must finish before
  // the first Send.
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
  // Ann made the room and Eve joined second, so Eve is at index 1.
  const int eveId = a.client.Players()[1].id;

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
  // Well-formed messages about things Eve does not own, a second hello, and three bytes that are
  // no request at all. Three damaged or oversized calls follow, which makes eight.
  std::vector<std::vector<std::uint8_t>> forged = {
      bw::roomwire::Encode(stream), bw::roomwire::Encode(destroy), bw::roomwire::Encode(takeover),
      bw::roomwire::Encode(again),  {0xff, 1, 2},
  };
  auto badTarget = bw::roomwire::Encode(call);
  // One byte, two fields of four bytes and the text come before the target: 1 + 4 + 4 + 13 = 22
  // for "SendStartGame".
  badTarget[1 + 4 + 4 + call.text.size()] = 7;  // the target byte, past Master
  forged.push_back(badTarget);
  auto cut = bw::roomwire::Encode(call);
  cut.pop_back();
  forged.push_back(cut);
  Request huge = call;
  // One byte over the limit: the message is well formed and only its size is wrong.
  huge.values = {bw::NetBytes(bw::kMaxNetMessageBytes + 1, 0)};
  forged.push_back(bw::roomwire::Encode(huge));
  // Eve has joined by now, and her messages are handled in order, so her two early calls were
  // dealt with before this and do not count in the difference.
  const auto before = relay->Stats();
  for (const auto& bytes : forged) raw.Send(bytes);
  // One honest call last: it arrives, stamped with Eve's own id.
  raw.Send(call);
  // The condition pumps the raw peer as a side effect, because the fixture's Pump does not know
  // it.
  ASSERT_TRUE(PumpUntil([&] { raw.Pump(); return !a.Calls().empty(); }));
  const auto after = relay->Stats();
  EXPECT_EQ(after.refused - before.refused, forged.size());
  ASSERT_EQ(a.Calls().size(), 1u) << "the calls before joining were dropped";
  EXPECT_EQ(a.Calls()[0].senderId, eveId);
  // The one object is Ann's own, still there after the forged destroy. Making it raised no event
  // for her, so an ObjectInstantiated here could only come from Eve's takeover.
  EXPECT_EQ(a.client.Objects().size(), 1u);
  EXPECT_EQ(a.Count(RoomEventKind::ObjectDestroyed), 0);
  EXPECT_EQ(a.Count(RoomEventKind::ObjectInstantiated), 0);
}

// The note has its snapshot, player list, room list and a room property all filled in, so the cuts
// below fall inside each of these parts.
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
  // Tries each shorter length from 0 up to one byte less than the whole.
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeNote(bytes.data(), n)) << n;
  auto longer = bytes;
  // A single extra byte must fail too: the decoder has to use up exactly what it is given.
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
  // The count of values follows the target byte: 1 + 4 + 4 + 14 + 1 = 24 for "SendSyncAvatar".
  const std::size_t countAt = 1 + 4 + 4 + r.text.size() + 1;
  // The real count is 1. Setting its fourth byte makes it at least 127 in either byte order, while
  // only one value follows.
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
    // These are defaults that the text may override: ":6000" keeps the host and "localhost" keeps
    // port 5055. A colon with no digits after it is refused, while port 0 is accepted, since a
    // relay may leave the choice to the system.
    std::string host = "127.0.0.1";
    int port = 5055;
    EXPECT_EQ(bw::roomwire::ParseHostPort(c.text, host, port), c.ok) << c.text;
    // After a refusal the two variables are not looked at, so nothing is promised about what they
    // then hold.
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

}  // namespace
