#pragma once
// The values the room service trades, the caps on them and the checks of them, shared by
// the room clients, the room rules and the relay (which links no more of the engine than
// this folder's library).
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

// Helpers of the room rules and of the clients' own checks.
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

}  // namespace bw
