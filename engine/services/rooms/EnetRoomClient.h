#pragma once
// The room client of the game's own room relay (server/brindlewick-rooms), over ENet.
// Requests are checked here as the in-memory service checks them, sent at once and
// answered by the relay; the client's view changes when the relay's note is delivered
// in Pump(), never inside the request.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/RoomClient.h"
#include "engine/services/rooms/RoomObjects.h"

namespace bw {

namespace roomwire {
struct Note;
}

class EnetRoomClient final : public RoomClient {
 public:
  // The relay to use when Connect's settings name none.
  EnetRoomClient();
  EnetRoomClient(std::string relayHost, int relayPort);
  // A client destroyed while connected tells the relay it has gone.
  ~EnetRoomClient() override;
  EnetRoomClient(const EnetRoomClient&) = delete;
  EnetRoomClient& operator=(const EnetRoomClient&) = delete;

  // Handles what arrived (waiting for nothing), then runs one send tick.
  void Pump() override;

  // settings.host and settings.port name the relay; when empty, the constructor's.
  bool Connect(const ConnectSettings& settings) override;
  void Disconnect() override;
  RoomClientState State() const override { return view_.state; }
  int PingMs() const override;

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

  // Waits up to timeoutMs for the first message before Pump's work (benchmarks, tools).
  void PumpFor(unsigned timeoutMs);

 private:
  struct Link;
  bool SendRequest(const std::vector<std::uint8_t>& bytes);
  void Apply(roomwire::Note& note);
  void Lost(DisconnectCause cause);
  bool CanAskForRoom() const;
  void SendTick();

  std::string relayHost_;
  int relayPort_;
  std::unique_ptr<Link> link_;
  ConnectSettings settings_;
  std::string nickName_;
  int objectsMade_ = 0;
  RoomView view_;
};

}  // namespace bw
