// The scripted room service itself: fake clients on one fake cloud, what waits for a
// pump, an unreachable or vanished cloud, the record of calls, and a stream tick's caps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/fakes/FakeRoomClient.h"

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
  void ConnectBoth() {
    ASSERT_TRUE(a.client.Connect(Version("v1.0")));
    ASSERT_TRUE(b.client.Connect(Version("v1.0")));
    PumpAll();
    ASSERT_TRUE(a.client.InLobby());
    ASSERT_TRUE(b.client.InLobby());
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

// What a client hears waits for its own pump: the other's joining is in the master's
// inbox until then. (The room rules themselves, here and over the relay, are in
// tests/server/rooms/RoomServiceTest.cpp.)
TEST_F(RoomClientTest, AClientHearsOfTheOtherOnlyWhenPumped) {
  ConnectBoth();
  ASSERT_TRUE(a.client.CreateRoom("", TwoPlayers()));
  a.client.Pump();
  EXPECT_TRUE(a.client.InRoom());
  EXPECT_FALSE(a.client.CurrentRoom()->name.empty());  // the service named it

  ASSERT_TRUE(b.client.JoinRandomRoom());
  b.client.Pump();
  EXPECT_TRUE(b.client.InRoom());

  // a has not been pumped: it has not heard of b yet.
  EXPECT_EQ(a.client.Players().size(), 1u);
  EXPECT_GT(a.client.InboxSize(), 0u);
  a.client.Pump();
  ASSERT_EQ(a.Of(K::PlayerEntered).size(), 1u);
  EXPECT_EQ(a.Of(K::PlayerEntered)[0].player.nickName, "Bo");
  EXPECT_EQ(a.client.Players().size(), 2u);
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
