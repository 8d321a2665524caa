#pragma once
// The client of a room-based real-time multiplayer service: connect, a lobby with its
// room list, rooms with players and properties, remote calls, objects created on every
// device with an owner, and per-object value streams written at the send rate.
//
// Requests answer at once only whether the client accepted them; their outcome comes
// later as an event. The client's own view (state, room, players, objects) changes when
// the event that tells of it is delivered, so it never runs ahead of what the listeners
// have heard. From one sender everything arrives in the order sent: an object created
// before a remote call reaches the others before that call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/Service.h"
#include "engine/services/rooms/wire/RoomTypes.h"

namespace bw {

class RoomClient : public Service, public EventSource<RoomEvent> {
 public:
  // Pump() delivers what arrived and runs the send tick that calls the stream handlers
  // of owned objects.

  virtual bool Connect(const ConnectSettings& settings) = 0;
  virtual void Disconnect() = 0;
  virtual RoomClientState State() const = 0;
  bool IsConnected() const {
    const auto s = State();
    return s != RoomClientState::Disconnected && s != RoomClientState::Connecting;
  }
  bool InLobby() const { return State() == RoomClientState::InLobby; }
  bool InRoom() const { return State() == RoomClientState::InRoom; }
  // Round trip to the service in milliseconds; 0 when not connected.
  virtual int PingMs() const = 0;

  virtual bool SetNickName(std::string_view nickName) = 0;
  virtual std::string NickName() const = 0;

  virtual bool JoinLobby() = 0;
  // Visible rooms of this app version, as last reported in the lobby.
  virtual std::vector<RoomInfo> RoomList() const = 0;

  // An empty name lets the service choose one.
  virtual bool CreateRoom(std::string_view name, const RoomOptions& options) = 0;
  virtual bool JoinRoom(std::string_view name) = 0;
  // Any open, visible room with space whose properties include every expected entry.
  virtual bool JoinRandomRoom(const NetProperties& expected = {}) = 0;
  virtual bool LeaveRoom() = 0;

  virtual std::optional<RoomInfo> CurrentRoom() const = 0;
  // In joining order.
  virtual std::vector<NetPlayer> Players() const = 0;
  virtual std::optional<NetPlayer> FindPlayer(int playerId) const = 0;
  virtual int LocalPlayerId() const = 0;  // 0 outside a room
  virtual int MasterPlayerId() const = 0;  // 0 outside a room
  bool IsMasterClient() const { return InRoom() && LocalPlayerId() == MasterPlayerId(); }

  // Entries are added or replaced; everyone in the room, the setter included, is told.
  virtual bool SetRoomProperties(const NetProperties& properties) = 0;
  virtual bool SetLocalPlayerProperties(const NetProperties& properties) = 0;
  virtual bool SetRoomOpen(bool open) = 0;
  virtual bool SetRoomVisible(bool visible) = 0;

  virtual bool SendRemoteCall(int viewId, std::string_view method, RpcTarget target, NetValues args = {}) = 0;

  // Creates an owned object and tells the others; its id, or 0 when refused.
  virtual int InstantiateObject(std::string_view prefabName, Vec3 position, Vec3 rotation, int group = 0,
                                NetValues data = {}) = 0;
  // Owner only; the others are told.
  virtual bool DestroyObject(int objectId) = 0;
  // The room's objects, own and copies, by id.
  virtual std::vector<NetObject> Objects() const = 0;
  // The handler of an object on this device: on the owner it writes at each send tick
  // (a tick where it writes nothing sends nothing), on a copy it reads what arrived.
  // An empty handler removes it; values that arrive for a copy without one are dropped.
  virtual void SetStreamHandler(int objectId, StreamHandler handler) = 0;
};

}  // namespace bw
