// The room rules as players meet them, once through the relay on loopback (the ENet
// client) and once through the in-memory service of tests: meeting, the lobby's list,
// remote calls, objects, streams, properties, leaving and losing the link. Both keep
// their rooms in RoomRules; these tests hold them to the same answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/fakes/FakeRoomClient.h"
#include "engine/services/rooms/EnetRoomClient.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/RoomRelay.h"

namespace bw {
namespace {

using ::testing::ElementsAre;
using K = RoomEventKind;

// A room service and the clients made on it.
class Backend {
 public:
  // Virtual because the fixture owns the backend through a pointer to this base.
  virtual ~Backend() = default;
  virtual std::unique_ptr<RoomClient> MakeClient() = 0;
  virtual ConnectSettings Settings(const std::string& version) const {
    // Leaves host and port as they come; a backend that listens on a real port fills them in on
    // top of this.
    ConnectSettings s;
    s.appVersion = version;
    return s;
  }
  // The service's own turn (the relay reads and answers; the in-memory one has none).
  virtual void Pump() {}
  // Rounds of pumping after which nothing more is on its way.
  virtual int SettleRounds() const = 0;
  // The service ends the client's link; the cause the client hears.
  virtual DisconnectCause Drop(RoomClient& client) = 0;
};

// Its clients share one cloud in memory, which is how they meet; it has to outlive them.
class FakeBackend final : public Backend {
 public:
  std::unique_ptr<RoomClient> MakeClient() override { return std::make_unique<FakeRoomClient>(cloud_); }
  int SettleRounds() const override { return 2; }
  DisconnectCause Drop(RoomClient& client) override {
    // The cast is unchecked, so the client must be one that MakeClient() of this class made.
    cloud_.DropClient(static_cast<FakeRoomClient&>(client));
    return DisconnectCause::Timeout;  // the cloud's own choice when told none
  }

 private:
  FakeRoomCloud cloud_;
};

class RelayBackend final : public Backend {
 public:
  // A constructor cannot report failure through a gtest assertion that stops the test, so the
  // result is kept for SetUp to assert on.
  RelayBackend() : relay_(rooms::RelayOptions{}) { started_ = relay_.Start(); }
  bool Started() const { return started_; }
  std::unique_ptr<RoomClient> MakeClient() override {
    return std::make_unique<EnetRoomClient>("127.0.0.1", relay_.Port());
  }
  ConnectSettings Settings(const std::string& version) const override {
    ConnectSettings s = Backend::Settings(version);
    s.host = "127.0.0.1";
    s.port = relay_.Port();
    return s;
  }
  void Pump() override { relay_.Pump(1); }
  // Messages here cross real sockets and may take several turns of relay and client to arrive, so
  // this waits longer than the in-memory backend does.
  int SettleRounds() const override { return 30; }
  DisconnectCause Drop(RoomClient& client) override {
    // The relay finds the client by nick name, so that name should be unique among the connected
    // ones. EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(relay_.DropClient(client.NickName()));
    return DisconnectCause::ServerClosed;
  }

 private:
  rooms::RoomRelay relay_;
  bool started_ = false;
};

// A client with the events it has heard, in order.
struct Player {
  // The member owned is declared before client, so it is set when the reference is bound to what
  // it points to. The subscription captures this, so a Player must not move.
  Player(std::unique_ptr<RoomClient> made, const std::string& nick) : owned(std::move(made)), client(*owned) {
    client.SetNickName(nick);
    sub = client.Subscribe([this](const RoomEvent& e) { heard.push_back(e); });
  }
  std::vector<K> Kinds() const {
    std::vector<K> out;
    for (const auto& e : heard) out.push_back(e.kind);
    return out;
  }
  // Returns copies, so a result can be kept while heard goes on growing or is cleared.
  std::vector<RoomEvent> Of(K kind) const {
    std::vector<RoomEvent> out;
    for (const auto& e : heard)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  std::size_t Count(K kind) const { return Of(kind).size(); }

  std::unique_ptr<RoomClient> owned;
  RoomClient& client;
  std::vector<RoomEvent> heard;
  // Last member, so it is destroyed first and no event can reach a heard list that is already
  // gone.
  Subscription sub;
};

RoomOptions Rooms(int maxPlayers) {
  RoomOptions o;
  o.maxPlayers = maxPlayers;
  return o;
}

// The parameter becomes part of the test's name, where gtest takes letters, digits and
// underscores; both values used below fit.
std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// Holds one backend, chosen by the test's parameter, and the players made on it. Service and
// clients share the test's thread and move only when pumped, so a test waits with PumpUntil for
// what should come and uses Settle before it says that something did not.
class RoomService : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "relay") {
      // Kept under its own type until Started() has been asked, since Backend has no such method.
      auto relay = std::make_unique<RelayBackend>();
      ASSERT_TRUE(relay->Started());
      backend = std::move(relay);
    } else {
      backend = std::make_unique<FakeBackend>();
    }
  }
  void TearDown() override {
    players.clear();  // before the service they were made on
    backend.reset();
  }

