#pragma once
// A room client that speaks the room wire to the game's own relay (server/brindlewick-rooms),
// over a transport its subclass brings: ENet on UDP (EnetRoomClient), WebSocket in a browser.
// Requests are checked here as the in-memory service checks them, sent at once and
// answered by the relay; the client's view changes when the relay's note is delivered
// in Pump(), never inside the request.
#include <cstdint>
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

class WireRoomClient : public RoomClient {
 public:
  WireRoomClient(const WireRoomClient&) = delete;
  WireRoomClient& operator=(const WireRoomClient&) = delete;

  // settings.host and settings.port name the relay; when empty, the constructor's.
  bool Connect(const ConnectSettings& settings) override;
  void Disconnect() override;
  RoomClientState State() const override { return view_.state; }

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

 protected:
  // The relay to use when Connect's settings name none.
  WireRoomClient(std::string relayHost, int relayPort);

  // The transport. OpenLink starts connecting (false when it cannot even start); CloseLink
  // ends the link at once, saying goodbye where it can.
  virtual bool OpenLink(const std::string& host, int port) = 0;
  virtual void CloseLink() = 0;
  virtual bool HasLink() const = 0;
  // Connected: messages can go.
  virtual bool LinkOpen() const = 0;
  virtual bool SendBytes(const std::vector<std::uint8_t>& bytes) = 0;

  // What the transport reports from its Pump: the link is up (the hello goes), a message
  // came, the link is gone; then one send tick of the streams.
  void LinkOpened();
  void Received(const std::uint8_t* data, std::size_t size);
  void Lost(DisconnectCause cause);
  void SendTick();

 private:
  bool SendRequest(const std::vector<std::uint8_t>& bytes);
  void Apply(roomwire::Note& note);
  bool CanAskForRoom() const;

  std::string relayHost_;
  int relayPort_;
  ConnectSettings settings_;
  std::string nickName_;
  int objectsMade_ = 0;
  RoomView view_;
};

}  // namespace bw
