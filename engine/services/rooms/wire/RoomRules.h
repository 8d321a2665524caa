#pragma once
// The rules of the room service, with no transport: the peers that said hello, a lobby per
// game version, rooms with their players in joining order (the first the master, the next
// in line when it leaves), properties and objects owned by players, and for each request
// what the service tells whom. The relay (over ENet) and the in-memory service of tests
// both keep their rooms here and only carry the notes, so they cannot tell players
// different things.
//
// No peer is trusted: a request that does not fit (before the hello, outside a room, for
// another's object, past a cap) is refused, changes nothing and tells nobody.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/services/rooms/wire/RoomWire.h"

namespace bw {

// The transport's own number for one connection.
using RoomPeerId = std::uint64_t;

// Where the rules' notes go: the transport carries them to the peers.
class RoomNoteSink {
 public:
  virtual void Tell(RoomPeerId to, const roomwire::Note& note) = 0;
  // The same note for several peers (remote calls, streams); a transport may encode it
  // once. By default, one Tell each.
  virtual void TellEach(std::span<const RoomPeerId> to, const roomwire::Note& note);

 protected:
  ~RoomNoteSink() = default;
};

enum class RoomVerdict { Done, Refused };

class RoomRules {
 public:
  explicit RoomRules(RoomNoteSink& sink);
  ~RoomRules();
  RoomRules(const RoomRules&) = delete;
  RoomRules& operator=(const RoomRules&) = delete;

  // One request of `peer`, acted on at once. The first must be the hello (protocol,
  // version, nick name, whether to stay in the lobby); a refused hello leaves the peer
  // unknown, and the transport may end its link.
  RoomVerdict Handle(RoomPeerId peer, roomwire::Request request);
  // The peer's link is gone: its room hears it leave; the peer itself is told nothing.
  void Drop(RoomPeerId peer);
  // Sends the room list to each peer in a lobby that changed since that peer last heard
  // it. The relay calls this once a pump (one list for a burst of changes), the in-memory
  // service after each request.
  void FlushLobbies();

  bool IsKnown(RoomPeerId peer) const;
  std::optional<RoomPeerId> FindByNickName(std::string_view nickName) const;
  // Empty for a peer not known.
  std::string NickNameOf(RoomPeerId peer) const;
  std::size_t PeerCount() const { return peers_.size(); }
  std::size_t RoomCount() const { return rooms_.size(); }
  // Peers in a room.
  std::size_t PlayerCount() const { return players_; }
  // Every room, all versions, in creation order.
  std::vector<RoomInfo> Rooms() const;

 private:
  struct Room;
  struct Peer {
    RoomPeerId id = 0;
    std::string version;
    std::string nickName;
    bool autoJoinLobby = true;
    bool inLobby = false;
    std::uint64_t listHeard = 0;  // the lobby's change count its list shows
    Room* room = nullptr;
  };
  struct Member {
    Peer* peer = nullptr;
    int id = 0;
    NetProperties properties;
  };
  struct Room {
    std::string version;
    RoomInfo info;  // playerCount kept in step with members
    std::vector<Member> members;
    int nextPlayerId = 1;
    int masterId = 0;
    std::vector<NetObject> objects;  // in creation order
  };
  struct Lobby {
    std::set<RoomPeerId> waiting;  // peers in it
    std::uint64_t changes = 0;
  };

  void Tell(const Peer& peer, const roomwire::Note& note) { sink_.Tell(peer.id, note); }
  RoomVerdict Hello(RoomPeerId id, const roomwire::Request& r);
  void JoinLobby(Peer& p);
  void LeaveLobby(Peer& p);
  void LobbyChanged(const std::string& version);
  RoomVerdict CreateRoom(Peer& p, const roomwire::Request& r);
  RoomVerdict JoinRoom(Peer& p, const roomwire::Request& r);
  RoomVerdict JoinRandom(Peer& p, const roomwire::Request& r);
  RoomVerdict LeaveRoom(Peer& p);
  RoomVerdict SetNickName(Peer& p, const roomwire::Request& r);
  RoomVerdict SetRoomProperties(Peer& p, const roomwire::Request& r);
  RoomVerdict SetPlayerProperties(Peer& p, const roomwire::Request& r);
  RoomVerdict SetRoomFlags(Peer& p, const roomwire::Request& r);
  RoomVerdict RemoteCall(Peer& p, roomwire::Request& r);
  RoomVerdict Instantiate(Peer& p, const roomwire::Request& r);
  RoomVerdict Destroy(Peer& p, const roomwire::Request& r);
  RoomVerdict Stream(Peer& p, roomwire::Request& r);

  void Enter(Peer& p, Room& room, bool created);
  // Takes the member out; the others hear of its objects and of it; the room goes when empty.
  void RemoveFromRoom(Peer& p);
  // Everyone in the room hears a change of the room or of one player.
  void TellRoomChange(const Room& room, RoomEventKind kind, const NetProperties& changed, const NetPlayer* player);
  Room* FindRoom(const std::string& version, std::string_view name);
  static Member* FindMember(Room& room, const Peer& p);
  static NetObject* OwnedObject(Room& room, int ownerId, int objectId);
  static NetPlayer PlayerOf(const Room& room, const Member& m);
  static std::vector<NetPlayer> PlayersOf(const Room& room);
  static roomwire::Note RoomNote(RoomEventKind kind, const Room& room, std::vector<NetPlayer> players, int localId);
  std::vector<RoomInfo> VisibleRooms(const std::string& version) const;

  RoomNoteSink& sink_;
  std::unordered_map<RoomPeerId, Peer> peers_;  // node-based: members keep pointers in
  std::deque<std::unique_ptr<Room>> rooms_;     // creation order, for the lobby's list
  std::map<std::pair<std::string, std::string>, Room*, std::less<>> roomIndex_;  // by version, name
  std::map<std::string, Lobby, std::less<>> lobbies_;
  std::set<std::string, std::less<>> changedLobbies_;
  std::vector<RoomPeerId> recipients_;  // reused for each call and stream
  int roomsMade_ = 0;
  std::size_t players_ = 0;
};

}  // namespace bw
