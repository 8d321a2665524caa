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
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/Math.h"
#include "engine/services/Service.h"

namespace bw {

using NetBytes = std::vector<std::uint8_t>;
// An argument of a remote call, a property or a streamed value.
using NetValue = std::variant<int, float, bool, std::string, NetBytes>;
using NetValues = std::vector<NetValue>;
using NetProperties = std::map<std::string, NetValue, std::less<>>;

// What a client sends is checked against these before it leaves; anything larger or
// malformed is refused by the call.
inline constexpr std::size_t kMaxNetNameBytes = 64;          // room, nick, method, prefab, key
inline constexpr std::size_t kMaxNetArgs = 32;               // per remote call or object
inline constexpr std::size_t kMaxNetMessageBytes = 256 * 1024;
inline constexpr std::size_t kMaxNetProperties = 64;         // per room or player
inline constexpr std::size_t kMaxStreamValuesPerTick = 16;   // per object
inline constexpr std::size_t kMaxStreamBytesPerTick = 64 * 1024;
inline constexpr int kMaxRoomPlayers = 255;
inline constexpr int kMaxObjectsPerPlayer = 999;

// Payload size of a value as the limits count it.
std::size_t NetValueBytes(const NetValue& value);
std::size_t NetValuesBytes(const NetValues& values);
// Room, nick and prefab names and property keys: UTF-8 bytes without control characters,
// at most kMaxNetNameBytes. Room names and keys may not be empty; a nick name may.
bool IsValidNetName(std::string_view name);
// Remote method names: a letter or '_' then letters, digits or '_'.
bool IsValidRemoteMethodName(std::string_view name);
bool AreValidNetProperties(const NetProperties& properties);

enum class RpcTarget { All, Others, Master };  // All includes the sender

enum class RoomClientState {
  Disconnected,
  Connecting,
  Connected,  // on the service, neither in the lobby nor in a room
  InLobby,
  JoiningRoom,
  InRoom,
  LeavingRoom,
};

enum class DisconnectCause { None, ClientRequest, ServerUnreachable, Timeout, ServerClosed };
enum class JoinFailReason { None, NameTaken, NoSuchRoom, RoomFull, RoomClosed, NoMatchingRoom };

struct ConnectSettings {
  std::string appVersion;  // only clients with the same version meet
  std::string appId;
  std::string region;      // empty: the best region
  std::string host;        // for a relay; empty: the service's own
  int port = 0;
  bool autoJoinLobby = true;  // also rejoins the lobby after leaving a room
};

struct RoomOptions {
  int maxPlayers = 0;  // 0: no limit below kMaxRoomPlayers
  bool isVisible = true;
  bool isOpen = true;
  NetProperties properties;
};

struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  NetProperties properties;
};

struct NetPlayer {
  int id = 0;  // the service's number for the player in this room, from 1
  std::string nickName;
  bool isMaster = false;
  bool isLocal = false;
  NetProperties properties;
};

// An object created on every device of the room, owned by its creator. Its id is unique
// in the room and never below 1000, so it cannot clash with fixed scene view ids.
struct NetObject {
  int id = 0;
  int ownerId = 0;
  std::string prefabName;
  Vec3 position{0.0f};
  Vec3 rotation{0.0f};  // Euler angles in degrees
  int group = 0;
  NetValues data;
};

enum class RoomEventKind {
  Connected,
  Disconnected,         // cause
  JoinedLobby,
  RoomListUpdated,      // RoomList() holds the new list
  CreatedRoom,          // room; JoinedRoom follows
  CreateRoomFailed,     // reason
  JoinedRoom,           // room; also after creating one
  JoinRoomFailed,       // reason
  JoinRandomFailed,     // reason NoMatchingRoom
  LeftRoom,
  PlayerEntered,        // player
  PlayerLeft,           // player
  MasterSwitched,       // player: the new master
  RemoteCall,           // senderId, viewId, method, args
  RoomPropertiesChanged,    // properties: the changed entries (none when only open or
                            // visible changed); room
  PlayerPropertiesChanged,  // player; properties: the changed entries
  ObjectInstantiated,   // object, created by another player
  ObjectDestroyed,      // object
};

struct RoomEvent {
  RoomEventKind kind = RoomEventKind::Connected;
  DisconnectCause cause = DisconnectCause::None;
  JoinFailReason reason = JoinFailReason::None;
  RoomInfo room;
  NetPlayer player;
  // The service stamps the sender: a peer cannot claim to be someone else.
  int senderId = 0;
  int viewId = 0;
  std::string method;
  NetValues args;
  NetProperties properties;
  NetObject object;
};

// One send tick's values of one object: the owner writes, the copies read them back in
// the same order.
class NetStream {
 public:
  explicit NetStream(bool writing, NetValues values = {}) : writing_(writing), values_(std::move(values)) {}

  bool IsWriting() const { return writing_; }
  // False when reading, or when the tick's caps would be passed (the value is dropped).
  bool Write(NetValue value);
  // The next value in order; none once all have been read (or when writing).
  std::optional<NetValue> Read();
  std::size_t Count() const { return values_.size(); }
  // The written values, for the client that sends them.
  NetValues TakeValues() { return std::move(values_); }

 private:
  bool writing_;
  NetValues values_;
  std::size_t next_ = 0;
  std::size_t bytes_ = 0;
};
using StreamHandler = std::function<void(NetStream&)>;

// The room rules the relay, the room client and the scripted cloud share.
// A room is full at its maximum (the engine's cap when it sets none).
bool RoomIsFull(const RoomInfo& info);
// Every expected entry is there with the same value.
bool HasAllProperties(const NetProperties& have, const NetProperties& expected);
// Whether `add` merged into `into` stays within kMaxNetProperties.
bool PropertiesFit(const NetProperties& into, const NetProperties& add);
void MergeProperties(NetProperties& into, const NetProperties& add);
std::optional<NetPlayer> FindPlayerIn(const std::vector<NetPlayer>& players, int playerId);
// A player's objects go with it when it leaves: takes them out of `objects`, in order.
std::vector<NetObject> TakeObjectsOf(std::vector<NetObject>& objects, int ownerId);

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