  Player& Add(const std::string& nick) {
    // The list holds pointers, so references returned earlier stay valid as more players are
    // added.
    players.push_back(std::make_unique<Player>(backend->MakeClient(), nick));
    return *players.back();
  }
  void Remove(Player& p) {
    // Finds the player by address and destroys it, client and all, so the caller's reference is
    // dead afterwards.
    std::erase_if(players, [&](const std::unique_ptr<Player>& q) { return q.get() == &p; });
  }
  // The service, then the given players (every player when none is given).
  void PumpOnly(std::initializer_list<Player*> some) {
    // Players left out take no turn, so what was sent to them stays unheard. The stream tests use
    // this to let the writer tick without the reader, and the reader read without the writer
    // ticking.
    backend->Pump();
    for (Player* p : some) p->client.Pump();
  }
  void PumpAll() {
    backend->Pump();
    for (auto& p : players) p->client.Pump();
  }
  bool PumpUntil(const std::function<bool()>& done, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
      // Tried before each pump, so a condition that already holds costs no turn of the service.
      if (done()) return true;
      PumpAll();
    }
    return done();
  }
  // Lets everything on its way arrive, so a test can say what did not.
  void Settle() {
    for (int i = 0; i < backend->SettleRounds(); ++i) PumpAll();
  }
  ConnectSettings Version(const std::string& v) const { return backend->Settings(v); }
  // Connected, in the lobby, and the lobby's first list heard.
  bool ConnectToLobby(Player& p, const std::string& version = "v1.0") {
    if (!p.client.Connect(Version(version))) return false;
    // Waiting for the list as well keeps that first update from arriving later, among the events a
    // test is counting.
    return PumpUntil([&] { return p.client.InLobby() && p.Count(K::RoomListUpdated) > 0; });
  }
  // a makes room `name` for two, b joins it; both have heard everything, and forget it.
  void Meet(Player& a, Player& b, const std::string& name = "race") {
    // These assertions return from Meet() alone, so a test goes on after a failure here. Player a
    // creates the room, which makes it the master and the first in the list of players; many tests
    // rely on that.
    ASSERT_TRUE(ConnectToLobby(a));
    ASSERT_TRUE(ConnectToLobby(b));
    ASSERT_TRUE(a.client.CreateRoom(name, Rooms(2)));
    ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
    ASSERT_TRUE(b.client.JoinRoom(name));
    ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && a.client.Players().size() == 2; }));
    // Late events, such as a changed lobby list, have to arrive before the clearing, or they would
    // appear in what the test itself counts.
    Settle();
    a.heard.clear();
    b.heard.clear();
  }
  // Waits until the service has acted on everything `p` sent so far: `p` calls itself
  // and hears it back (its own messages keep their order).
  void Synced(Player& p) {
    // The target is the master, so p has to be in a room and be its master, or the call would go
    // to someone else and not come back. Comparing with the earlier count lets it be used after
    // other calls.
    const std::size_t before = p.Count(K::RemoteCall);
    ASSERT_TRUE(p.client.SendRemoteCall(1, "Synced", RpcTarget::Master));
    ASSERT_TRUE(PumpUntil([&] { return p.Count(K::RemoteCall) > before; }));
  }

  std::unique_ptr<Backend> backend;
  std::vector<std::unique_ptr<Player>> players;
};

// ---------------------------------------------------------------------------------------
// Meeting and the lobby

TEST_P(RoomService, ConnectingReachesTheLobbyAndWithoutAutoLobbyStaysOutsideUntilAsked) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  ASSERT_TRUE(a.client.Connect(Version("v1.0")));
  // Refused by its return value alone; the list of events below shows that it left no trace.
  EXPECT_FALSE(a.client.Connect(Version("v1.0")));  // already on its way
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::RoomListUpdated) == 1; }));
  EXPECT_THAT(a.Kinds(), ElementsAre(K::Connected, K::JoinedLobby, K::RoomListUpdated));
  EXPECT_TRUE(a.client.InLobby());

  ConnectSettings s = Version("v1.0");
  s.autoJoinLobby = false;
  ASSERT_TRUE(b.client.Connect(s));
  ASSERT_TRUE(PumpUntil([&] { return b.client.IsConnected(); }));
  // Without this wait the check that b is merely connected could pass just because the lobby had
  // not been reached yet.
  Settle();
  EXPECT_EQ(b.client.State(), RoomClientState::Connected);
  EXPECT_TRUE(b.client.JoinLobby());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InLobby(); }));
}

