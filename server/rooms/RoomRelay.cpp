/*
 * Runs a room server over ENet: clients greet with a version and nickname, gather in a lobby, and
 * share rooms in which calls, objects and property changes are passed on. Pump takes network
 * events and hands each message to Handle, which checks the greeting and calls one method per
 * request kind; those methods change the room state and queue notes to the members. Clients and
 * rooms point at each other with raw pointers, so a client leaves its room before its entry is
 * erased. No lock is taken, so calls on one relay must not overlap, and Start has to succeed
 * before Pump does anything.
 */
#include "server/rooms/RoomRelay.h"

#include <enet/enet.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "engine/services/EnetOnce.h"
#include "engine/services/RoomWire.h"

namespace bw::rooms {
namespace {

using roomwire::Note;
using roomwire::Request;
using roomwire::RequestKind;

// Both limits must hold, since a short list can still carry one very large value. Calls and object
// data pass one pair of limits, stream ticks another.
bool ValidArgs(const NetValues& values, std::size_t maxCount, std::size_t maxBytes) {
  return values.size() <= maxCount && NetValuesBytes(values) <= maxBytes;
}

}  // namespace

struct RoomRelay::Impl {
  struct Client;
  // Borrows its client from the clients map. The nickname is not copied here, so a rename shows in
  // the next snapshot without touching the member.
  struct Member {
    Client* client = nullptr;
    int id = 0;
    NetProperties properties;
  };
  struct Room {
    std::string version;
    RoomInfo info;
    std::vector<Member> members;
    // Only ever counts up, so an id is not given out twice in a room. If players 1, 2 and 3 joined
    // and 2 left, the next one is 4.
    int nextPlayerId = 1;
    // Zero means nobody is master, which holds only before the first member enters or once the
    // last has left.
    int masterId = 0;
    // What the members have instantiated and not yet destroyed, kept so that Enter can replay it
    // to latecomers.
    std::vector<NetObject> objects;
  };
  struct Client {
    ENetPeer* peer = nullptr;
    // Set by a valid Hello. Until then Handle refuses every other request, so the remaining
    // methods can rely on version and nickName being filled in.
    bool greeted = false;
    std::string version;
    std::string nickName;
    bool autoJoinLobby = true;
    bool inLobby = false;
    // Null outside a room. While it is set, inLobby is false: Enter clears that flag and JoinLobby
    // does nothing for a client in a room.
    Room* room = nullptr;
  };

  RelayOptions options;
  ENetHost* host = nullptr;
  std::map<ENetPeer*, std::unique_ptr<Client>> clients;
  // Rooms by version and name; the deque keeps creation order for the lobby's list.
  std::deque<std::unique_ptr<Room>> rooms;
  std::map<std::pair<std::string, std::string>, Room*, std::less<>> roomIndex;
  // Versions whose room list changed since the last flush. Being a set, it holds a version once
  // however many of its rooms changed.
  std::set<std::string> dirtyLobbies;
  // Number last tried for an automatic room name, shared by all versions and not reduced when a
  // room closes.
  int roomsMade = 0;
  RelayStats stats;

