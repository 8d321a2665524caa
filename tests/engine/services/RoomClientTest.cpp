// Two (or three) fake clients on one fake cloud: meeting, remote calls, objects,
// streams, leaving and losing the connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/FakeRoomClient.h"

namespace bw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using K = RoomEventKind;

// A client with the events it has heard.
struct Player {
  Player(FakeRoomCloud& cloud, std::string nick) : client(cloud) {
    client.SetNickName(nick);
    // The lambda holds this, so a Player has to stay at the address where it was built; a moved
    // one would still record into the old object.
    sub = client.Subscribe([this](const RoomEvent& e) { heard.push_back(e); });
  }
  std::vector<K> Kinds() const {
    std::vector<K> out;
    for (const auto& e : heard) out.push_back(e.kind);
    return out;
  }
  std::vector<RoomEvent> Of(K kind) const {
    std::vector<RoomEvent> out;
    for (const auto& e : heard) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }
  FakeRoomClient client;
  std::vector<RoomEvent> heard;
  // Declared last and so destroyed first: listening ends before heard and client go away, and no
  // late event can reach a dead vector.
  Subscription sub;
};

ConnectSettings Version(std::string v) {
  ConnectSettings s;
  s.appVersion = std::move(v);
  return s;
}

RoomOptions TwoPlayers() {
  RoomOptions o;
  o.maxPlayers = 2;
  return o;
}

class RoomClientTest : public ::testing::Test {
 protected:
  void PumpAll() {
    for (Player* p : {&a, &b}) p->client.Pump();
  }
  // An ASSERT in a helper returns from that helper only. The failure is recorded, but the calling
  // test carries on.
  void ConnectBoth() {
    ASSERT_TRUE(a.client.Connect(Version("v1.0")));
    ASSERT_TRUE(b.client.Connect(Version("v1.0")));
    PumpAll();
    ASSERT_TRUE(a.client.InLobby());
    ASSERT_TRUE(b.client.InLobby());
  }
  // a makes room "race", b joins it; both have heard everything.
  void MeetInRoom() {
    ConnectBoth();
    ASSERT_TRUE(a.client.CreateRoom("race", TwoPlayers()));
    ASSERT_TRUE(b.client.JoinRoom("race"));
    PumpAll();
    // The second round delivers anything that b's pump may have queued for a, so the lists cleared
    // below start from a quiet state.
    PumpAll();
    ASSERT_TRUE(a.client.InRoom());
    ASSERT_TRUE(b.client.InRoom());
    a.heard.clear();
    b.heard.clear();
  }

  // Declared before the players, which are built on it, so it is also destroyed after them. The
  // reverse order is tested separately with a cloud held by unique_ptr.
  FakeRoomCloud cloud;
  Player a{cloud, "Ana"};
  Player b{cloud, "Bo"};
};

TEST_F(RoomClientTest, ConnectingReachesTheLobbyOnlyWhenPumped) {
  ASSERT_TRUE(a.client.Connect(Version("v1.0")));
  EXPECT_EQ(a.client.State(), RoomClientState::Connecting);
  EXPECT_FALSE(a.client.IsConnected());
  EXPECT_FALSE(a.client.Connect(Version("v1.0")));  // already on its way
  EXPECT_THAT(a.heard, IsEmpty());
  a.client.Pump();
  // One pump delivers the whole chain, since joining the lobby is automatic unless autoJoinLobby
  // is turned off.
  EXPECT_THAT(a.Kinds(), ElementsAre(K::Connected, K::JoinedLobby, K::RoomListUpdated));
  EXPECT_TRUE(a.client.InLobby());
  EXPECT_EQ(a.client.PingMs(), 50);
  EXPECT_EQ(a.client.LastConnectSettings()->appVersion, "v1.0");
}

TEST_F(RoomClientTest, WithoutAutoLobbyTheClientStaysOutsideUntilAsked) {
  ConnectSettings s = Version("v1.0");
  s.autoJoinLobby = false;
  a.client.Connect(s);
  a.client.Pump();
  // Connected is a resting state of its own here. No lobby event follows until JoinLobby is called
  // and the client is pumped again.
  EXPECT_EQ(a.client.State(), RoomClientState::Connected);
  EXPECT_TRUE(a.client.JoinLobby());
  a.client.Pump();
  EXPECT_TRUE(a.client.InLobby());
}