TEST_P(RoomService, PlayersMeetInARoomSeenFromTheLobbyAndTheMasterPassesOnWhenItLeaves) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Player& c = Add("Cid");
  // Cid enters the lobby first and stays there, as the one who watches the room from outside.
  ASSERT_TRUE(ConnectToLobby(c));
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(a.client.CreateRoom("R", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  ASSERT_TRUE(b.client.JoinRoom("R"));
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && a.client.Players().size() == 2; }));
  EXPECT_EQ(a.Count(K::CreatedRoom), 1u);
  EXPECT_EQ(b.Count(K::CreatedRoom), 0u);
  EXPECT_TRUE(a.client.IsMasterClient());
  EXPECT_FALSE(b.client.IsMasterClient());
  ASSERT_EQ(b.client.Players().size(), 2u);
  EXPECT_EQ(b.client.Players()[0].nickName, "Ann");
  EXPECT_EQ(b.client.Players()[1].nickName, "Bob");
  EXPECT_TRUE(b.client.Players()[1].isLocal);

  // The lobby's list follows the room: full, then closed, then gone from the list when hidden.
  ASSERT_TRUE(PumpUntil([&] { return c.client.RoomList().size() == 1 && c.client.RoomList()[0].playerCount == 2; }));
  EXPECT_EQ(c.client.RoomList()[0].maxPlayers, 2);
  // JoinRoom returning true says just that the request went out. The refusal comes later as an
  // event, so the line checks through 300 rounds that Cid does not get in.
  EXPECT_FALSE(c.client.JoinRoom("R") && PumpUntil([&] { return c.client.InRoom(); }, 300));
  ASSERT_TRUE(PumpUntil([&] { return c.Count(K::JoinRoomFailed) == 1; }));
  EXPECT_EQ(c.Of(K::JoinRoomFailed)[0].reason, JoinFailReason::RoomFull);
  // A closed room stays in the list, marked as not open; hiding it, two lines below, is what takes
  // it out.
  ASSERT_TRUE(a.client.SetRoomOpen(false));
  ASSERT_TRUE(PumpUntil([&] { return !c.client.RoomList().empty() && !c.client.RoomList()[0].isOpen; }));
  ASSERT_TRUE(a.client.SetRoomVisible(false));
  ASSERT_TRUE(PumpUntil([&] { return c.client.RoomList().empty(); }));

  ASSERT_TRUE(a.client.LeaveRoom());
  // Waits for both sides, because Bob may hear of the new master before Ann is back in the lobby,
  // or after.
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::MasterSwitched) == 1 && a.client.InLobby(); }));
  EXPECT_TRUE(b.client.IsMasterClient());
  EXPECT_EQ(b.client.Players().size(), 1u);
  EXPECT_EQ(a.Count(K::LeftRoom), 1u);
}

TEST_P(RoomService, TwoPlayersMeetThroughRandomMatchmaking) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  // Nobody waits yet: the first random join fails and that player makes a room.
  ASSERT_TRUE(a.client.JoinRandomRoom());
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::JoinRandomFailed) == 1; }));
  EXPECT_EQ(a.Of(K::JoinRandomFailed)[0].reason, JoinFailReason::NoMatchingRoom);
  EXPECT_TRUE(a.client.InLobby());

  // An empty name asks the service to choose one; the prefix checked below shows that it did.
  ASSERT_TRUE(a.client.CreateRoom("", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  EXPECT_TRUE(a.client.IsMasterClient());
  const std::string roomName = a.client.CurrentRoom()->name;
  EXPECT_EQ(roomName.rfind(roomwire::kAutoRoomPrefix, 0), 0u);  // the service named it

  ASSERT_TRUE(b.client.JoinRandomRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && a.Count(K::PlayerEntered) == 1; }));
  EXPECT_FALSE(b.client.IsMasterClient());
  EXPECT_EQ(b.client.CurrentRoom()->name, roomName);
  EXPECT_EQ(b.client.CurrentRoom()->playerCount, 2);
  EXPECT_EQ(a.Of(K::PlayerEntered)[0].player.nickName, "Bo");

  // Both players must see the same list in the same order, with the creator first as the master;
  // isLocal is the one thing that differs between the two views.
  for (Player* p : {&a, &b}) {
    const auto seen = p->client.Players();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].nickName, "Ana");
    EXPECT_TRUE(seen[0].isMaster);
    EXPECT_EQ(seen[1].nickName, "Bo");
    EXPECT_FALSE(seen[1].isMaster);
    EXPECT_EQ(seen[0].isLocal, p == &a);
    EXPECT_EQ(p->client.MasterPlayerId(), seen[0].id);
  }
}

TEST_P(RoomService, CreatorHearsCreatedThenJoined) {
  Player& a = Add("Ana");
  ASSERT_TRUE(ConnectToLobby(a));
  // Drops the events of connecting, so the list compared below holds those of the creation alone.
  a.heard.clear();
  ASSERT_TRUE(a.client.CreateRoom("race", Rooms(2)));
  // Creating passes through the same state as joining, and the state changes inside the call,
  // before any pump.
  EXPECT_EQ(a.client.State(), RoomClientState::JoiningRoom);
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  Settle();
  EXPECT_THAT(a.Kinds(), ElementsAre(K::CreatedRoom, K::JoinedRoom));
  EXPECT_EQ(a.heard[0].room.name, "race");
}

TEST_P(RoomService, JoinsFailForAMissingAFullOrAClosedRoomAndRandomJoinsPassThemBy) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Player& c = Add("Cy");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(ConnectToLobby(c));
  ASSERT_TRUE(a.client.CreateRoom("full", Rooms(2)));
  ASSERT_TRUE(c.client.CreateRoom("closed", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom() && c.client.InRoom(); }));
  ASSERT_TRUE(b.client.JoinRoom("full"));
  ASSERT_TRUE(c.client.SetRoomOpen(false));
  // Waits until Cy itself sees the room closed: SetRoomOpen is a request, and the cases below need
  // it carried out. Bo's entry fills the other room at 2 of 2.
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && !c.client.CurrentRoom()->isOpen; }));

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
    // A new player for each case, so the counts of failures start from 0. It is removed at the end
    // of the round, which leaves the name free for the next one.
    Player& d = Add("Di");
    ASSERT_TRUE(ConnectToLobby(d)) << k.name;
    ASSERT_TRUE(d.client.JoinRoom(k.room)) << k.name;
    ASSERT_TRUE(PumpUntil([&] { return d.Count(K::JoinRoomFailed) == 1; })) << k.name;
    EXPECT_EQ(d.Of(K::JoinRoomFailed)[0].reason, k.reason) << k.name;
    EXPECT_TRUE(d.client.InLobby()) << k.name;
    // Neither the full nor the closed room is picked at random either.
    ASSERT_TRUE(d.client.JoinRandomRoom());
    ASSERT_TRUE(PumpUntil([&] { return d.Count(K::JoinRandomFailed) == 1; })) << k.name;
    Remove(d);
  }
}