  // -- sending -------------------------------------------------------------------------
  void Send(Client& c, const Note& note) {
    // Everything goes reliably on channel 0, so a client sees its notes in the order they were
    // sent; several methods depend on this, such as JoinedRoom coming before the room's objects.
    const auto bytes = roomwire::Encode(note);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet takes over the packet only when the send succeeds. After a failure it still belongs to
    // the caller and would leak if not destroyed here.
    if (enet_peer_send(c.peer, 0, packet) != 0) {
      enet_packet_destroy(packet);
      return;
    }
    ++stats.sent;
  }
  static Note StateNote(RoomEventKind kind, RoomClientState state) {
    Note n;
    n.event.kind = kind;
    n.state = state;
    return n;
  }
  NetPlayer PlayerOf(const Room& room, const Member& m) const {
    NetPlayer p;
    p.id = m.id;
    p.nickName = m.client->nickName;
    p.isMaster = m.id == room.masterId;
    p.properties = m.properties;
    return p;
  }
  std::vector<NetPlayer> PlayersOf(const Room& room) const {
    std::vector<NetPlayer> out;
    out.reserve(room.members.size());
    for (const auto& m : room.members) out.push_back(PlayerOf(room, m));
    return out;
  }
  // Carries a full snapshot of the room beside the event. localId differs for each receiver, so
  // callers build one note per member instead of encoding once and sharing the bytes.
  static Note RoomNote(RoomEventKind kind, const Room& room, std::vector<NetPlayer> players, int localId) {
    Note n;
    n.event.kind = kind;
    n.event.room = room.info;
    n.roomSnapshot = true;
    n.players = std::move(players);
    n.localId = localId;
    n.masterId = room.masterId;
    return n;
  }
  static Note ObjectNote(RoomEventKind kind, const NetObject& object) {
    Note n;
    n.event.kind = kind;
    n.event.object = object;
    return n;
  }
  std::vector<RoomInfo> VisibleRooms(const std::string& version) const {
    std::vector<RoomInfo> out;
    for (const auto& r : rooms)
      if (r->version == version && r->info.isVisible) out.push_back(r->info);
    return out;
  }
  // Sends one fresh list to each lobby client of a changed version. Pump calls it after its events
  // are handled, so ten joins in one pump cost a lobby client one list, not ten.
  void FlushLobbies() {
    if (dirtyLobbies.empty()) return;
    for (auto& [peer, c] : clients) {
      if (!c->inLobby || !dirtyLobbies.contains(c->version)) continue;
      Note n;
      n.event.kind = RoomEventKind::RoomListUpdated;
      n.roomList = VisibleRooms(c->version);
      Send(*c, n);
    }
    dirtyLobbies.clear();
  }
  // The version is part of the key, so clients of different versions can use the same room name
  // without ever meeting.
  Room* FindRoom(const std::string& version, std::string_view name) {
    auto it = roomIndex.find(std::pair<std::string, std::string>(version, std::string(name)));
    return it == roomIndex.end() ? nullptr : it->second;
  }
  // The result points into the members vector and is valid only until someone enters or leaves.
  Member* FindMember(Room& room, const Client& c) {
    for (auto& m : room.members)
      if (m.client == &c) return &m;
    return nullptr;
  }
  // State reported with a failed create or join: the attempt leaves the client where it was, in
  // the lobby or merely connected.
  RoomClientState OutsideState(const Client& c) const {
    return c.inLobby ? RoomClientState::InLobby : RoomClientState::Connected;
  }

  // -- rooms ---------------------------------------------------------------------------
  void JoinLobby(Client& c) {
    // Returns silently because greeting and leaving call this too; an explicit request that cannot
    // apply is counted as refused in Handle.
    if (c.inLobby || c.room) return;
    c.inLobby = true;
    Send(c, StateNote(RoomEventKind::JoinedLobby, RoomClientState::InLobby));
    // The list is sent at once rather than through dirtyLobbies, because nothing changed for the
    // others and this client has no list yet.
    Note list;
    list.event.kind = RoomEventKind::RoomListUpdated;
    list.roomList = VisibleRooms(c.version);
    Send(c, list);
  }