TEST_F(RoomClientTest, UnreachableServiceDisconnects) {
  cloud.SetReachable(false);
  // Connect returns true although the service cannot be reached: the result only says the request
  // was accepted. The outcome comes as an event.
  ASSERT_TRUE(a.client.Connect(Version("v1.0")));
  a.client.Pump();
  ASSERT_THAT(a.Kinds(), ElementsAre(K::Disconnected));
  EXPECT_EQ(a.heard[0].cause, DisconnectCause::ServerUnreachable);
  EXPECT_EQ(a.client.State(), RoomClientState::Disconnected);
}

TEST_F(RoomClientTest, TwoPlayersMeetThroughRandomMatchmaking) {
  ConnectBoth();
  // Nobody waits yet: the first random join fails and that player makes a room.
  ASSERT_TRUE(a.client.JoinRandomRoom());
  a.client.Pump();
  ASSERT_EQ(a.Of(K::JoinRandomFailed).size(), 1u);
  EXPECT_EQ(a.Of(K::JoinRandomFailed)[0].reason, JoinFailReason::NoMatchingRoom);
  EXPECT_TRUE(a.client.InLobby());

  // An empty name asks the service to choose one, which b's view of the room is compared with
  // later.
  ASSERT_TRUE(a.client.CreateRoom("", TwoPlayers()));
  a.client.Pump();
  EXPECT_TRUE(a.client.InRoom());
  EXPECT_TRUE(a.client.IsMasterClient());
  const std::string roomName = a.client.CurrentRoom()->name;
  EXPECT_FALSE(roomName.empty());  // the service named it

  // Only b is pumped from here on, so b's view of the room is complete with two players while a
  // still knows only itself.
  ASSERT_TRUE(b.client.JoinRandomRoom());
  b.client.Pump();
  EXPECT_TRUE(b.client.InRoom());
  EXPECT_FALSE(b.client.IsMasterClient());
  EXPECT_EQ(b.client.CurrentRoom()->name, roomName);
  EXPECT_EQ(b.client.CurrentRoom()->playerCount, 2);

  // a has not been pumped: it has not heard of b yet.
  EXPECT_EQ(a.client.Players().size(), 1u);
  EXPECT_GT(a.client.InboxSize(), 0u);
  a.client.Pump();
  ASSERT_EQ(a.Of(K::PlayerEntered).size(), 1u);
  EXPECT_EQ(a.Of(K::PlayerEntered)[0].player.nickName, "Bo");

  // Both clients must list the same players in the same order with the same master. Only isLocal
  // differs, depending on whose list is read.
  for (Player* p : {&a, &b}) {
    const auto players = p->client.Players();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].nickName, "Ana");
    EXPECT_TRUE(players[0].isMaster);
    EXPECT_EQ(players[1].nickName, "Bo");
    EXPECT_FALSE(players[1].isMaster);
    EXPECT_EQ(players[0].isLocal, p == &a);
    EXPECT_EQ(p->client.MasterPlayerId(), players[0].id);
  }
}

TEST_F(RoomClientTest, CreatorHearsCreatedThenJoined) {
  ConnectBoth();
  // Drops the connect and lobby events, so the kinds checked below begin with the create.
  a.heard.clear();
  a.client.CreateRoom("race", TwoPlayers());
  EXPECT_EQ(a.client.State(), RoomClientState::JoiningRoom);
  a.client.Pump();
  EXPECT_THAT(a.Kinds(), ElementsAre(K::CreatedRoom, K::JoinedRoom));
  EXPECT_EQ(a.heard[0].room.name, "race");
}