TEST_P(RoomService, RandomJoinFindsOnlyOpenRoomsOfTheSameVersionAndATakenNameIsRefused) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Player& old = Add("Old");
  ASSERT_TRUE(ConnectToLobby(a));
  // Another version makes another world: this player's rooms must stay unknown to those on v1.0.
  ASSERT_TRUE(ConnectToLobby(old, "v0.9"));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(old.client.CreateRoom("", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return old.client.InRoom(); }));
  EXPECT_EQ(old.client.CurrentRoom()->name.rfind(roomwire::kAutoRoomPrefix, 0), 0u);
  // The other version's room is neither listed nor joined by name.
  Settle();
  // The list is empty after settling, so it is not merely late.
  EXPECT_TRUE(b.client.RoomList().empty());
  ASSERT_TRUE(b.client.JoinRoom(old.client.CurrentRoom()->name));
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::JoinRoomFailed) == 1; }));
  EXPECT_EQ(b.Of(K::JoinRoomFailed)[0].reason, JoinFailReason::NoSuchRoom);

  // The room of the older version is open and has a free place, so the version alone must make
  // this random join fail.
  ASSERT_TRUE(a.client.JoinRandomRoom());
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::JoinRandomFailed) == 1; }));
  EXPECT_TRUE(a.client.InLobby());
  ASSERT_TRUE(a.client.CreateRoom("", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  ASSERT_TRUE(b.client.JoinRandomRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  // Two rooms are open now, one for each version; Bob must have been put into Ann's.
  EXPECT_EQ(b.client.CurrentRoom()->name, a.client.CurrentRoom()->name);
  EXPECT_NE(b.client.CurrentRoom()->name, old.client.CurrentRoom()->name);
  // A second room of a taken name is refused, and the asker stays in the lobby.
  Player& c = Add("Cid");
  ASSERT_TRUE(ConnectToLobby(c));
  // The name is one the service chose for Ann's room, so such a name counts as taken like any
  // other.
  ASSERT_TRUE(c.client.CreateRoom(a.client.CurrentRoom()->name, Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return c.Count(K::CreateRoomFailed) == 1; }));
  EXPECT_EQ(c.Of(K::CreateRoomFailed)[0].reason, JoinFailReason::NameTaken);
  EXPECT_TRUE(c.client.InLobby());
}

TEST_P(RoomService, LobbyListFollowsTheRooms) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Player& c = Add("Cy");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(ConnectToLobby(c));
  RoomOptions hidden = Rooms(2);
  hidden.isVisible = false;
  RoomOptions shown = Rooms(2);
  shown.properties["mode"] = std::string("race");
  // Bo's first list came while connecting; from here the count of updates starts at 0.
  b.heard.clear();
  ASSERT_TRUE(a.client.CreateRoom("shown", shown));
  ASSERT_TRUE(PumpUntil([&] { return b.client.RoomList().size() == 1; }));
  Settle();
  EXPECT_EQ(b.client.RoomList()[0].name, "shown");
  EXPECT_EQ(b.client.RoomList()[0].playerCount, 1);
  EXPECT_EQ(b.client.RoomList()[0].maxPlayers, 2);
  EXPECT_EQ(std::get<std::string>(b.client.RoomList()[0].properties.at("mode")), "race");
  // Counted after settling: making one room gives the watcher a single update.
  EXPECT_EQ(b.Count(K::RoomListUpdated), 1u);

  ASSERT_TRUE(c.client.CreateRoom("hidden", hidden));
  // The hidden room still brings Bo a second update, but the list in it holds the one visible room
  // as before. Waiting for the event proves the size below is not just an old list.
  ASSERT_TRUE(PumpUntil([&] { return c.client.InRoom() && b.Count(K::RoomListUpdated) == 2; }));
  EXPECT_EQ(b.client.RoomList().size(), 1u);

  // Ana is the last player in it, so her leaving ends the room.
  ASSERT_TRUE(a.client.LeaveRoom());  // the room empties and goes
  ASSERT_TRUE(PumpUntil([&] { return b.client.RoomList().empty(); }));
}

TEST_P(RoomService, RandomJoinHonoursExpectedProperties) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  RoomOptions classic = Rooms(2);
  classic.properties["map"] = 1;
  ASSERT_TRUE(a.client.CreateRoom("classic", classic));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  // The room has map 1, so asking for 2 has to fail although a place is free. The same player then
  // asks for 1, so the property makes the difference.
  ASSERT_TRUE(b.client.JoinRandomRoom({{"map", 2}}));
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::JoinRandomFailed) == 1; }));
  ASSERT_TRUE(b.client.JoinRandomRoom({{"map", 1}}));
  EXPECT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
}

// ---------------------------------------------------------------------------------------
// Remote calls

