#pragma once
// The messages between the room client and the room relay, as bytes. The client sends
// requests; the relay answers with notes, each an event together with what the client's
// own view of its state and room becomes once the event is delivered. Decoding is
// checked throughout: a short, long or malformed message reads as none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/rooms/wire/RoomTypes.h"

namespace bw::roomwire {

// Where the relay listens unless told otherwise (loopback).
inline constexpr const char* kDefaultRelayHost = "127.0.0.1";
inline constexpr int kDefaultRelayPort = 5055;
// Raised on every change of the message layout; a client of another layout is refused.
inline constexpr std::uint32_t kProtocolVersion = 1;
// Room names the relay makes up start with this, so a typed name never clashes.
inline constexpr std::string_view kAutoRoomPrefix = "room-";
// A whole message may carry kMaxNetMessageBytes of payload plus its framing.
inline constexpr std::size_t kMaxWireBytes = kMaxNetMessageBytes + 16 * 1024;

enum class RequestKind : std::uint8_t {
  Hello = 1,       // version, nick, autoJoinLobby, protocol
  JoinLobby,
  CreateRoom,      // name, options
  JoinRoom,        // name
  JoinRandom,      // expected properties
  LeaveRoom,
  SetNickName,     // nick
  SetRoomProperties,
  SetPlayerProperties,
  SetRoomFlags,    // hasOpen, open, hasVisible, visible
  RemoteCall,      // viewId, method, target, args
  Instantiate,     // object (id chosen by the owner in its own range)
  Destroy,         // object id
  Stream,          // object id, values
};

struct Request {
  RequestKind kind = RequestKind::Hello;
  std::uint32_t protocol = kProtocolVersion;
  std::string text;  // version (Hello), room name, nick, method
  std::string nick;  // Hello
  bool autoJoinLobby = true;
  RoomOptions options;
  NetProperties properties;
  std::optional<bool> open, visible;
  int viewId = 0;
  RpcTarget target = RpcTarget::All;
  NetValues values;  // call arguments, streamed values
  NetObject object;
};

// What the relay tells one client (the same shape as the in-memory service's notes).
struct Note {
  RoomEvent event;
  std::optional<RoomClientState> state;
  bool roomSnapshot = false;
  std::vector<NetPlayer> players;
  int localId = 0;
  int masterId = 0;
  std::optional<std::vector<RoomInfo>> roomList;
  // A stream tick of a copy: event.object.id and event.args carry it; no event is emitted.
  bool stream = false;
};

std::vector<std::uint8_t> Encode(const Request& request);
std::vector<std::uint8_t> Encode(const Note& note);
std::optional<Request> DecodeRequest(const std::uint8_t* data, std::size_t size);
std::optional<Note> DecodeNote(const std::uint8_t* data, std::size_t size);

// "HOST:PORT", ":PORT" or "HOST" into its parts; the parts not given keep their value
// (port 0: any free one, for a listener).
// False when malformed (then neither is changed).
bool ParseHostPort(std::string_view text, std::string& host, int& port);

// The owner chooses its objects' ids: player id x 1000 + a count from 1 to 999.
inline bool IsObjectIdOf(int objectId, int playerId) {
  return playerId > 0 && objectId > playerId * 1000 && objectId <= playerId * 1000 + kMaxObjectsPerPlayer;
}

}  // namespace bw::roomwire