  // Puts a client, who must not be in a room, into this one. The creator hears CreatedRoom first,
  // then everyone entering gets JoinedRoom with the snapshot, then the existing objects; the other
  // members get PlayerEntered.
  void Enter(Client& c, Room& room, bool created) {
    Member m;
    m.client = &c;
    m.id = room.nextPlayerId++;
    room.members.push_back(m);
    // The first to enter becomes master: in a new room that is id 1. This and the player count are
    // set before the snapshot is taken, so every note already shows them.
    if (room.masterId == 0) room.masterId = m.id;
    room.info.playerCount = static_cast<int>(room.members.size());
    c.room = &room;
    c.inLobby = false;
    const auto players = PlayersOf(room);
    if (created) {
      Note n;
      n.event.kind = RoomEventKind::CreatedRoom;
      n.event.room = room.info;
      Send(c, n);
    }
    Note joined = RoomNote(RoomEventKind::JoinedRoom, room, players, m.id);
    joined.state = RoomClientState::InRoom;
    Send(c, joined);
    for (const NetObject& object : room.objects) Send(c, ObjectNote(RoomEventKind::ObjectInstantiated, object));
    const NetPlayer entered = PlayerOf(room, room.members.back());
    for (const Member& other : room.members) {
      if (other.client == &c) continue;
      Note n = RoomNote(RoomEventKind::PlayerEntered, room, players, other.id);
      n.event.player = entered;
      Send(*other.client, n);
    }
    dirtyLobbies.insert(room.version);
  }