TEST_P(RoomService, RemoteCallsReachTheirTargetsStampedWithTheSender) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  const int aId = a.client.LocalPlayerId();
  const int bId = b.client.LocalPlayerId();
  // Ana created the room and is the master, so the cases cover each target from the master and
  // from the joiner. All includes the sender, Others leaves it out, and Master goes to Ana whoever
  // sends.
  struct Case {
    const char* name;
    Player* sender;
    RpcTarget target;
    bool aHears, bHears;
  };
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
    // A sender's own call comes back through a pump like the others; delivered inside
    // SendRemoteCall, it would run handlers in the middle of the caller's code.
    EXPECT_TRUE(c.sender->Of(K::RemoteCall).empty()) << c.name << ": not inside the call";
    ASSERT_TRUE(PumpUntil([&] {
      return a.Count(K::RemoteCall) == (c.aHears ? 1u : 0u) && b.Count(K::RemoteCall) == (c.bHears ? 1u : 0u);
    })) << c.name;
    // The counts were right a moment ago; this gives a second or misdirected copy time to show
    // before they are checked again.
    Settle();
    const int senderId = c.sender == &a ? aId : bId;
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

TEST_P(RoomService, CallsFromOneSenderKeepTheirOrderAndArgumentsArriveIntact) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Meet(a, b);
  const int annId = a.client.LocalPlayerId();
  const int bobId = b.client.LocalPlayerId();
  // One value of each kind: int, float, bool, string and bytes. The bytes contain a zero in the
  // middle, which code that treats them as text would cut short.
  const NetValues avatar = {7, 2.5f, true, std::string("Ana;Bo"), NetBytes{0xFF, 0xD8, 0x00, 0xD9}};
  ASSERT_TRUE(b.client.SendRemoteCall(1, "AskJoinRoom", RpcTarget::Master, {std::string("Bo")}));
  ASSERT_TRUE(b.client.SendRemoteCall(1, "SendSyncAvatar", RpcTarget::Others, avatar));
  ASSERT_TRUE(b.client.SendRemoteCall(1, "SendNullAvatar", RpcTarget::Others));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(b.client.SendRemoteCall(1, "Step", RpcTarget::Others, {i}));
  ASSERT_TRUE(a.client.SendRemoteCall(1, "ToAll", RpcTarget::All, {true, 2.5f, NetBytes{1, 2, 3}}));
  // Ann hears 3 + 40 calls of Bob's and her own call to all, 44 together. Bob hears just hers,
  // because his own go to Others or to the master.
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::RemoteCall) == 44 && b.Count(K::RemoteCall) == 1; }));
  // Order holds per sender; Ann's own call may fall anywhere among Bob's.
  std::vector<RoomEvent> fromBob, fromAnn;
  for (const auto& e : a.Of(K::RemoteCall)) (e.senderId == bobId ? fromBob : fromAnn).push_back(e);
  ASSERT_EQ(fromBob.size(), 43u);
  EXPECT_EQ(fromBob[0].method, "AskJoinRoom");
  EXPECT_EQ(fromBob[1].method, "SendSyncAvatar");
  EXPECT_EQ(fromBob[1].args, avatar);
  EXPECT_EQ(fromBob[2].method, "SendNullAvatar");
  EXPECT_TRUE(fromBob[2].args.empty());
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(fromBob[3 + i].method, "Step");
    EXPECT_EQ(std::get<int>(fromBob[3 + i].args.at(0)), i) << "calls from one sender keep their order";
  }
  ASSERT_EQ(fromAnn.size(), 1u) << "the sender hears its own call to all";
  EXPECT_EQ(fromAnn[0].method, "ToAll");
  EXPECT_EQ(fromAnn[0].senderId, annId);
  EXPECT_EQ(b.Of(K::RemoteCall)[0].method, "ToAll");
  EXPECT_EQ(b.Of(K::RemoteCall)[0].args, (NetValues{true, 2.5f, NetBytes{1, 2, 3}}));
}

TEST_P(RoomService, UnfitRemoteCallsAreRefused) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  EXPECT_FALSE(a.client.SendRemoteCall(1, "SendStartGame", RpcTarget::All));  // not in a room
  Meet(a, b);
  // The calls from here down to the one byte too many break one rule each: an empty name, a space,
  // a leading digit, view id 0, a name too long, one argument too many. They are refused by the
  // return value, before anything is sent.
  EXPECT_FALSE(a.client.SendRemoteCall(1, "", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "Send Start", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "9Lives", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(0, "SendStartGame", RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, std::string(kMaxNetNameBytes + 1, 'a'), RpcTarget::All));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "Many", RpcTarget::All, NetValues(kMaxNetArgs + 1, 0)));
  EXPECT_FALSE(a.client.SendRemoteCall(1, "Big", RpcTarget::All, {NetBytes(kMaxNetMessageBytes + 1)}));
  // Exactly at the limit the call has to pass, so the limit itself is allowed.
  EXPECT_TRUE(a.client.SendRemoteCall(1, "Big", RpcTarget::All, {NetBytes(kMaxNetMessageBytes)}));
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::RemoteCall) == 1; }));
  Settle();
  // Of all the calls above, the accepted one alone has reached Bo.
  EXPECT_EQ(b.Count(K::RemoteCall), 1u);
}

// ---------------------------------------------------------------------------------------
// Objects and streams

