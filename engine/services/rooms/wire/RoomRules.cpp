/*
 * Applies the relay's lobby and room rules without touching a transport: requests enter through
 * Handle with a peer id, and notes leave through the sink. A peer must say Hello first and is
 * taken out with Drop. Refused means the request broke a rule and changed nothing, while Done also
 * covers a proper request that could not be met, which the peer learns from a failure note. Rooms
 * belong to a version, and peers of different versions never share one. Changes to the lobby list
 * are only marked as they happen; FlushLobbies sends them.
 */
#include "engine/services/rooms/wire/RoomRules.h"

#include <algorithm>
#include <utility>

namespace bw {
namespace {

using roomwire::Note;
using roomwire::Request;
using roomwire::RequestKind;

bool ValidArgs(const NetValues& values, std::size_t maxCount, std::size_t maxBytes) {
  return values.size() <= maxCount && NetValuesBytes(values) <= maxBytes;
}

Note StateNote(RoomEventKind kind, RoomClientState state) {
  Note n;
  n.event.kind = kind;
  n.state = state;
  return n;
}

Note ObjectNote(RoomEventKind kind, const NetObject& object) {
  Note n;
  n.event.kind = kind;
  n.event.object = object;
  return n;
}

Note ListNote(std::vector<RoomInfo> rooms) {
  Note n;
  n.event.kind = RoomEventKind::RoomListUpdated;
  n.roomList = std::move(rooms);
  return n;
}

// Where a peer outside a room stands, for the failure notes of its requests.
RoomClientState OutsideState(bool inLobby) {
  return inLobby ? RoomClientState::InLobby : RoomClientState::Connected;
}

constexpr RoomVerdict kDone = RoomVerdict::Done;
constexpr RoomVerdict kRefused = RoomVerdict::Refused;

}  // namespace

void RoomNoteSink::TellEach(std::span<const RoomPeerId> to, const Note& note) {
  for (RoomPeerId peer : to) Tell(peer, note);
}

RoomRules::RoomRules(RoomNoteSink& sink) : sink_(sink) {}
RoomRules::~RoomRules() = default;

// -- looking things up --------------------------------------------------------------------

bool RoomRules::IsKnown(RoomPeerId peer) const { return peers_.contains(peer); }

std::optional<RoomPeerId> RoomRules::FindByNickName(std::string_view nickName) const {
  // Nicknames are not kept unique, so when several peers share one this gives the first in the
  // order of peers_.
  for (const auto& [id, p] : peers_)
    if (p.nickName == nickName) return id;
  return std::nullopt;
}

std::string RoomRules::NickNameOf(RoomPeerId peer) const {
  auto it = peers_.find(peer);
  return it == peers_.end() ? std::string() : it->second.nickName;
}

std::vector<RoomInfo> RoomRules::Rooms() const {
  std::vector<RoomInfo> out;
  out.reserve(rooms_.size());
  for (const auto& room : rooms_) out.push_back(room->info);
  return out;
}

RoomRules::Room* RoomRules::FindRoom(const std::string& version, std::string_view name) {
  // The key joins version and name, so the same name can exist once in each version.
  auto it = roomIndex_.find(std::pair<std::string, std::string>(version, std::string(name)));
  return it == roomIndex_.end() ? nullptr : it->second;
}

RoomRules::Member* RoomRules::FindMember(Room& room, const Peer& p) {
  // Members are matched by the address of their Peer, so peers_ must be a container that does not
  // move its elements while others are added or erased.
  for (auto& m : room.members)
    if (m.peer == &p) return &m;
  return nullptr;
}

NetObject* RoomRules::OwnedObject(Room& room, int ownerId, int objectId) {
  for (auto& o : room.objects)
    if (o.id == objectId && o.ownerId == ownerId) return &o;
  return nullptr;
}

NetPlayer RoomRules::PlayerOf(const Room& room, const Member& m) {
  NetPlayer p;
  p.id = m.id;
  p.nickName = m.peer->nickName;
  // Worked out from masterId each time, so no member's own flag can go stale when the master
  // changes. isLocal is left unset here, as it depends on who receives the note; the client sets
  // it from localId.
  p.isMaster = m.id == room.masterId;
  p.properties = m.properties;
  return p;
}

std::vector<NetPlayer> RoomRules::PlayersOf(const Room& room) {
  std::vector<NetPlayer> out;
  out.reserve(room.members.size());
  for (const auto& m : room.members) out.push_back(PlayerOf(room, m));
  return out;
}

// A note for one member that also brings its view of the room up to date.
Note RoomRules::RoomNote(RoomEventKind kind, const Room& room, std::vector<NetPlayer> players, int localId) {
  Note n;
  n.event.kind = kind;
  n.event.room = room.info;
  n.roomSnapshot = true;
  n.players = std::move(players);
  // The one part of the snapshot that differs from member to member, which is why room notes are
  // built separately for each receiver.
  n.localId = localId;
  n.masterId = room.masterId;
  return n;
}

std::vector<RoomInfo> RoomRules::VisibleRooms(const std::string& version) const {
  std::vector<RoomInfo> out;
  for (const auto& r : rooms_)
    if (r->version == version && r->info.isVisible) out.push_back(r->info);
  return out;
}

// -- the lobby ----------------------------------------------------------------------------

void RoomRules::JoinLobby(Peer& p) {
  if (p.inLobby || p.room) return;
  p.inLobby = true;
  Lobby& lobby = lobbies_[p.version];
  lobby.waiting.insert(p.id);
  // The full list goes out just below, so the peer counts as having heard every change so far and
  // the next flush skips it unless something changes after this.
  p.listHeard = lobby.changes;
  Tell(p, StateNote(RoomEventKind::JoinedLobby, RoomClientState::InLobby));
  Tell(p, ListNote(VisibleRooms(p.version)));
}

void RoomRules::LeaveLobby(Peer& p) {
  if (!p.inLobby) return;
  p.inLobby = false;
  auto it = lobbies_.find(p.version);
  if (it == lobbies_.end()) return;
  it->second.waiting.erase(p.id);
  // A lobby lasts only while someone waits in it, and its change count starts over with the next
  // one. That does no harm, because each newcomer takes the current count when it joins.
  if (it->second.waiting.empty()) lobbies_.erase(it);
}

void RoomRules::LobbyChanged(const std::string& version) {
  auto it = lobbies_.find(version);
  if (it == lobbies_.end()) return;  // nobody waits there; a newcomer gets the list anyway
  // Several changes between two flushes cost each peer one list. Say the count is 4 when A joins;
  // a new room makes it 5, then B joins. The flush sends to A, which has heard 4, and skips B,
  // which has heard 5.
  ++it->second.changes;
  changedLobbies_.insert(version);
}

void RoomRules::FlushLobbies() {
  for (const std::string& version : changedLobbies_) {
    auto it = lobbies_.find(version);
    // The last peer may have left, and the lobby gone with it, after the version was marked.
    if (it == lobbies_.end()) continue;
    const Lobby& lobby = it->second;
    // Built at most once per version, and only when some peer needs it.
    std::optional<Note> list;
    for (RoomPeerId id : lobby.waiting) {
      // The lookup relies on Drop taking a peer out of its lobby before erasing it.
      Peer& p = peers_.at(id);
      if (p.listHeard >= lobby.changes) continue;  // joined since, with the list of now
      if (!list) list = ListNote(VisibleRooms(version));
      p.listHeard = lobby.changes;
      Tell(p, *list);
    }
  }
  changedLobbies_.clear();
}

// -- requests -----------------------------------------------------------------------------

RoomVerdict RoomRules::Handle(RoomPeerId id, Request r) {
  auto it = peers_.find(id);
  // Hello is the only request an unknown peer may make, and a known one may not repeat it.
  if (r.kind == RequestKind::Hello) return it == peers_.end() ? Hello(id, r) : kRefused;
  if (it == peers_.end()) return kRefused;
  Peer& p = it->second;
  switch (r.kind) {
    case RequestKind::Hello: break;
    case RequestKind::JoinLobby:
      if (p.inLobby || p.room) return kRefused;
      JoinLobby(p);
      return kDone;
    case RequestKind::CreateRoom: return CreateRoom(p, r);
    case RequestKind::JoinRoom: return JoinRoom(p, r);
    case RequestKind::JoinRandom: return JoinRandom(p, r);
    case RequestKind::LeaveRoom: return LeaveRoom(p);
    case RequestKind::SetNickName: return SetNickName(p, r);
    case RequestKind::SetRoomProperties: return SetRoomProperties(p, r);
    case RequestKind::SetPlayerProperties: return SetPlayerProperties(p, r);
    case RequestKind::SetRoomFlags: return SetRoomFlags(p, r);
    case RequestKind::RemoteCall: return RemoteCall(p, r);
    case RequestKind::Instantiate: return Instantiate(p, r);
    case RequestKind::Destroy: return Destroy(p, r);
    case RequestKind::Stream: return Stream(p, r);
  }
  return kRefused;
}

RoomVerdict RoomRules::Hello(RoomPeerId id, const Request& r) {
  // An empty version is one more lobby, as an empty nick is one more name.
  if (r.protocol != roomwire::kProtocolVersion || !IsValidNetName(r.text) || !IsValidNetName(r.nick)) return kRefused;
  // The entry is made only after the checks, so a refused hello leaves the peer unknown.
  Peer& p = peers_[id];
  p.id = id;
  p.version = r.text;
  p.nickName = r.nick;
  p.autoJoinLobby = r.autoJoinLobby;
  Tell(p, StateNote(RoomEventKind::Connected, RoomClientState::Connected));
  if (p.autoJoinLobby) JoinLobby(p);
  return kDone;
}

void RoomRules::Drop(RoomPeerId id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Peer& p = it->second;
  // Room and lobby must let go before the peer is erased: members point at the Peer itself, and
  // the lobby's waiting ids are looked up in peers_.
  if (p.room) RemoveFromRoom(p);
  LeaveLobby(p);
  peers_.erase(it);
}

void RoomRules::Enter(Peer& p, Room& room, bool created) {
  // A peer is in a lobby or in a room, not both. Leaving first also means the list change marked
  // at the end is not sent to the one who just entered.
  LeaveLobby(p);
  Member m;
  m.peer = &p;
  // The number only goes up, so a player who leaves and returns gets a new id, and the object ids
  // built from the old one stay out of use.
  m.id = room.nextPlayerId++;
  room.members.push_back(m);
  // 0 stands for no master, so the first to enter takes the role.
  if (room.masterId == 0) room.masterId = m.id;
  room.info.playerCount = static_cast<int>(room.members.size());
  p.room = &room;
  ++players_;
  const auto players = PlayersOf(room);
  // This note has neither a state nor a snapshot; the JoinedRoom note after it brings both.
  if (created) {
    Note n;
    n.event.kind = RoomEventKind::CreatedRoom;
    n.event.room = room.info;
    Tell(p, n);
  }
  // Must come before the object notes, because the client clears its objects on JoinedRoom.
  Note joined = RoomNote(RoomEventKind::JoinedRoom, room, players, m.id);
  joined.state = RoomClientState::InRoom;
  Tell(p, joined);
  // What the others made before this player came.
  for (const NetObject& object : room.objects) Tell(p, ObjectNote(RoomEventKind::ObjectInstantiated, object));
  const NetPlayer entered = PlayerOf(room, room.members.back());
  for (const Member& other : room.members) {
    if (other.peer == &p) continue;
    Note n = RoomNote(RoomEventKind::PlayerEntered, room, players, other.id);
    n.event.player = entered;
    Tell(*other.peer, n);
  }
  LobbyChanged(room.version);
}

// Serves both LeaveRoom and Drop, so it notifies only those who stay; LeaveRoom tells the leaver
// itself. The room may be destroyed by the time this returns.
void RoomRules::RemoveFromRoom(Peer& p) {
  Room& room = *p.room;
  p.room = nullptr;
  auto it = std::find_if(room.members.begin(), room.members.end(), [&](const Member& m) { return m.peer == &p; });
  if (it == room.members.end()) return;
  // Copied before the member is erased and the master replaced, so the note still shows whether
  // the leaver was master.
  const NetPlayer leaver = PlayerOf(room, *it);
  room.members.erase(it);
  --players_;
  room.info.playerCount = static_cast<int>(room.members.size());
  const std::vector<NetObject> gone = TakeObjectsOf(room.objects, leaver.id);
  const bool masterLeft = leaver.id == room.masterId;
  // Members are kept in order of entry, so the one there longest takes over: with players 1, 2 and
  // 3, player 2 follows when 1 leaves.
  if (masterLeft) room.masterId = room.members.empty() ? 0 : room.members.front().id;
  const auto players = PlayersOf(room);
  for (const Member& other : room.members) {
    for (const NetObject& object : gone) Tell(*other.peer, ObjectNote(RoomEventKind::ObjectDestroyed, object));
    // The snapshot here already names the new master; the MasterSwitched note that may follow
    // announces the change itself.
    Note left = RoomNote(RoomEventKind::PlayerLeft, room, players, other.id);
    left.event.player = leaver;
    Tell(*other.peer, left);
    if (masterLeft) {
      Note switched = RoomNote(RoomEventKind::MasterSwitched, room, players, other.id);
      switched.event.player = PlayerOf(room, room.members.front());
      Tell(*other.peer, switched);
    }
  }
  LobbyChanged(room.version);
  if (room.members.empty()) {
    // The index entry goes first, since its key is read from the room that the next statement
    // destroys. The room reference must not be used after that.
    roomIndex_.erase(std::pair<std::string, std::string>(room.version, room.info.name));
    std::erase_if(rooms_, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
  }
}

RoomVerdict RoomRules::CreateRoom(Peer& p, const Request& r) {
  const RoomOptions& o = r.options;
  if (p.room || !IsValidNetName(r.text) || o.maxPlayers < 0 || o.maxPlayers > kMaxRoomPlayers ||
      !AreValidNetProperties(o.properties))
    return kRefused;
  std::string name = r.text;
  // The counter is shared by all versions, and the loop steps over names peers have already
  // picked: if it stands at 6 and the name ending in 7 is taken, the room gets 8.
  if (name.empty()) {
    do {
      name = std::string(roomwire::kAutoRoomPrefix) + std::to_string(++roomsMade_);
    } while (FindRoom(p.version, name));
  }
  if (FindRoom(p.version, name)) {
    // The state in the note takes the client out of JoiningRoom, back to where it stood.
    Note failed = StateNote(RoomEventKind::CreateRoomFailed, OutsideState(p.inLobby));
    failed.event.reason = JoinFailReason::NameTaken;
    Tell(p, failed);
    return kDone;
  }
  auto room = std::make_unique<Room>();
  room->version = p.version;
  room->info.name = name;
  room->info.maxPlayers = o.maxPlayers;
  room->info.isOpen = o.isOpen;
  room->info.isVisible = o.isVisible;
  room->info.properties = o.properties;
  // The room lives on the heap, so this reference and the index pointer stay valid when rooms_
  // grows or the unique_ptr is moved.
  Room& ref = *room;
  rooms_.push_back(std::move(room));
  roomIndex_[{p.version, name}] = &ref;
  Enter(p, ref, true);
  return kDone;
}

RoomVerdict RoomRules::JoinRoom(Peer& p, const Request& r) {
  if (p.room || r.text.empty() || !IsValidNetName(r.text)) return kRefused;
  Room* room = FindRoom(p.version, r.text);
  JoinFailReason reason = JoinFailReason::None;
  // The order decides which reason is given: a room both closed and full reports RoomClosed.
  // Visibility is not checked, so a hidden room can be joined by name.
  if (!room)
    reason = JoinFailReason::NoSuchRoom;
  else if (!room->info.isOpen)
    reason = JoinFailReason::RoomClosed;
  else if (RoomIsFull(room->info))
    reason = JoinFailReason::RoomFull;
  if (reason != JoinFailReason::None) {
    Note failed = StateNote(RoomEventKind::JoinRoomFailed, OutsideState(p.inLobby));
    failed.event.reason = reason;
    Tell(p, failed);
    return kDone;
  }
  Enter(p, *room, false);
  return kDone;
}

RoomVerdict RoomRules::JoinRandom(Peer& p, const Request& r) {
  if (p.room || !AreValidNetProperties(r.properties)) return kRefused;
  // New rooms are added at the end, so the oldest one that matches is taken.
  for (auto& room : rooms_) {
    const RoomInfo& info = room->info;
    if (room->version == p.version && info.isOpen && info.isVisible && !RoomIsFull(info) &&
        HasAllProperties(info.properties, r.properties)) {
      Enter(p, *room, false);
      return kDone;
    }
  }
  Note failed = StateNote(RoomEventKind::JoinRandomFailed, OutsideState(p.inLobby));
  failed.event.reason = JoinFailReason::NoMatchingRoom;
  Tell(p, failed);
  return kDone;
}

RoomVerdict RoomRules::LeaveRoom(Peer& p) {
  if (!p.room) return kRefused;
  RemoveFromRoom(p);
  // Sent before the lobby is joined again, so the client sees LeftRoom, then JoinedLobby and the
  // list.
  Tell(p, StateNote(RoomEventKind::LeftRoom, RoomClientState::Connected));
  if (p.autoJoinLobby) JoinLobby(p);
  return kDone;
}

void RoomRules::TellRoomChange(const Room& room, RoomEventKind kind, const NetProperties& changed,
                               const NetPlayer* player) {
  const auto players = PlayersOf(room);
  // The sender is told as well, since its own view changes only through this note.
  for (const Member& m : room.members) {
    Note n = RoomNote(kind, room, players, m.id);
    n.event.properties = changed;
    if (player) n.event.player = *player;
    Tell(*m.peer, n);
  }
}

RoomVerdict RoomRules::SetNickName(Peer& p, const Request& r) {
  if (!IsValidNetName(r.text)) return kRefused;
  p.nickName = r.text;
  if (!p.room) return kDone;
  const Member* m = FindMember(*p.room, p);
  if (!m) return kDone;
  const NetPlayer changed = PlayerOf(*p.room, *m);
  // A rename travels as a property change with an empty set; the new name is in the player and in
  // the snapshot.
  TellRoomChange(*p.room, RoomEventKind::PlayerPropertiesChanged, {}, &changed);
  return kDone;
}

RoomVerdict RoomRules::SetRoomProperties(Peer& p, const Request& r) {
  if (!p.room || !AreValidNetProperties(r.properties)) return kRefused;
  Room& room = *p.room;
  // Looks at the current properties together with the change, and runs before the merge so that a
  // refusal leaves the room as it was.
  if (!PropertiesFit(room.info.properties, r.properties)) return kRefused;
  MergeProperties(room.info.properties, r.properties);
  TellRoomChange(room, RoomEventKind::RoomPropertiesChanged, r.properties, nullptr);
  // The lobby list shows a room's properties, so it is out of date now. Player properties are not
  // in it, and SetPlayerProperties marks nothing.
  LobbyChanged(room.version);
  return kDone;
}

RoomVerdict RoomRules::SetPlayerProperties(Peer& p, const Request& r) {
  if (!p.room || !AreValidNetProperties(r.properties)) return kRefused;
  Member* m = FindMember(*p.room, p);
  if (!m || !PropertiesFit(m->properties, r.properties)) return kRefused;
  MergeProperties(m->properties, r.properties);
  const NetPlayer changed = PlayerOf(*p.room, *m);
  TellRoomChange(*p.room, RoomEventKind::PlayerPropertiesChanged, r.properties, &changed);
  return kDone;
}

RoomVerdict RoomRules::SetRoomFlags(Peer& p, const Request& r) {
  if (!p.room) return kRefused;
  Room& room = *p.room;
  if (r.open) room.info.isOpen = *r.open;
  if (r.visible) room.info.isVisible = *r.visible;
  // No properties changed, so the set is empty; the new flags reach the members in the note's room
  // info.
  TellRoomChange(room, RoomEventKind::RoomPropertiesChanged, {}, nullptr);
  LobbyChanged(room.version);
  return kDone;
}

RoomVerdict RoomRules::RemoteCall(Peer& p, Request& r) {
  if (!p.room || r.viewId <= 0 || !IsValidRemoteMethodName(r.text) ||
      !ValidArgs(r.values, kMaxNetArgs, kMaxNetMessageBytes))
    return kRefused;
  Room& room = *p.room;
  const Member* sender = FindMember(room, p);
  if (!sender) return kRefused;
  Note n;
  n.event.kind = RoomEventKind::RemoteCall;
  n.event.senderId = sender->id;  // stamped here: a peer cannot speak for another
  n.event.viewId = r.viewId;
  n.event.method = std::move(r.text);
  n.event.args = std::move(r.values);
  // The list is shared with Stream and read while TellEach runs, so a sink must not call back into
  // Handle from there.
  recipients_.clear();
  for (const Member& m : room.members) {
    // With members 1, 2 and 3, master 1 and sender 2: All reaches all three, Others reaches 1 and
    // 3, Master reaches 1. A master that calls Master gets its own call back.
    const bool to = r.target == RpcTarget::All || (r.target == RpcTarget::Others && m.id != sender->id) ||
                    (r.target == RpcTarget::Master && m.id == room.masterId);
    if (to) recipients_.push_back(m.peer->id);
  }
  sink_.TellEach(recipients_, n);
  return kDone;
}

RoomVerdict RoomRules::Instantiate(Peer& p, const Request& r) {
  if (!p.room) return kRefused;
  Room& room = *p.room;
  const Member* owner = FindMember(room, p);
  NetObject object = r.object;
  // The client picks the id, so it has to be one that belongs to this player.
  if (!owner || !roomwire::IsObjectIdOf(object.id, owner->id) || object.prefabName.empty() ||
      !IsValidNetName(object.prefabName) || !ValidArgs(object.data, kMaxNetArgs, kMaxNetMessageBytes))
    return kRefused;
  if (std::any_of(room.objects.begin(), room.objects.end(), [&](const NetObject& o) { return o.id == object.id; }))
    return kRefused;
  // Set from the membership, whatever owner the request named.
  object.ownerId = owner->id;
  room.objects.push_back(object);
  // The sender is left out because its client stored the object when it sent the request.
  for (const Member& m : room.members)
    if (m.peer != &p) Tell(*m.peer, ObjectNote(RoomEventKind::ObjectInstantiated, object));
  return kDone;
}

RoomVerdict RoomRules::Destroy(Peer& p, const Request& r) {
  if (!p.room) return kRefused;
  Room& room = *p.room;
  const Member* owner = FindMember(room, p);
  const NetObject* object = owner ? OwnedObject(room, owner->id, r.object.id) : nullptr;
  if (!object) return kRefused;
  // A copy, because the erase below invalidates the pointer and the notes still need the object.
  const NetObject gone = *object;
  std::erase_if(room.objects, [&](const NetObject& o) { return o.id == gone.id; });
  for (const Member& m : room.members)
    if (m.peer != &p) Tell(*m.peer, ObjectNote(RoomEventKind::ObjectDestroyed, gone));
  return kDone;
}

RoomVerdict RoomRules::Stream(Peer& p, Request& r) {
  if (!p.room || !ValidArgs(r.values, kMaxStreamValuesPerTick, kMaxStreamBytesPerTick)) return kRefused;
  Room& room = *p.room;
  const Member* owner = FindMember(room, p);
  // Only the owner may stream for an object, and only while the room still has it.
  if (!owner || !OwnedObject(room, owner->id, r.object.id)) return kRefused;
  Note n;
  // This flag sends the values to the object's handler at the client, which then does not look at
  // the event kind.
  n.stream = true;
  n.event.kind = RoomEventKind::RemoteCall;
  n.event.senderId = owner->id;
  n.event.object.id = r.object.id;
  n.event.args = std::move(r.values);
  recipients_.clear();
  for (const Member& m : room.members)
    if (m.peer != &p) recipients_.push_back(m.peer->id);
  sink_.TellEach(recipients_, n);
  return kDone;
}

}  // namespace bw