  // Takes the client out and tells those who stay, in order: its objects destroyed, the player
  // left, and, if it was master, who follows. The room may be destroyed by the end, so callers
  // must not use it afterwards.
  void RemoveFromRoom(Client& c) {
    Room& room = *c.room;
    c.room = nullptr;
    auto it = std::find_if(room.members.begin(), room.members.end(), [&](const Member& m) { return m.client == &c; });
    if (it == room.members.end()) return;
    // Copied before the erase, which destroys the member, and before the master changes, so the
    // note still shows whether the leaver was master.
    const NetPlayer leaver = PlayerOf(room, *it);
    room.members.erase(it);
    room.info.playerCount = static_cast<int>(room.members.size());
    const std::vector<NetObject> gone = TakeObjectsOf(room.objects, leaver.id);
    const bool masterLeft = leaver.id == room.masterId;
    // Members are appended on entry and keep their order, so the front one has been there longest.
    // With 1, 2 and 3 present and 1 leaving, 2 takes over.
    if (masterLeft) room.masterId = room.members.empty() ? 0 : room.members.front().id;
    const auto players = PlayersOf(room);
    for (const Member& other : room.members) {
      for (const NetObject& object : gone) Send(*other.client, ObjectNote(RoomEventKind::ObjectDestroyed, object));
      Note left = RoomNote(RoomEventKind::PlayerLeft, room, players, other.id);
      left.event.player = leaver;
      Send(*other.client, left);
      if (masterLeft) {
        Note switched = RoomNote(RoomEventKind::MasterSwitched, room, players, other.id);
        switched.event.player = PlayerOf(room, room.members.front());
        Send(*other.client, switched);
      }
    }
    dirtyLobbies.insert(room.version);
    if (room.members.empty()) {
      // The index entry goes first: its key is read from the room, which the next statement
      // destroys.
      roomIndex.erase(std::pair<std::string, std::string>(room.version, room.info.name));
      std::erase_if(rooms, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
    }
  }

  // An invalid request is only counted as refused and gets no answer, while a taken name is
  // answered with CreateRoomFailed. An empty name asks for an automatic one.
  void CreateRoom(Client& c, const Request& r) {
    if (c.room) return Refuse();
    std::string name = r.text;
    const RoomOptions& o = r.options;
    if (!IsValidNetName(name) || o.maxPlayers < 0 || o.maxPlayers > kMaxRoomPlayers ||
        !AreValidNetProperties(o.properties))
      return Refuse();
    if (name.empty()) {
      // Clients may have picked a name with the same prefix themselves, so numbers are tried until
      // one is free in this version. If 1 is taken, the room gets 2.
      do {
        name = std::string(roomwire::kAutoRoomPrefix) + std::to_string(++roomsMade);
      } while (FindRoom(c.version, name));
    }
    if (FindRoom(c.version, name)) {
      Note failed = StateNote(RoomEventKind::CreateRoomFailed, OutsideState(c));
      failed.event.reason = JoinFailReason::NameTaken;
      return Send(c, failed);
    }
    auto room = std::make_unique<Room>();
    room->version = c.version;
    room->info.name = name;
    room->info.maxPlayers = o.maxPlayers;
    room->info.isOpen = o.isOpen;
    room->info.isVisible = o.isVisible;
    room->info.properties = o.properties;
    // The reference stays valid after the move, since only the owning pointer changes hands and
    // the Room itself stays in place.
    Room& ref = *room;
    rooms.push_back(std::move(room));
    roomIndex[{c.version, name}] = &ref;
    Enter(c, ref, true);
  }

  // The first reason that applies is reported: missing, then closed, then full. Visibility is not
  // checked, so a hidden room can be joined by those who know its name.
  void JoinRoom(Client& c, const Request& r) {
    if (c.room || r.text.empty() || !IsValidNetName(r.text)) return Refuse();
    Room* room = FindRoom(c.version, r.text);
    JoinFailReason reason = JoinFailReason::None;
    if (!room)
      reason = JoinFailReason::NoSuchRoom;
    else if (!room->info.isOpen)
      reason = JoinFailReason::RoomClosed;
    else if (RoomIsFull(room->info))
      reason = JoinFailReason::RoomFull;
    if (reason != JoinFailReason::None) {
      Note failed = StateNote(RoomEventKind::JoinRoomFailed, OutsideState(c));
      failed.event.reason = reason;
      return Send(c, failed);
    }
    Enter(c, *room, false);
  }

  // Takes the oldest room that fits, as rooms are kept in creation order; this fills existing
  // rooms before newer ones. Unlike a join by name, it passes over hidden rooms.
  void JoinRandom(Client& c, const Request& r) {
    if (c.room || !AreValidNetProperties(r.properties)) return Refuse();
    for (auto& room : rooms) {
      const RoomInfo& info = room->info;
      if (room->version == c.version && info.isOpen && info.isVisible && !RoomIsFull(info) &&
          HasAllProperties(info.properties, r.properties))
        return Enter(c, *room, false);
    }
    Note failed = StateNote(RoomEventKind::JoinRandomFailed, OutsideState(c));
    failed.event.reason = JoinFailReason::NoMatchingRoom;
    Send(c, failed);
  }

  // RemoveFromRoom clears the room pointer first; without that JoinLobby would return without
  // doing anything.
  void LeaveRoom(Client& c) {
    if (!c.room) return Refuse();
    RemoveFromRoom(c);
    Send(c, StateNote(RoomEventKind::LeftRoom, RoomClientState::Connected));
    if (c.autoJoinLobby) JoinLobby(c);
  }

  // Sends the change to all members, including the one who asked for it, so every client learns
  // the new state from the same note. player is null when the change concerns the room itself.
  void TellRoomChange(Room& room, RoomEventKind kind, const NetProperties& changed, const NetPlayer* player) {
    const auto players = PlayersOf(room);
    for (const Member& m : room.members) {
      Note n = RoomNote(kind, room, players, m.id);
      n.event.properties = changed;
      if (player) n.event.player = *player;
      Send(*m.client, n);
    }
  }

  // Works in or out of a room; outside one the name is just stored for later. Inside, it is
  // reported as a player change with no changed properties.
  void SetNickName(Client& c, const Request& r) {
    if (!IsValidNetName(r.text)) return Refuse();
    c.nickName = r.text;
    if (!c.room) return;
    Member* m = FindMember(*c.room, c);
    if (!m) return;
    const NetPlayer changed = PlayerOf(*c.room, *m);
    TellRoomChange(*c.room, RoomEventKind::PlayerPropertiesChanged, {}, &changed);
  }

  void SetRoomProperties(Client& c, const Request& r) {
    if (!c.room || !AreValidNetProperties(r.properties)) return Refuse();
    Room& room = *c.room;
    // Checked before merging, so a refused request leaves the properties untouched. The note then
    // carries just the changes, while its snapshot holds the merged result.
    if (!PropertiesFit(room.info.properties, r.properties))
      return Refuse();
    MergeProperties(room.info.properties, r.properties);
    TellRoomChange(room, RoomEventKind::RoomPropertiesChanged, r.properties, nullptr);
    dirtyLobbies.insert(room.version);
  }

  void SetPlayerProperties(Client& c, const Request& r) {
    if (!c.room || !AreValidNetProperties(r.properties)) return Refuse();
    Member* m = FindMember(*c.room, c);
    if (!m || !PropertiesFit(m->properties, r.properties)) return Refuse();
    MergeProperties(m->properties, r.properties);
    const NetPlayer changed = PlayerOf(*c.room, *m);
    TellRoomChange(*c.room, RoomEventKind::PlayerPropertiesChanged, r.properties, &changed);
  }

  // A flag missing from the request keeps its value, so one can be changed without knowing the
  // other. The lobby is marked because visibility decides which rooms it lists.
  void SetRoomFlags(Client& c, const Request& r) {
    if (!c.room) return Refuse();
    Room& room = *c.room;
    if (r.open) room.info.isOpen = *r.open;
    if (r.visible) room.info.isVisible = *r.visible;
    TellRoomChange(room, RoomEventKind::RoomPropertiesChanged, {}, nullptr);
    dirtyLobbies.insert(room.version);
  }

  void RemoteCall(Client& c, const Request& r) {
    if (!c.room || r.viewId <= 0 || !IsValidRemoteMethodName(r.text) ||
        !ValidArgs(r.values, kMaxNetArgs, kMaxNetMessageBytes))
      return Refuse();
    Room& room = *c.room;
    Member* sender = FindMember(room, c);
    if (!sender) return Refuse();
    Note n;
    n.event.kind = RoomEventKind::RemoteCall;
    n.event.senderId = sender->id;  // stamped here: a client cannot speak for another
    n.event.viewId = r.viewId;
    n.event.method = r.text;
    n.event.args = r.values;
    // The note is the same for each receiver, so it is encoded once; each packet then takes its
    // own copy of the bytes.
    const auto bytes = roomwire::Encode(n);
    for (const Member& m : room.members) {
      // With members 1, 2 and 3, master 1 and sender 2: All reaches all three, Others reaches 1
      // and 3, Master reaches 1. A master calling Master reaches itself.
      const bool to = r.target == RpcTarget::All || (r.target == RpcTarget::Others && m.id != sender->id) ||
                      (r.target == RpcTarget::Master && m.id == room.masterId);
      if (!to) continue;
      ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
      if (enet_peer_send(m.client->peer, 0, packet) != 0)
        enet_packet_destroy(packet);
      else
        ++stats.sent;
    }
  }

  // The client picks the object id itself, so it must belong to the sender's player id and be
  // unused in the room. The sender is not told, as it already has the object.
  void Instantiate(Client& c, const Request& r) {
    if (!c.room) return Refuse();
    Room& room = *c.room;
    Member* owner = FindMember(room, c);
    NetObject object = r.object;
    if (!owner || !roomwire::IsObjectIdOf(object.id, owner->id) || object.prefabName.empty() ||
        !IsValidNetName(object.prefabName) || !ValidArgs(object.data, kMaxNetArgs, kMaxNetMessageBytes))
      return Refuse();
    if (std::any_of(room.objects.begin(), room.objects.end(), [&](const NetObject& o) { return o.id == object.id; }))
      return Refuse();
    // Overwrites whatever owner the client sent; OwnedObject later decides by this field who may
    // destroy or stream the object.
    object.ownerId = owner->id;
    room.objects.push_back(object);
    for (const Member& m : room.members)
      if (m.client != &c) Send(*m.client, ObjectNote(RoomEventKind::ObjectInstantiated, object));
  }

  NetObject* OwnedObject(Room& room, const Member& owner, int objectId) {
    for (auto& o : room.objects)
      if (o.id == objectId && o.ownerId == owner.id) return &o;
    return nullptr;
  }

  void Destroy(Client& c, const Request& r) {
    if (!c.room) return Refuse();
    Room& room = *c.room;
    Member* owner = FindMember(room, c);
    NetObject* object = owner ? OwnedObject(room, *owner, r.object.id) : nullptr;
    if (!object) return Refuse();
    // A copy, because the pointer leads into the vector that the next line erases from, and the
    // note still needs the object.
    const NetObject gone = *object;
    std::erase_if(room.objects, [&](const NetObject& o) { return o.id == gone.id; });
    for (const Member& m : room.members)
      if (m.client != &c) Send(*m.client, ObjectNote(RoomEventKind::ObjectDestroyed, gone));
  }

  // Passes an owner's values to the other members without storing them, so a latecomer gets the
  // object as it was instantiated until the next stream arrives.
  void Stream(Client& c, const Request& r) {
    if (!c.room || !ValidArgs(r.values, kMaxStreamValuesPerTick, kMaxStreamBytesPerTick)) return Refuse();
    Room& room = *c.room;
    Member* owner = FindMember(room, c);
    if (!owner || !OwnedObject(room, *owner, r.object.id)) return Refuse();
    Note n;
    n.stream = true;
    n.event.kind = RoomEventKind::RemoteCall;
    n.event.senderId = owner->id;
    n.event.object.id = r.object.id;
    n.event.args = r.values;
    const auto bytes = roomwire::Encode(n);
    for (const Member& m : room.members) {
      if (m.client == &c) continue;
      ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
      if (enet_peer_send(m.client->peer, 0, packet) != 0)
        enet_packet_destroy(packet);
      else
        ++stats.sent;
    }
  }

  // Counts a request that was dropped; the client is not told.
  void Refuse() { ++stats.refused; }

  void Hello(Client& c, const Request& r) {
    if (c.greeted) return Refuse();
    if (r.protocol != roomwire::kProtocolVersion || r.text.empty() || !IsValidNetName(r.text) ||
        !IsValidNetName(r.nick)) {
      Refuse();
      // The client's entry stays until the disconnect event reaches Pump. It is still not greeted,
      // so anything but a new Hello is refused meanwhile.
      enet_peer_disconnect(c.peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
      return;
    }
    c.greeted = true;
    c.version = r.text;
    c.nickName = r.nick;
    c.autoJoinLobby = r.autoJoinLobby;
    Send(c, StateNote(RoomEventKind::Connected, RoomClientState::Connected));
    if (c.autoJoinLobby) JoinLobby(c);
  }

  // Counts each message as received, even one that cannot be decoded. Hello is dispatched before
  // the greeting check, since it is the request that sets it.
  void Handle(Client& c, const ENetPacket& packet) {
    ++stats.received;
    const auto request = roomwire::DecodeRequest(packet.data, packet.dataLength);
    if (!request) return Refuse();
    const Request& r = *request;
    if (r.kind == RequestKind::Hello) return Hello(c, r);
    if (!c.greeted) return Refuse();
    switch (r.kind) {
      case RequestKind::Hello: break;
      case RequestKind::JoinLobby:
        if (c.inLobby || c.room) return Refuse();
        return JoinLobby(c);
      case RequestKind::CreateRoom: return CreateRoom(c, r);
      case RequestKind::JoinRoom: return JoinRoom(c, r);
      case RequestKind::JoinRandom: return JoinRandom(c, r);
      case RequestKind::LeaveRoom: return LeaveRoom(c);
      case RequestKind::SetNickName: return SetNickName(c, r);
      case RequestKind::SetRoomProperties: return SetRoomProperties(c, r);
      case RequestKind::SetPlayerProperties: return SetPlayerProperties(c, r);
      case RequestKind::SetRoomFlags: return SetRoomFlags(c, r);
      case RequestKind::RemoteCall: return RemoteCall(c, r);
      case RequestKind::Instantiate: return Instantiate(c, r);
      case RequestKind::Destroy: return Destroy(c, r);
      case RequestKind::Stream: return Stream(c, r);
    }
  }

  // The room is left first, while the Client still exists, because its member entry points at it.
  // An unknown peer is ignored.
  void Gone(ENetPeer* peer) {
    auto it = clients.find(peer);
    if (it == clients.end()) return;
    if (it->second->room) RemoveFromRoom(*it->second);
    clients.erase(it);
  }
};

RoomRelay::RoomRelay(RelayOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

RoomRelay::~RoomRelay() {
  if (!impl_->host) return;
  // Disconnects at once instead of queueing, because the host is destroyed right after and would
  // never send a queued message.
  for (auto& [peer, c] : impl_->clients)
    enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
  enet_host_destroy(impl_->host);
}

// Calling it again while listening changes nothing and returns true. After a failure error_ says
// why, and it can be called again.
bool RoomRelay::Start() {
  InitEnetOnce();
  if (impl_->host) return true;
  ENetAddress address{};
  // A numeric address is tried first, so a name lookup happens only when the text is not one.
  if (enet_address_set_host_ip(&address, impl_->options.host.c_str()) != 0 &&
      enet_address_set_host(&address, impl_->options.host.c_str()) != 0) {
    error_ = "cannot resolve " + impl_->options.host;
    return false;
  }
  address.port = impl_->options.port;
  // ENet needs at least one peer slot and cannot number more than its protocol maximum, so a
  // setting of 0 becomes 1. The host has a single channel and no bandwidth limits.
  const std::size_t peers = std::clamp<std::size_t>(impl_->options.maxClients, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  impl_->host = enet_host_create(&address, peers, 1, 0, 0);
  if (!impl_->host) {
    error_ = "cannot listen on " + impl_->options.host + ":" + std::to_string(impl_->options.port);
    return false;
  }
  return true;
}

std::uint16_t RoomRelay::Port() const { return impl_->host ? impl_->host->address.port : 0; }

// Waits up to timeoutMs for the first event, then takes whatever else is ready without waiting, so
// a busy relay handles a batch per call.
void RoomRelay::Pump(std::uint32_t timeoutMs) {
  Impl& d = *impl_;
  if (!d.host) return;
  ENetEvent event;
  std::uint32_t wait = timeoutMs;
  while (enet_host_service(d.host, &event, wait) > 0) {
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        auto c = std::make_unique<Impl::Client>();
        c->peer = event.peer;
        // Zero keeps ENet's own timeouts. Otherwise the minimum and maximum are the same, so a
        // silent peer is given up after about that time.
        if (d.options.peerTimeoutMs)
          enet_peer_timeout(event.peer, 0, d.options.peerTimeoutMs, d.options.peerTimeoutMs);
        d.clients[event.peer] = std::move(c);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        auto it = d.clients.find(event.peer);
        if (it != d.clients.end() && event.channelID == 0) d.Handle(*it->second, *event.packet);
        // A received packet belongs to the receiver, so it is destroyed even when no client
        // matched or the channel was wrong. Handle must not keep pointers into it.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: d.Gone(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  // Lists are queued before the host is flushed, so they leave in this call together with the
  // notes instead of waiting for the next one.
  d.FlushLobbies();
  enet_host_flush(d.host);
}

// Message counters add up over the relay's lifetime; clients and rooms are the numbers at this
// moment, and clients includes those not yet greeted.
RelayStats RoomRelay::Stats() const {
  RelayStats s = impl_->stats;
  s.clients = impl_->clients.size();
  s.rooms = impl_->rooms.size();
  return s;
}

// Drops one greeted client with this nickname and returns false if there is none. Names need not
// be unique, and further matches stay connected.
bool RoomRelay::DropClient(const std::string& nickName) {
  for (auto& [peer, c] : impl_->clients) {
    if (c->greeted && c->nickName == nickName) {
      // Copied because Gone erases the map entry that peer and c refer to; the loop must also end
      // here. An immediate disconnect raises no event on this side, which is why Gone is called by
      // hand.
      ENetPeer* p = peer;
      impl_->Gone(p);
      enet_peer_disconnect_now(p, static_cast<enet_uint32>(DisconnectCause::ServerClosed));
      return true;
    }
  }
  return false;
}

}  // namespace bw::rooms