TEST_P(RoomService, AnObjectReachesTheOtherBeforeLaterCallsWithNoEventForItsCreator) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  ASSERT_GT(id, 1000);
  EXPECT_EQ(a.client.Objects().size(), 1u);  // the owner has it at once
  ASSERT_TRUE(a.client.SendRemoteCall(1, "SendSyncServer", RpcTarget::Others));
  bool objectSeenFirst = false;
  // A second subscription looks at Bo's objects while the call is being handled. Checking after
  // the pump would not show the order, as both messages would have arrived by then.
  auto watch = b.client.Subscribe([&](const RoomEvent& e) {
    if (e.kind == K::RemoteCall) {
      const auto objects = b.client.Objects();
      objectSeenFirst = objects.size() == 1 && objects[0].prefabName == "PreSyncServer" && objects[0].id == id;
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::RemoteCall) == 1; }));
  Settle();
  EXPECT_TRUE(objectSeenFirst);
  EXPECT_THAT(b.Kinds(), ElementsAre(K::ObjectInstantiated, K::RemoteCall));
  const NetObject copy = b.heard[0].object;
  EXPECT_EQ(copy.id, id);
  EXPECT_EQ(copy.ownerId, a.client.LocalPlayerId());
  EXPECT_EQ(copy.prefabName, "PreSyncServer");
  EXPECT_EQ(b.client.Objects().size(), 1u);
  // InstantiateObject has already returned the id to Ana, so an event would tell her of the same
  // object twice.
  EXPECT_TRUE(a.Of(K::ObjectInstantiated).empty());  // no event for its creator
}

TEST_P(RoomService, OnlyTheOwnerDestroysAnObject) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  ASSERT_TRUE(PumpUntil([&] { return b.client.Objects().size() == 1; }));
  // Refused on Bo's side by the return value. Ana's own copy goes at once, while Bo's goes with
  // the event.
  EXPECT_FALSE(b.client.DestroyObject(id));
  EXPECT_TRUE(a.client.DestroyObject(id));
  EXPECT_TRUE(a.client.Objects().empty());
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::ObjectDestroyed) == 1; }));
  EXPECT_TRUE(b.client.Objects().empty());
}

TEST_P(RoomService, LateJoinerGetsTheObjectsAlreadyMade) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  ASSERT_TRUE(ConnectToLobby(a));
  ASSERT_TRUE(ConnectToLobby(b));
  ASSERT_TRUE(a.client.CreateRoom("race", Rooms(2)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  const int id = a.client.InstantiateObject("Flag", Vec3(1, 2, 3), Vec3(0, 90, 0), 0, {std::string("red")});
  // Makes sure the service has the object before Bo asks to join. Otherwise it might reach Bo as a
  // new object, and the test would not show that older ones are handed over.
  Synced(a);
  ASSERT_TRUE(b.client.JoinRoom("race"));
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::ObjectInstantiated) == 1; }));
  // Objects made before the join come as the same event as new ones, with position, rotation and
  // data as they were given.
  const NetObject o = b.Of(K::ObjectInstantiated)[0].object;
  EXPECT_EQ(o.id, id);
  EXPECT_EQ(o.position, Vec3(1, 2, 3));
  EXPECT_EQ(o.rotation, Vec3(0, 90, 0));
  EXPECT_EQ(o.data, (NetValues{std::string("red")}));
}

TEST_P(RoomService, StreamValuesReachTheCopyInOrderOneTickAtATime) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  ASSERT_TRUE(PumpUntil([&] { return b.client.Objects().size() == 1; }));

  // What the owner writes at its first three ticks: one value, nothing, two values. Later ticks
  // find no entry and write nothing.
  std::vector<NetValues> pending = {{NetBytes{1}}, {}, {NetBytes{2}, NetBytes{3}}};
  std::size_t tick = 0;
  a.client.SetStreamHandler(id, [&](NetStream& s) {
    // The writing handler runs once in each pump of the owner, so the variable tick counts Ana's
    // pumps.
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
    // One entry for each call of the handler, so values from two ticks merged into one would be
    // seen as a wrong count.
    reads.push_back(got);
  });

  for (int i = 0; i < 3; ++i) PumpOnly({&a});  // three send ticks, the middle one empty
  EXPECT_TRUE(reads.empty());  // not before b is pumped
  ASSERT_TRUE(PumpUntil([&] { return reads.size() == 2; }));
  Settle();
  // Three ticks give two reads, since the empty one in the middle makes no call on the other side.
  ASSERT_EQ(reads.size(), 2u);  // an empty tick sends nothing
  EXPECT_EQ(reads[0], (std::vector<NetValue>{NetBytes{1}}));
  EXPECT_EQ(reads[1], (std::vector<NetValue>{NetBytes{2}, NetBytes{3}}));
}