TEST_F(RoomClientTest, JoinFailures) {
  Player c{cloud, "Cy"};
  ConnectBoth();
  c.client.Connect(Version("v1.0"));
  c.client.Pump();
  a.client.CreateRoom("full", TwoPlayers());
  a.client.Pump();
  b.client.JoinRoom("full");
  b.client.Pump();
  // This room has one of its two places free, so joining it can fail only because it is closed and
  // not because it is full.
  c.client.CreateRoom("closed", TwoPlayers());
  c.client.Pump();
  // The closing is known to the cloud without another pump of c, which is not pumped again in this
  // test.
  c.client.SetRoomOpen(false);

  struct Case {
    const char* name;
    std::string room;
    JoinFailReason reason;
  };
  const Case cases[] = {
      {"no such room", "nowhere", JoinFailReason::NoSuchRoom},
      {"full room", "full", JoinFailReason::RoomFull},
      {"closed room", "closed", JoinFailReason::RoomClosed},
  };
  for (const auto& k : cases) {
    // A new client for each case keeps the expected event counts at exactly one. It leaves the
    // cloud when the iteration ends.
    Player d{cloud, "Di"};
    d.client.Connect(Version("v1.0"));
    d.client.Pump();
    ASSERT_TRUE(d.client.JoinRoom(k.room)) << k.name;
    d.client.Pump();
    ASSERT_EQ(d.Of(K::JoinRoomFailed).size(), 1u) << k.name;
    EXPECT_EQ(d.Of(K::JoinRoomFailed)[0].reason, k.reason) << k.name;
    EXPECT_TRUE(d.client.InLobby()) << k.name;
    // Neither the full nor the closed room is picked at random either.
    ASSERT_TRUE(d.client.JoinRandomRoom());
    d.client.Pump();
    EXPECT_EQ(d.Of(K::JoinRandomFailed).size(), 1u) << k.name;
  }
}

TEST_F(RoomClientTest, TakenRoomNameFailsTheCreate) {
  ConnectBoth();
  a.client.CreateRoom("race", TwoPlayers());
  // a has not been pumped yet, but its create call has already claimed the name on the cloud. So b
  // fails, whatever a has heard so far.
  b.client.CreateRoom("race", TwoPlayers());
  b.client.Pump();
  ASSERT_EQ(b.Of(K::CreateRoomFailed).size(), 1u);
  EXPECT_EQ(b.Of(K::CreateRoomFailed)[0].reason, JoinFailReason::NameTaken);
  EXPECT_TRUE(b.client.InLobby());
}

TEST_F(RoomClientTest, OnlyTheSameVersionMeets) {
  a.client.Connect(Version("v1.0"));
  b.client.Connect(Version("v2.0"));
  PumpAll();
  a.client.CreateRoom("race", TwoPlayers());
  PumpAll();
  EXPECT_TRUE(b.client.RoomList().empty());
  // The name is right and the room has a free place, so only the different version keeps b out.
  b.client.JoinRoom("race");
  b.client.Pump();
  EXPECT_EQ(b.Of(K::JoinRoomFailed).size(), 1u);
}

TEST_F(RoomClientTest, LobbyListFollowsTheRooms) {
  ConnectBoth();
  RoomOptions hidden = TwoPlayers();
  hidden.isVisible = false;
  RoomOptions shown = TwoPlayers();
  shown.properties["mode"] = std::string("race");
  a.client.CreateRoom("shown", shown);
  // Clears only what b has already heard. The list update caused by a's create is still in b's
  // inbox and arrives with the next pump.
  b.heard.clear();
  b.client.Pump();
  ASSERT_EQ(b.client.RoomList().size(), 1u);
  EXPECT_EQ(b.client.RoomList()[0].name, "shown");
  // The creator counts as a player at once, although a has not yet been pumped to hear that it
  // joined.
  EXPECT_EQ(b.client.RoomList()[0].playerCount, 1);
  EXPECT_EQ(b.client.RoomList()[0].maxPlayers, 2);
  EXPECT_EQ(std::get<std::string>(b.client.RoomList()[0].properties.at("mode")), "race");
  EXPECT_EQ(b.Of(K::RoomListUpdated).size(), 1u);

  Player c{cloud, "Cy"};
  c.client.Connect(Version("v1.0"));
  c.client.Pump();
  c.client.CreateRoom("hidden", hidden);
  b.client.Pump();
  // Still 1: the hidden room is not listed, and the shown one has not changed.
  EXPECT_EQ(b.client.RoomList().size(), 1u);

  // Brings a into the room it created, so that the leave below starts from InRoom.
  a.client.Pump();
  a.client.LeaveRoom();  // the room empties and goes
  b.client.Pump();
  EXPECT_TRUE(b.client.RoomList().empty());
}

