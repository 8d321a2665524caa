#pragma once
// An in-memory room service for tests. Any number of FakeRoomClients share one
// FakeRoomCloud: the cloud acts on a request at once, under the same room rules as the
// relay (RoomRules), and what it has to tell a client waits in that client's inbox until
// the client is pumped. So two players can meet, trade remote calls and leave, each
// seeing only what its own pumps delivered.
//
// The cloud must be created before its clients. A client destroyed while connected is
// a lost connection to the others; a cloud destroyed first disconnects its clients.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/RoomClient.h"
#include "engine/services/rooms/RoomObjects.h"
#include "engine/services/rooms/wire/RoomRules.h"

namespace bw {

class FakeRoomClient;

class FakeRoomCloud final : private RoomNoteSink {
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
  std::vector<RoomInfo> Rooms() const { return rules_.Rooms(); }
  std::size_t ConnectionCount() const { return rules_.PeerCount(); }

 private:
  friend class FakeRoomClient;

  // A request of a client, acted on at once; the lobbies hear of it before it returns.
  RoomVerdict Ask(FakeRoomClient& c, roomwire::Request request);
  void Connect(FakeRoomClient& c, const ConnectSettings& settings);
  void Disconnect(FakeRoomClient& c, DisconnectCause cause, bool tellClient);
  bool IsConnected(const FakeRoomClient& c) const;

  void Tell(RoomPeerId to, const roomwire::Note& note) override;

  bool reachable_ = true;
  RoomPeerId nextId_ = 1;
  std::map<RoomPeerId, FakeRoomClient*> clients_;  // every client made on this cloud, connected or not
  RoomRules rules_{*this};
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
  void Apply(Note& note);
  bool CanAskForRoom() const;
  // A request to the cloud while connected; false when there is no cloud or it refused.
  bool Ask(roomwire::Request request);

  FakeRoomCloud* cloud_;  // null once the cloud is gone
  RoomPeerId id_;         // the cloud's number for this client
  int objectsMade_ = 0;   // in the current room
  CallLog calls_;
  DeliveryQueue inbox_;
  std::optional<ConnectSettings> settings_;
  int ping_ = 50;
  std::string nickName_;
  RoomView view_;
};

}  // namespace bw