TEST_P(RoomService, StreamWithoutAReaderIsDropped) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  const int id = a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0));
  bool armed = true;  // the owner writes one value at its next tick only
  a.client.SetStreamHandler(id, [&](NetStream& s) {
    // The exchange returns the old value and leaves false, so one arming gives one written value
    // however often Ana is pumped.
    if (std::exchange(armed, false)) s.Write(1);
  });
  PumpOnly({&a});
  // A call after the tick arrives after its value: by then the copy has dropped it.
  ASSERT_TRUE(a.client.SendRemoteCall(1, "AfterTick", RpcTarget::Others));
  // Another turn for Ana, to send the call; the handler is no longer armed, so no second value
  // goes with it.
  PumpOnly({&a});
  // Bo alone is pumped, so nothing new is written while he catches up.
  for (int i = 0; i < 3000 && b.Count(K::RemoteCall) == 0; ++i) PumpOnly({&b});
  ASSERT_EQ(b.Count(K::RemoteCall), 1u);
  int reads = 0;
  // Set after the value has passed. Had the copy kept it, it would be read in the rounds below and
  // the count would not stay 0.
  b.client.SetStreamHandler(id, [&](NetStream&) { ++reads; });
  for (int i = 0; i < backend->SettleRounds(); ++i) PumpOnly({&b});
  EXPECT_EQ(reads, 0);
  // Shows that the handler does work: a value written now is read once, so the 0 above came from
  // dropping and not from a broken stream.
  armed = true;
  PumpOnly({&a});
  for (int i = 0; i < 3000 && reads == 0; ++i) PumpOnly({&b});
  Settle();
  EXPECT_EQ(reads, 1);
}

// ---------------------------------------------------------------------------------------
// Properties and names

TEST_P(RoomService, PropertyChangesReachEveryoneTheSetterIncluded) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  ASSERT_TRUE(b.client.SetLocalPlayerProperties({{"hero", std::string("002")}}));
  ASSERT_TRUE(a.client.SetRoomProperties({{"seed", 1234}}));
  // Setting is a request: even the setter's own view changes when the event comes back, so both
  // players see the change by the same road.
  EXPECT_FALSE(a.client.CurrentRoom()->properties.contains("seed"));  // not before the event
  ASSERT_TRUE(PumpUntil([&] {
    return a.Count(K::RoomPropertiesChanged) == 1 && b.Count(K::RoomPropertiesChanged) == 1 &&
           a.Count(K::PlayerPropertiesChanged) == 1 && b.Count(K::PlayerPropertiesChanged) == 1;
  }));
  Settle();
  for (Player* p : {&a, &b}) {
    ASSERT_EQ(p->Count(K::RoomPropertiesChanged), 1u);
    // The event carries the changed properties, and the room's own set, checked next, has them
    // too.
    EXPECT_EQ(p->Of(K::RoomPropertiesChanged)[0].properties, (NetProperties{{"seed", 1234}}));
    EXPECT_EQ(std::get<int>(p->client.CurrentRoom()->properties.at("seed")), 1234);
    ASSERT_EQ(p->Count(K::PlayerPropertiesChanged), 1u);
    EXPECT_EQ(p->Of(K::PlayerPropertiesChanged)[0].player.id, b.client.LocalPlayerId());
    EXPECT_EQ(std::get<std::string>(p->client.FindPlayer(b.client.LocalPlayerId())->properties.at("hero")), "002");
  }
}

TEST_P(RoomService, ANewNickNameReachesTheRoom) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  ASSERT_TRUE(b.client.SetNickName("Bea"));
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::PlayerPropertiesChanged) == 1; }));
  EXPECT_EQ(a.Of(K::PlayerPropertiesChanged)[0].player.nickName, "Bea");
  // A new name is told by the same event as changed properties, so a listener tells it from a real
  // change by the empty list.
  EXPECT_TRUE(a.Of(K::PlayerPropertiesChanged)[0].properties.empty());
  EXPECT_EQ(a.client.Players()[1].nickName, "Bea");
}

TEST_P(RoomService, UnfitPropertiesAndNamesAreRefused) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  EXPECT_FALSE(a.client.SetNickName("tab\tname"));
  EXPECT_FALSE(a.client.SetNickName("\xC3"));  // cut-off UTF-8
  // The bytes 0xC3 0xBC are one complete UTF-8 letter, while 0xC3 alone above is just its first
  // half. This name is set before Meet() connects, and Bo sees it below.
  EXPECT_TRUE(a.client.SetNickName("J\xC3\xBCrgen"));
  Meet(a, b);
  EXPECT_EQ(b.client.Players()[0].nickName, "J\xC3\xBCrgen");
  EXPECT_FALSE(a.client.SetRoomProperties({{"", 1}}));
  NetProperties many;
  // The loop includes its limit, so it makes one property more than is allowed.
  for (std::size_t i = 0; i <= kMaxNetProperties; ++i) many["k" + std::to_string(i)] = 1;
  EXPECT_FALSE(a.client.SetRoomProperties(many));
  // An object id of 0 is the answer for a refusal; a real id is greater.
  EXPECT_EQ(a.client.InstantiateObject("", Vec3(0), Vec3(0)), 0);
  EXPECT_FALSE(a.client.CreateRoom("x", Rooms(2)));  // already in a room
}

// ---------------------------------------------------------------------------------------
// Leaving