TEST_F(RoomClientTest, RandomJoinHonoursExpectedProperties) {
  ConnectBoth();
  RoomOptions classic = TwoPlayers();
  classic.properties["map"] = 1;
  a.client.CreateRoom("classic", classic);
  // The room is open and has a free place, so the mismatch between map 2 and map 1 is the only
  // reason to fail. The same request with 1 then succeeds.
  b.client.JoinRandomRoom({{"map", 2}});
  b.client.Pump();
  EXPECT_EQ(b.Of(K::JoinRandomFailed).size(), 1u);
  b.client.JoinRandomRoom({{"map", 1}});
  b.client.Pump();
  EXPECT_TRUE(b.client.InRoom());
}

// ---------------------------------------------------------------------------------------
// Remote calls

TEST_F(RoomClientTest, RemoteCallTargets) {
  MeetInRoom();
  // Player ids are read after the meeting because a client outside a room has the id 0.
  const int aId = a.client.LocalPlayerId();
  const int bId = b.client.LocalPlayerId();
  struct Case {
    const char* name;
    Player* sender;
    RpcTarget target;
    bool aHears, bHears;
  };
  // All includes the sender and Others leaves it out. Master reaches only a, whoever sends, even
  // when a itself is the sender.
  const Case cases[] = {
      {"all from the master", &a, RpcTarget::All, true, true},
      {"others from the master", &a, RpcTarget::Others, false, true},
      {"master from the master", &a, RpcTarget::Master, true, false},
      {"all from the joiner", &b, RpcTarget::All, true, true},
      {"others from the joiner", &b, RpcTarget::Others, true, false},
      {"master from the joiner", &b, RpcTarget::Master, true, false},
  };
  for (const auto& c : cases) {
    a.heard.clear();
    b.heard.clear();
    ASSERT_TRUE(c.sender->client.SendRemoteCall(1, "SendStartGame", c.target)) << c.name;
    // A sender hears its own call through its pump like everyone else, so a handler never runs in
    // the middle of SendRemoteCall.
    EXPECT_TRUE(c.sender->Of(K::RemoteCall).empty()) << c.name << ": not inside the call";
    PumpAll();
    const int senderId = c.sender == &a ? aId : bId;
    // Checks both players, including the one that must hear nothing, so a call that goes to too
    // many clients fails as well.
    for (auto [p, hears] : {std::pair{&a, c.aHears}, std::pair{&b, c.bHears}}) {
      const auto calls = p->Of(K::RemoteCall);
      ASSERT_EQ(calls.size(), hears ? 1u : 0u) << c.name;
      if (hears) {
        EXPECT_EQ(calls[0].senderId, senderId) << c.name;
        EXPECT_EQ(calls[0].viewId, 1) << c.name;
        EXPECT_EQ(calls[0].method, "SendStartGame") << c.name;
      }
    }
  }
}

TEST_F(RoomClientTest, ArgumentsArriveIntactAndInOrder) {
  MeetInRoom();
  // One value of each of five types. The semicolon and the zero byte in the middle would show up
  // any encoding that splits on separators or stops at a zero.
  const NetValues args = {7, 2.5f, true, std::string("Ana;Bo"), NetBytes{0xFF, 0xD8, 0x00, 0xD9}};
  // The targets differ, but a is both the master and the other player. All three calls must
  // therefore reach it in the order they were sent.
  b.client.SendRemoteCall(1, "AskJoinRoom", RpcTarget::Master, {std::string("Bo")});
  b.client.SendRemoteCall(1, "SendSyncAvatar", RpcTarget::Others, args);
  b.client.SendRemoteCall(1, "SendNullAvatar", RpcTarget::Others);
  a.client.Pump();
  const auto calls = a.Of(K::RemoteCall);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].method, "AskJoinRoom");
  EXPECT_EQ(calls[1].method, "SendSyncAvatar");
  EXPECT_EQ(calls[1].args, args);
  EXPECT_EQ(calls[2].method, "SendNullAvatar");
  EXPECT_TRUE(calls[2].args.empty());
}

