#pragma once
// An in-memory room service for tests. Any number of FakeRoomClients share one
// FakeRoomCloud: the cloud acts on a request at once, and what it has to tell a client
// waits in that client's inbox until the client is pumped. So two players can meet,
// trade remote calls and leave, each seeing only what its own pumps delivered.
//
// The cloud must be created before its clients. A client destroyed while connected is
// a lost connection to the others; a cloud destroyed first disconnects its clients.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/RoomClient.h"
#include "engine/services/RoomObjects.h"

namespace bw {

class FakeRoomClient;

class FakeRoomCloud {
 public:
  FakeRoomCloud() = default;
  ~FakeRoomCloud();
  FakeRoomCloud(const FakeRoomCloud&) = delete;
  FakeRoomCloud& operator=(const FakeRoomCloud&) = delete;

  // While unreachable, connects end with Disconnected (ServerUnreachable).
  void SetReachable(bool reachable) { reachable_ = reachable; }
  // The link of `client` breaks: it hears Disconnected with `cause`, its room the leave.
  void DropClient(FakeRoomClient& client, DisconnectCause cause = DisconnectCause::Timeout);
  // Every room the cloud holds, all versions, in creation order (for tests).
  std::vector<RoomInfo> Rooms() const;
  std::size_t ConnectionCount() const { return connections_.size(); }

 private:
  friend class FakeRoomClient;
  struct Member {
    FakeRoomClient* client = nullptr;
    int id = 0;
    std::string nickName;
    NetProperties properties;
    int objectsMade = 0;
  };
  struct Room {
    std::string version;
    RoomInfo info;  // playerCount kept in step with members
    std::vector<Member> members;
    int nextPlayerId = 1;
    int masterId = 0;
    std::vector<NetObject> objects;  // in creation order
  };
  struct Connection {
    std::string version;
    bool autoJoinLobby = true;
    bool inLobby = false;
    std::string nickName;
    Room* room = nullptr;
  };

  // Requests of a client, acted on at once.
  void Connect(FakeRoomClient& c, const ConnectSettings& settings);
  void Disconnect(FakeRoomClient& c, DisconnectCause cause, bool tellClient);
  void JoinLobby(FakeRoomClient& c);
  void CreateRoom(FakeRoomClient& c, std::string_view name, const RoomOptions& options);
  void JoinRoom(FakeRoomClient& c, std::string_view name);
  void JoinRandomRoom(FakeRoomClient& c, const NetProperties& expected);
  void LeaveRoom(FakeRoomClient& c);
  void SetNickName(FakeRoomClient& c, std::string_view nickName);
  void SetRoomProperties(FakeRoomClient& c, const NetProperties& properties);
  void SetPlayerProperties(FakeRoomClient& c, const NetProperties& properties);
  void SetRoomFlags(FakeRoomClient& c, std::optional<bool> open, std::optional<bool> visible);
  void SendRemoteCall(FakeRoomClient& c, int viewId, std::string_view method, RpcTarget target,
                      const NetValues& args);
  int Instantiate(FakeRoomClient& c, NetObject object);
  bool Destroy(FakeRoomClient& c, int objectId);
  void Stream(FakeRoomClient& c, int objectId, NetValues values);

  Connection* Find(FakeRoomClient& c);
  Room* FindRoom(const std::string& version, std::string_view name);
  Member* FindMember(Room& room, FakeRoomClient& c);
  void Enter(FakeRoomClient& c, Connection& conn, Room& room, bool created);
  // Takes the member out; the others hear of its objects and of it; the room goes when empty.
  void RemoveFromRoom(FakeRoomClient& c, Connection& conn);
  void TellLobby(const std::string& version);
  // An object event to every member of the room but `except`.
  void TellOthersAbout(Room& room, const FakeRoomClient& except, RoomEventKind kind, const NetObject& object);
  std::vector<RoomInfo> VisibleRooms(const std::string& version) const;
  std::vector<NetPlayer> PlayersOf(const Room& room) const;
  NetPlayer PlayerOf(const Room& room, const Member& m) const;

  bool reachable_ = true;
  int roomsMade_ = 0;
  std::vector<FakeRoomClient*> clients_;  // every client made on this cloud, connected or not
  std::map<FakeRoomClient*, Connection> connections_;
  std::deque<std::unique_ptr<Room>> rooms_;
};

class FakeRoomClient final : public RoomClient {
 public:
  explicit FakeRoomClient(FakeRoomCloud& cloud);
  ~FakeRoomClient() override;
  FakeRoomClient(const FakeRoomClient&) = delete;
  FakeRoomClient& operator=(const FakeRoomClient&) = delete;

  // Delivers the inbox in arrival order, then runs one send tick.
  void Pump() override;

  bool Connect(const ConnectSettings& settings) override;
  void Disconnect() override;
  RoomClientState State() const override { return view_.state; }
  int PingMs() const override { return IsConnected() ? ping_ : 0; }

  bool SetNickName(std::string_view nickName) override;
  std::string NickName() const override { return nickName_; }

  bool JoinLobby() override;
  std::vector<RoomInfo> RoomList() const override { return view_.roomList; }

  bool CreateRoom(std::string_view name, const RoomOptions& options) override;
  bool JoinRoom(std::string_view name) override;
  bool JoinRandomRoom(const NetProperties& expected = {}) override;
  bool LeaveRoom() override;

  std::optional<RoomInfo> CurrentRoom() const override { return view_.room; }
  std::vector<NetPlayer> Players() const override { return view_.players; }
  std::optional<NetPlayer> FindPlayer(int playerId) const override;
  int LocalPlayerId() const override { return view_.localId; }
  int MasterPlayerId() const override { return view_.masterId; }

  bool SetRoomProperties(const NetProperties& properties) override;
  bool SetLocalPlayerProperties(const NetProperties& properties) override;
  bool SetRoomOpen(bool open) override;
  bool SetRoomVisible(bool visible) override;

  bool SendRemoteCall(int viewId, std::string_view method, RpcTarget target, NetValues args = {}) override;

  int InstantiateObject(std::string_view prefabName, Vec3 position, Vec3 rotation, int group = 0,
                        NetValues data = {}) override;
  bool DestroyObject(int objectId) override;
  std::vector<NetObject> Objects() const override;
  void SetStreamHandler(int objectId, StreamHandler handler) override;

  // Test side.
  const std::vector<std::string>& Calls() const { return calls_.Lines(); }
  void ClearCalls() { calls_.Clear(); }
  void SetPing(int ms) { ping_ = ms; }
  const std::optional<ConnectSettings>& LastConnectSettings() const { return settings_; }
  std::size_t InboxSize() const { return inbox_.Size(); }

 private:
  friend class FakeRoomCloud;

  using Note = roomwire::Note;
  void Tell(Note note);
  void TellStream(int objectId, NetValues values);
  void Apply(Note& note);
  bool CanAskForRoom() const;

  FakeRoomCloud* cloud_;  // null once the cloud is gone
  CallLog calls_;
  DeliveryQueue inbox_;
  std::optional<ConnectSettings> settings_;
  int ping_ = 50;
  std::string nickName_;
  RoomView view_;
};

}  // namespace bw