TEST_P(RoomService, LeaverHearsLeftAndReturnsToTheLobbyTheOtherHearsPlayerLeft) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  const int bId = b.client.LocalPlayerId();
  b.client.InstantiateObject("PreSyncClient", Vec3(0), Vec3(0));
  ASSERT_TRUE(b.client.LeaveRoom());
  // The state changes inside the call, which is why a second LeaveRoom is refused while the first
  // is under way.
  EXPECT_EQ(b.client.State(), RoomClientState::LeavingRoom);
  EXPECT_FALSE(b.client.LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InLobby() && b.Count(K::RoomListUpdated) == 1 && a.Count(K::PlayerLeft) == 1; }));
  Settle();
  EXPECT_THAT(b.Kinds(), ElementsAre(K::LeftRoom, K::JoinedLobby, K::RoomListUpdated));
  EXPECT_FALSE(b.client.CurrentRoom().has_value());
  // A player id belongs to a stay in a room; outside one it is 0. That is why bId was saved before
  // leaving.
  EXPECT_EQ(b.client.LocalPlayerId(), 0);

  // The leaver's objects are destroyed before the leave is told, so a listener that hears
  // PlayerLeft no longer finds them.
  EXPECT_THAT(a.Kinds(), ElementsAre(K::ObjectInstantiated, K::ObjectDestroyed, K::PlayerLeft));
  EXPECT_EQ(a.Of(K::PlayerLeft)[0].player.id, bId);
  EXPECT_EQ(a.client.Players().size(), 1u);
  EXPECT_TRUE(a.client.Objects().empty());
}

TEST_P(RoomService, MasterLeavingHandsTheRoomOver) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  ASSERT_TRUE(a.client.LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::MasterSwitched) == 1; }));
  Settle();
  // The order matters to a listener: the old master is gone from the room before the new one is
  // named.
  EXPECT_THAT(b.Kinds(), ElementsAre(K::PlayerLeft, K::MasterSwitched));
  EXPECT_EQ(b.Of(K::MasterSwitched)[0].player.id, b.client.LocalPlayerId());
  EXPECT_TRUE(b.Of(K::MasterSwitched)[0].player.isLocal);
  EXPECT_TRUE(b.client.IsMasterClient());
}

TEST_P(RoomService, AnOwnerThatGoesTakesItsObjectsAlong) {
  Player& a = Add("Ann");
  Player& b = Add("Bob");
  Meet(a, b);
  ASSERT_GT(a.client.InstantiateObject("PreSyncServer", Vec3(0), Vec3(0)), 0);
  ASSERT_TRUE(PumpUntil([&] { return b.client.Objects().size() == 1; }));
  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::PlayerLeft) == 1; }));
  // Not settled first: the objects must already be gone when PlayerLeft is heard, as their
  // destruction comes before it.
  EXPECT_EQ(b.Count(K::ObjectDestroyed), 1u);
  EXPECT_TRUE(b.client.Objects().empty());
  EXPECT_TRUE(b.client.IsMasterClient());
}

TEST_P(RoomService, ALinkTheServiceEndsIsALostConnectionToItsOwnerAndALeaveToTheOthers) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  // The two backends end a link with different causes, so the one to expect is taken from the
  // backend.
  const DisconnectCause cause = backend->Drop(b.client);
  ASSERT_TRUE(PumpUntil([&] { return b.Count(K::Disconnected) == 1 && a.Count(K::PlayerLeft) == 1; }));
  Settle();
  // The player who lost the link hears this one event, without a LeftRoom before it, and yet is
  // out of the room.
  ASSERT_THAT(b.Kinds(), ElementsAre(K::Disconnected));
  EXPECT_EQ(b.heard[0].cause, cause);
  EXPECT_EQ(b.client.State(), RoomClientState::Disconnected);
  EXPECT_FALSE(b.client.CurrentRoom().has_value());
  EXPECT_EQ(b.client.PingMs(), 0);
  EXPECT_THAT(a.Kinds(), ElementsAre(K::PlayerLeft));
  EXPECT_EQ(a.client.Players().size(), 1u);
  // It can come back.
  EXPECT_TRUE(b.client.Connect(Version("v1.0")));
}

TEST_P(RoomService, OwnDisconnectIsToldAsRequested) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::Disconnected) == 1 && b.Count(K::MasterSwitched) == 1; }));
  Settle();
  ASSERT_THAT(a.Kinds(), ElementsAre(K::Disconnected));
  // The cause sets a disconnect of one's own apart from a link that the service ended or that was
  // lost.
  EXPECT_EQ(a.heard[0].cause, DisconnectCause::ClientRequest);
  EXPECT_THAT(b.Kinds(), ElementsAre(K::PlayerLeft, K::MasterSwitched));
}

TEST_P(RoomService, ClientThatGoesAwayLeavesTheRoom) {
  Player& a = Add("Ana");
  Player& b = Add("Bo");
  Meet(a, b);
  Player& c = Add("Cy");
  ASSERT_TRUE(ConnectToLobby(c));
  // The room holds two, so Bo has to leave, and Ana has to see it, before Cy can join.
  ASSERT_TRUE(b.client.LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return a.client.Players().size() == 1; }));
  ASSERT_TRUE(c.client.JoinRoom("race"));
  ASSERT_TRUE(PumpUntil([&] { return c.client.InRoom() && a.client.Players().size() == 2; }));
  // Destroys the client without LeaveRoom or Disconnect; the service must still find out that it
  // is gone.
  Remove(c);
  // Two leaves in all: Bo's, which was asked for, and Cy's.
  ASSERT_TRUE(PumpUntil([&] { return a.Count(K::PlayerLeft) == 2; }));
  EXPECT_EQ(a.client.Players().size(), 1u);
}

// Runs each test above twice, once with the parameter relay and once with fake, which SetUp turns
// into the backend. A new backend needs a value here and a branch there.
INSTANTIATE_TEST_SUITE_P(Backends, RoomService, ::testing::Values("relay", "fake"), BackendName);

}  // namespace
}  // namespace bw