TEST_F(RoomClientTest, UnfitRemoteCallsAreRefused) {
  // Name, view id and target are the same as in calls that succeed elsewhere, so being outside a
  // room is the only reason for refusal.
  EXPECT_FALSE(a.client.SendRemoteCall(1, "SendStartGame", RpcTarget::All));  // not in a room
  MeetInRoom();
  EXPECT_FALSE(a.client.SendRemoteCall(1, "", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "Send Start", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "9Lives", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(0, "SendStartGame", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, std::string(kMaxNetNameBytes + 1, 'a'), RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "Many", RpcTarget::All, NetValues(kMaxNetArgs + 1, 0)));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "Big", RpcTarget::All, {NetBytes(kMaxNetMessageBytes + 1)}));
  // Exactly the limit is accepted while one byte more is refused, so the limit is inclusive and
  // the method name takes nothing from it.
  EXPECT_TRUE(a.client.SendRemoteCall(1, "Big", RpcTarget::All, {NetBytes(kMaxNetMessageBytes)}));
  PumpAll();
  // Only the one accepted call arrived; the refused ones left nothing in the queue.
  EXPECT_EQ(b.Of(K::RemoteCall).size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Objects and streams

TEST_F(RoomClientTest, InstantiatedObjectReachesTheOtherBeforeLaterCalls) {
  MeetInRoom();
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  // Object ids start at 1000, well apart from the view id 1 used for remote calls here, and 0
  // means the object was not made.
  ASSERT_GE(id, 1000);
  EXPECT_EQ(a.client.Objects().size(), 1u);  // the owner has it at once
  a.client.SendRemoteCall(1, "SendSyncServer", RpcTarget::Others);
  b.client.Pump();
  // Objects and calls share one ordered inbox, so a call about a new object never arrives before
  // the object itself.
  EXPECT_THAT(b.Kinds(), ElementsAre(K::ObjectInstantiated, K::RemoteCall));
  const NetObject copy = b.heard[0].object;
  EXPECT_EQ(copy.id, id);
  EXPECT_EQ(copy.ownerId, a.client.LocalPlayerId());
  EXPECT_EQ(copy.prefabName, "PreSyncServer");
  EXPECT_EQ(b.client.Objects().size(), 1u);
  EXPECT_TRUE(a.Of(K::ObjectInstantiated).empty());  // no event for its creator
}

TEST_F(RoomClientTest, OnlyTheOwnerDestroysAnObject) {
  MeetInRoom();
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  // Gives b its copy first, so that the refusal below is about ownership and not about an unknown
  // id.
  b.client.Pump();
  EXPECT_FALSE(b.client.DestroyObject(id));
  EXPECT_TRUE(a.client.DestroyObject(id));
  // The owner's own list changes at once, without a pump, just as it does when the object is made.
  EXPECT_TRUE(a.client.Objects().empty());
  b.client.Pump();
  ASSERT_EQ(b.Of(K::ObjectDestroyed).size(), 1u);
  EXPECT_TRUE(b.client.Objects().empty());
}

TEST_F(RoomClientTest, LateJoinerGetsTheObjectsAlreadyMade) {
  ConnectBoth();
  a.client.CreateRoom("race", TwoPlayers());
  a.client.Pump();
  // Made before b joins, so b can learn of it only from what the room keeps. Position, rotation
  // and data each get distinct values to show that none is lost or swapped.
  const int id = a.client.InstantiateObject("Flag", Vec3(1, 2, 3), Vec3(0, 90, 0), 0, {std::string("red")});
  b.client.JoinRoom("race");
  b.client.Pump();
  ASSERT_EQ(b.Of(K::ObjectInstantiated).size(), 1u);
  const NetObject o = b.Of(K::ObjectInstantiated)[0].object;
  EXPECT_EQ(o.id, id);
  EXPECT_EQ(o.position, Vec3(1, 2, 3));
  EXPECT_EQ(o.rotation, Vec3(0, 90, 0));
  EXPECT_EQ(o.data, (NetValues{std::string("red")}));
}

TEST_F(RoomClientTest, StreamValuesReachTheCopyInOrderOneTickAtATime) {
  MeetInRoom();
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  b.client.Pump();

  // One entry for each send tick: a single value, then nothing, then two values that must stay
  // together in one read.
  std::vector<NetValues> pending = {{NetBytes{1}}, {}, {NetBytes{2}, NetBytes{3}}};
  std::size_t tick = 0;
  // Called once for each pump of a while the object is owned here. Past the end of pending it
  // writes nothing.
  a.client.SetStreamHandler(id, [&](NetStream& s) {
    ASSERT_TRUE(s.IsWriting());
    if (tick < pending.size()) {
      for (auto& v : pending[tick]) EXPECT_TRUE(s.Write(v));
    }
    ++tick;
  });
  std::vector<std::vector<NetValue>> reads;
  b.client.SetStreamHandler(id, [&](NetStream& s) {
    ASSERT_FALSE(s.IsWriting());
    std::vector<NetValue> got;
    while (auto v = s.Read()) got.push_back(*v);
    reads.push_back(got);
  });

  for (int i = 0; i < 3; ++i) a.client.Pump();  // three send ticks, the middle one empty
  EXPECT_TRUE(reads.empty());  // not before b is pumped
  // One pump delivers both waiting batches, but each in its own handler call: first the value 1,
  // then 2 and 3. Batches are neither merged nor reduced to the latest.
  b.client.Pump();
  ASSERT_EQ(reads.size(), 2u);  // an empty tick sends nothing
  EXPECT_EQ(reads[0], (std::vector<NetValue>{NetBytes{1}}));
  EXPECT_EQ(reads[1], (std::vector<NetValue>{NetBytes{2}, NetBytes{3}}));
}

TEST_F(RoomClientTest, StreamWithoutAReaderIsDropped) {
  MeetInRoom();
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  a.client.SetStreamHandler(id, [](NetStream& s) { s.Write(1); });
  a.client.Pump();
  b.client.Pump();  // the copy exists, but no one reads it
  int reads = 0;
  // The batch was dropped when b was pumped without a handler, so this late handler does not get
  // it afterwards. Only the next send from a is read.
  b.client.SetStreamHandler(id, [&](NetStream&) { ++reads; });
  b.client.Pump();
  EXPECT_EQ(reads, 0);
  a.client.Pump();
  b.client.Pump();
  EXPECT_EQ(reads, 1);
}

TEST(NetStream, CapsPerTick) {
  NetStream writer(true);
  // Fills the stream to its cap on the number of values, so the next write is refused whatever its
  // size.
  for (std::size_t i = 0; i < kMaxStreamValuesPerTick; ++i) EXPECT_TRUE(writer.Write(static_cast<int>(i)));
  EXPECT_FALSE(writer.Write(99));
  // A writing stream yields nothing to Read even though it is full of values.
  EXPECT_FALSE(writer.Read().has_value());

  NetStream big(true);
  // A single value may use the whole byte budget. After that even a bool no longer fits, although
  // the count cap is far from reached.
  EXPECT_TRUE(big.Write(NetBytes(kMaxStreamBytesPerTick)));
  EXPECT_FALSE(big.Write(true));

  // A reading stream refuses writes and hands out its values in order; the empty result at the end
  // is what stops a read loop.
  NetStream reader(false, {1, 2});
  EXPECT_FALSE(reader.Write(3));
  EXPECT_EQ(reader.Read(), NetValue(1));
  EXPECT_EQ(reader.Read(), NetValue(2));
  EXPECT_FALSE(reader.Read().has_value());
}

// ---------------------------------------------------------------------------------------
// Properties

TEST_F(RoomClientTest, PropertyChangesReachEveryoneTheSetterIncluded) {
  MeetInRoom();
  ASSERT_TRUE(b.client.SetLocalPlayerProperties({{"hero", std::string("002")}}));
  ASSERT_TRUE(a.client.SetRoomProperties({{"seed", 1234}}));
  // SetRoomProperties returned true, but the setter's own copy changes only when the event is
  // delivered, so all clients go through the same steps.
  EXPECT_FALSE(a.client.CurrentRoom()->properties.contains("seed"));  // not before the event
  PumpAll();
  for (Player* p : {&a, &b}) {
    ASSERT_EQ(p->Of(K::RoomPropertiesChanged).size(), 1u);
    EXPECT_EQ(p->Of(K::RoomPropertiesChanged)[0].properties, (NetProperties{{"seed", 1234}}));
    EXPECT_EQ(std::get<int>(p->client.CurrentRoom()->properties.at("seed")), 1234);
    ASSERT_EQ(p->Of(K::PlayerPropertiesChanged).size(), 1u);
    // The event names the player whose properties changed, which is b on both clients, and not the
    // player who is listening.
    EXPECT_EQ(p->Of(K::PlayerPropertiesChanged)[0].player.id, b.client.LocalPlayerId());
    EXPECT_EQ(std::get<std::string>(p->client.FindPlayer(b.client.LocalPlayerId())->properties.at("hero")), "002");
  }
}

TEST_F(RoomClientTest, UnfitPropertiesAndNamesAreRefused) {
  EXPECT_FALSE(a.client.SetNickName("tab\tname"));
  // 0xC3 announces a two-byte character whose second byte is missing. With 0xBC after it, as in
  // the next check, the sequence is whole and accepted.
  EXPECT_FALSE(a.client.SetNickName("\xC3"));  // cut-off UTF-8
  EXPECT_TRUE(a.client.SetNickName("J\xC3\xBCrgen"));
  MeetInRoom();
  EXPECT_FALSE(a.client.SetRoomProperties({{"", 1}}));
  NetProperties many;
  // The <= makes one key more than the limit, and the number in each name keeps the keys distinct.
  for (std::size_t i = 0; i <= kMaxNetProperties; ++i) many["k" + std::to_string(i)] = 1;
  EXPECT_FALSE(a.client.SetRoomProperties(many));
  EXPECT_EQ(a.client.InstantiateObject("", Vec3(0), Vec3(0)), 0);
  EXPECT_FALSE(a.client.CreateRoom("x", TwoPlayers()));  // already in a room
}

// ---------------------------------------------------------------------------------------
// Leaving

TEST_F(RoomClientTest, LeaverHearsLeftAndReturnsToTheLobbyTheOtherHearsPlayerLeft) {
  MeetInRoom();
  const int bId = b.client.LocalPlayerId();
  // Gives b something to leave behind, so that the test can see the object go along with its
  // owner.
  b.client.InstantiateObject("PreSyncClient", Vec3(0), Vec3(0));
  ASSERT_TRUE(b.client.LeaveRoom());
  EXPECT_EQ(b.client.State(), RoomClientState::LeavingRoom);
  // The first leave is still under way, so a second one is refused until the pump finishes it.
  EXPECT_FALSE(b.client.LeaveRoom());
  PumpAll();
  EXPECT_THAT(b.Kinds(), ElementsAre(K::LeftRoom, K::JoinedLobby, K::RoomListUpdated));
  EXPECT_TRUE(b.client.InLobby());
  EXPECT_FALSE(b.client.CurrentRoom().has_value());
  EXPECT_EQ(b.client.LocalPlayerId(), 0);

  // The leaver's objects are destroyed before PlayerLeft is told, so a listener can still find
  // their owner among the players when each one goes.
  EXPECT_THAT(a.Kinds(), ElementsAre(K::ObjectInstantiated, K::ObjectDestroyed, K::PlayerLeft));
  EXPECT_EQ(a.Of(K::PlayerLeft)[0].player.id, bId);
  EXPECT_EQ(a.client.Players().size(), 1u);
  EXPECT_TRUE(a.client.Objects().empty());
}

TEST_F(RoomClientTest, MasterLeavingHandsTheRoomOver) {
  MeetInRoom();
  a.client.LeaveRoom();
  b.client.Pump();
  // The departure comes first, then the new master. By then the event's player already describes b
  // as the local one.
  EXPECT_THAT(b.Kinds(), ElementsAre(K::PlayerLeft, K::MasterSwitched));
  EXPECT_EQ(b.Of(K::MasterSwitched)[0].player.id, b.client.LocalPlayerId());
  EXPECT_TRUE(b.Of(K::MasterSwitched)[0].player.isLocal);
  EXPECT_TRUE(b.client.IsMasterClient());
}

TEST_F(RoomClientTest, LostConnectionDuringARace) {
  MeetInRoom();
  cloud.DropClient(b.client);
  PumpAll();
  // A lost connection gives no LeftRoom or lobby events. Code that cleans up after a room has to
  // handle Disconnected as well.
  ASSERT_THAT(b.Kinds(), ElementsAre(K::Disconnected));
  EXPECT_EQ(b.heard[0].cause, DisconnectCause::Timeout);
  EXPECT_EQ(b.client.State(), RoomClientState::Disconnected);
  EXPECT_FALSE(b.client.CurrentRoom().has_value());
  EXPECT_EQ(b.client.PingMs(), 0);
  // No MasterSwitched here, because a was already the master and stays so.
  EXPECT_THAT(a.Kinds(), ElementsAre(K::PlayerLeft));
  // It can come back.
  EXPECT_TRUE(b.client.Connect(Version("v1.0")));
}

TEST_F(RoomClientTest, OwnDisconnectIsToldAsRequested) {
  MeetInRoom();
  a.client.Disconnect();
  PumpAll();
  ASSERT_THAT(a.Kinds(), ElementsAre(K::Disconnected));
  EXPECT_EQ(a.heard[0].cause, DisconnectCause::ClientRequest);
  // The master went this time, so b hears the handover too. To those who stay, a disconnect looks
  // the same as a normal leave.
  EXPECT_THAT(b.Kinds(), ElementsAre(K::PlayerLeft, K::MasterSwitched));
}

TEST_F(RoomClientTest, ClientThatGoesAwayLeavesTheRoom) {
  MeetInRoom();
  {
    Player c{cloud, "Cy"};
    c.client.Connect(Version("v1.0"));
    c.client.Pump();
    a.client.Pump();
    // The room holds two, so b has to leave before c can join.
    b.client.LeaveRoom();
    c.client.JoinRoom("race");
    c.client.Pump();
    ASSERT_TRUE(c.client.InRoom());
  }
  a.client.Pump();
  EXPECT_EQ(a.client.Players().size(), 1u);
  // One for b's leave and one for c, whose client was destroyed at the end of the scope without
  // calling LeaveRoom or Disconnect.
  EXPECT_EQ(a.Of(K::PlayerLeft).size(), 2u);
}

TEST(FakeRoomCloudLifetime, CloudGoingFirstDisconnectsItsClients) {
  // Held by pointer so that the cloud can be destroyed while the client is still alive.
  auto cloud = std::make_unique<FakeRoomCloud>();
  FakeRoomClient client(*cloud);
  std::vector<RoomEvent> heard;
  Subscription s = client.Subscribe([&](const RoomEvent& e) { heard.push_back(e); });
  client.Connect(Version("v1.0"));
  client.Pump();
  cloud.reset();
  // The closing is still told through the inbox, so a client must be able to pump after its cloud
  // is gone.
  client.Pump();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().kind, K::Disconnected);
  EXPECT_EQ(heard.back().cause, DisconnectCause::ServerClosed);
  EXPECT_FALSE(client.Connect(Version("v1.0")));
}

TEST_F(RoomClientTest, CallsAreRecordedInOrder) {
  // The fixture has already called SetNickName on a, so the record is emptied to begin at Connect.
  a.client.ClearCalls();
  a.client.Connect(Version("v1.0"));
  a.client.CreateRoom("race", TwoPlayers());  // refused: not yet connected
  a.client.Pump();
  a.client.CreateRoom("race", TwoPlayers());
  a.client.Pump();
  a.client.SendRemoteCall(1, "SendStartGame", RpcTarget::All);
  a.client.LeaveRoom();
  // CreateRoom is listed twice because a refused call is recorded as well. Pump leaves no entry,
  // and the 2 is the maximum number of players.
  EXPECT_THAT(a.client.Calls(), ElementsAre("Connect(v1.0)", "CreateRoom(race, 2)", "CreateRoom(race, 2)",
                                            "SendRemoteCall(1, SendStartGame, All)", "LeaveRoom()"));
}

}  // namespace
}  // namespace bw
