/*
 * Runs a multiplayer room service in memory, with one cloud object as the server and any number of
 * clients attached to it. A client call is recorded, checked against the client's own view and
 * passed straight to the cloud, which changes its rooms at once. The cloud answers by queueing
 * notes in the inboxes of the clients concerned, and each client applies them to its view and
 * emits their events in its own Pump. A view can therefore lag behind the cloud, which is why many
 * checks are made on both sides. Cloud and clients hold raw pointers to each other, and both
 * destructors undo that link.
 */
#include "engine/services/FakeRoomClient.h"

#include <algorithm>
#include <utility>

namespace bw {
namespace {

// Carries no room snapshot, only the object, so it can be sent to several members unchanged.
roomwire::Note ObjectNote(RoomEventKind kind, const NetObject& object) {
  roomwire::Note note;
  note.event.kind = kind;
  note.event.object = object;
  return note;
}

const char* TargetName(RpcTarget t) {
  switch (t) {
    case RpcTarget::All: return "All";
    case RpcTarget::Others: return "Others";
    case RpcTarget::Master: return "Master";
  }
  return "?";
}





}  // namespace

// ---------------------------------------------------------------------------------------
// Cloud

FakeRoomCloud::~FakeRoomCloud() {
  // Clients may outlive the cloud. Connected ones find a Disconnected note at their next Pump, and
  // the null pointer makes their later calls fail and keeps their destructors away from the dead
  // cloud.
  for (FakeRoomClient* client : clients_) {
    if (connections_.contains(client)) {
      roomwire::Note note;
      note.event.kind = RoomEventKind::Disconnected;
      note.event.cause = DisconnectCause::ServerClosed;
      note.state = RoomClientState::Disconnected;
      client->Tell(std::move(note));
    }
    client->cloud_ = nullptr;
  }
}

FakeRoomCloud::Connection* FakeRoomCloud::Find(FakeRoomClient& c) {
  auto it = connections_.find(&c);
  return it == connections_.end() ? nullptr : &it->second;
}

// Rooms are kept apart by app version, so the same name may exist once under each version.
FakeRoomCloud::Room* FakeRoomCloud::FindRoom(const std::string& version, std::string_view name) {
  for (auto& room : rooms_) {
    if (room->version == version && room->info.name == name) return room.get();
  }
  return nullptr;
}

FakeRoomCloud::Member* FakeRoomCloud::FindMember(Room& room, FakeRoomClient& c) {
  for (auto& m : room.members) {
    if (m.client == &c) return &m;
  }
  return nullptr;
}

NetPlayer FakeRoomCloud::PlayerOf(const Room& room, const Member& m) const {
  NetPlayer p;
  p.id = m.id;
  p.nickName = m.nickName;
  // Worked out from the room's current master, so callers must settle masterId before building
  // players that are to show the new one.
  p.isMaster = m.id == room.masterId;
  p.properties = m.properties;
  return p;
}

std::vector<NetPlayer> FakeRoomCloud::PlayersOf(const Room& room) const {
  std::vector<NetPlayer> out;
  for (const auto& m : room.members) out.push_back(PlayerOf(room, m));
  return out;
}

std::vector<RoomInfo> FakeRoomCloud::VisibleRooms(const std::string& version) const {
  std::vector<RoomInfo> out;
  for (const auto& room : rooms_) {
    // Closed and full rooms stay in the list; only hidden rooms and those of another app version
    // are left out.
    if (room->version == version && room->info.isVisible) out.push_back(room->info);
  }
  return out;
}

std::vector<RoomInfo> FakeRoomCloud::Rooms() const {
  std::vector<RoomInfo> out;
  for (const auto& room : rooms_) out.push_back(room->info);
  return out;
}

void FakeRoomCloud::TellLobby(const std::string& version) {
  for (auto& [client, conn] : connections_) {
    // Each lobby client gets the whole current list rather than a difference, so this must run
    // after the room has changed.
    if (conn.version != version || !conn.inLobby) continue;
    roomwire::Note note;
    note.event.kind = RoomEventKind::RoomListUpdated;
    note.roomList = VisibleRooms(version);
    client->Tell(std::move(note));
  }
}

// A note for a member that also brings its view of the room up to date.
static roomwire::Note MakeRoomNote(RoomEventKind kind, const RoomInfo& info, std::vector<NetPlayer> players,
                                     int localId, int masterId) {
  // `players` and `masterId` are the same for all receivers, but `localId` must be the receiver's
  // own id, which is why callers build one note per member.
  roomwire::Note note;
  note.event.kind = kind;
  note.event.room = info;
  note.roomSnapshot = true;
  note.players = std::move(players);
  note.localId = localId;
  note.masterId = masterId;
  return note;
}

void FakeRoomCloud::Connect(FakeRoomClient& c, const ConnectSettings& settings) {
  // No connection is stored here, so whatever the client asks of the cloud afterwards finds
  // nothing and is ignored.
  if (!reachable_) {
    roomwire::Note note;
    note.event.kind = RoomEventKind::Disconnected;
    note.event.cause = DisconnectCause::ServerUnreachable;
    note.state = RoomClientState::Disconnected;
    c.Tell(std::move(note));
    return;
  }
  Connection conn;
  conn.version = settings.appVersion;
  conn.autoJoinLobby = settings.autoJoinLobby;
  conn.nickName = c.nickName_;
  // Stored before any note goes out, because JoinLobby below looks the connection up again.
  connections_[&c] = conn;

  roomwire::Note connected;
  connected.event.kind = RoomEventKind::Connected;
  connected.state = RoomClientState::Connected;
  c.Tell(std::move(connected));
  if (settings.autoJoinLobby) JoinLobby(c);
}

void FakeRoomCloud::JoinLobby(FakeRoomClient& c) {
  Connection* conn = Find(c);
  // A client's view may still say Connected while the cloud already has it in the lobby, for
  // example inside its Connected handler after an automatic join. This test keeps that from
  // producing a second JoinedLobby.
  if (!conn || conn->inLobby || conn->room) return;
  conn->inLobby = true;
  roomwire::Note joined;
  joined.event.kind = RoomEventKind::JoinedLobby;
  joined.state = RoomClientState::InLobby;
  c.Tell(std::move(joined));
  roomwire::Note list;
  list.event.kind = RoomEventKind::RoomListUpdated;
  list.roomList = VisibleRooms(conn->version);
  c.Tell(std::move(list));
}

void FakeRoomCloud::Disconnect(FakeRoomClient& c, DisconnectCause cause, bool tellClient) {
  Connection* conn = Find(c);
  // A second disconnect finds no connection and so sends no second event.
  if (!conn) return;
  // Leaving the room comes before the erase, since it works on the connection and tells the
  // remaining members. `tellClient` is false only from the client's destructor, where nobody is
  // left to read the note.
  if (conn->room) RemoveFromRoom(c, *conn);
  connections_.erase(&c);
  if (!tellClient) return;
  roomwire::Note note;
  note.event.kind = RoomEventKind::Disconnected;
  note.event.cause = cause;
  note.state = RoomClientState::Disconnected;
  c.Tell(std::move(note));
}

void FakeRoomCloud::DropClient(FakeRoomClient& client, DisconnectCause cause) { Disconnect(client, cause, true); }

void FakeRoomCloud::CreateRoom(FakeRoomClient& c, std::string_view name, const RoomOptions& options) {
  Connection* conn = Find(c);
  if (!conn || conn->room) return;
  std::string roomName(name);
  if (roomName.empty()) {
    // Skips names already in use: if someone named a room \"room-1\" by hand, the counter moves on
    // and this one becomes \"room-2\".
    do {
      roomName = "room-" + std::to_string(++roomsMade_);
    } while (FindRoom(conn->version, roomName));
  }
  if (FindRoom(conn->version, roomName)) {
    roomwire::Note failed;
    failed.event.kind = RoomEventKind::CreateRoomFailed;
    failed.event.reason = JoinFailReason::NameTaken;
    // The client set itself to JoiningRoom before asking, so the failure has to bring back the
    // state it came from. Lobby membership was not touched, and the connection still knows it.
    failed.state = conn->inLobby ? RoomClientState::InLobby : RoomClientState::Connected;
    c.Tell(std::move(failed));
    return;
  }
  auto room = std::make_unique<Room>();
  room->version = conn->version;
  room->info.name = roomName;
  room->info.maxPlayers = options.maxPlayers;
  room->info.isOpen = options.isOpen;
  room->info.isVisible = options.isVisible;
  room->info.properties = options.properties;
  Room& r = *room;
  // The room lives behind a unique_ptr, so `r` and the pointers in connections stay valid while
  // the list of rooms grows.
  rooms_.push_back(std::move(room));
  Enter(c, *conn, r, true);
}

void FakeRoomCloud::JoinRoom(FakeRoomClient& c, std::string_view name) {
  Connection* conn = Find(c);
  if (!conn || conn->room) return;
  Room* room = FindRoom(conn->version, name);
  JoinFailReason reason = JoinFailReason::None;
  // The first reason that applies is reported, so a room both closed and full gives RoomClosed.
  // Visibility is not tested: a hidden room can be joined by anyone who knows its name.
  if (!room) {
    reason = JoinFailReason::NoSuchRoom;
  } else if (!room->info.isOpen) {
    reason = JoinFailReason::RoomClosed;
  } else if (RoomIsFull(room->info)) {
    reason = JoinFailReason::RoomFull;
  }
  if (reason != JoinFailReason::None) {
    roomwire::Note failed;
    failed.event.kind = RoomEventKind::JoinRoomFailed;
    failed.event.reason = reason;
    failed.state = conn->inLobby ? RoomClientState::InLobby : RoomClientState::Connected;
    c.Tell(std::move(failed));
    return;
  }
  Enter(c, *conn, *room, false);
}

void FakeRoomCloud::JoinRandomRoom(FakeRoomClient& c, const NetProperties& expected) {
  Connection* conn = Find(c);
  if (!conn || conn->room) return;
  // Takes the first match in the order the rooms were made, so the outcome is repeatable. Unlike a
  // join by name, hidden rooms are passed over.
  for (auto& room : rooms_) {
    const RoomInfo& info = room->info;
    if (room->version == conn->version && info.isOpen && info.isVisible && !RoomIsFull(info) &&
        HasAllProperties(info.properties, expected)) {
      Enter(c, *conn, *room, false);
      return;
    }
  }
  roomwire::Note failed;
  failed.event.kind = RoomEventKind::JoinRandomFailed;
  failed.event.reason = JoinFailReason::NoMatchingRoom;
  failed.state = conn->inLobby ? RoomClientState::InLobby : RoomClientState::Connected;
  c.Tell(std::move(failed));
}

void FakeRoomCloud::Enter(FakeRoomClient& c, Connection& conn, Room& room, bool created) {
  Member m;
  m.client = &c;
  // Ids only count up within a room, so a player who leaves and returns gets a new one.
  m.id = room.nextPlayerId++;
  m.nickName = conn.nickName;
  room.members.push_back(m);
  // A masterId of 0 means nobody holds the role, so the first to enter takes it.
  if (room.masterId == 0) room.masterId = m.id;
  room.info.playerCount = static_cast<int>(room.members.size());
  conn.room = &room;
  // From here on the client gets no more room lists until it joins the lobby again.
  conn.inLobby = false;

  // Taken after the newcomer and the master are in place, so all notes below show the same,
  // complete list.
  const auto players = PlayersOf(room);
  // The creator hears CreatedRoom first, then JoinedRoom like anyone else; only the second carries
  // the snapshot and the InRoom state.
  if (created) {
    roomwire::Note note;
    note.event.kind = RoomEventKind::CreatedRoom;
    note.event.room = room.info;
    c.Tell(std::move(note));
  }
  roomwire::Note joined = MakeRoomNote(RoomEventKind::JoinedRoom, room.info, players, m.id, room.masterId);
  joined.state = RoomClientState::InRoom;
  c.Tell(std::move(joined));
  // What the others made before this player came.
  for (const NetObject& object : room.objects) c.Tell(ObjectNote(RoomEventKind::ObjectInstantiated, object));
  const NetPlayer entered = PlayerOf(room, m);
  for (const Member& other : room.members) {
    if (other.client == &c) continue;
    roomwire::Note note = MakeRoomNote(RoomEventKind::PlayerEntered, room.info, players, other.id, room.masterId);
    note.event.player = entered;
    other.client->Tell(std::move(note));
  }
  // Sent even for a hidden room, whose list then simply does not contain it.
  TellLobby(room.version);
}

void FakeRoomCloud::RemoveFromRoom(FakeRoomClient& c, Connection& conn) {
  Room& room = *conn.room;
  // Cleared before the search, so the connection no longer points at the room even if the early
  // return is taken.
  conn.room = nullptr;
  auto it = std::find_if(room.members.begin(), room.members.end(), [&](const Member& m) { return m.client == &c; });
  if (it == room.members.end()) return;
  // Copied before the erase and before the role passes on, so the leaver is still marked as master
  // if it was.
  const NetPlayer leaver = PlayerOf(room, *it);
  room.members.erase(it);
  room.info.playerCount = static_cast<int>(room.members.size());

  // Objects do not outlast their owner's stay: the others hear of each one's destruction before
  // they hear PlayerLeft.
  const std::vector<NetObject> gone = TakeObjectsOf(room.objects, leaver.id);
  const bool masterLeft = leaver.id == room.masterId;
  // Members are kept in order of entry, so the role goes to whoever has been in longest: with ids
  // 1, 2 and 3, when 1 leaves 2 takes over. An empty room goes back to 0.
  if (masterLeft) room.masterId = room.members.empty() ? 0 : room.members.front().id;

  const auto players = PlayersOf(room);
  for (const Member& other : room.members) {
    for (const NetObject& object : gone) other.client->Tell(ObjectNote(RoomEventKind::ObjectDestroyed, object));
    roomwire::Note left = MakeRoomNote(RoomEventKind::PlayerLeft, room.info, players, other.id, room.masterId);
    left.event.player = leaver;
    other.client->Tell(std::move(left));
    // The PlayerLeft snapshot already names the new master; this separate event follows it so that
    // listeners can react to the switch.
    if (masterLeft) {
      roomwire::Note switched =
          MakeRoomNote(RoomEventKind::MasterSwitched, room.info, players, other.id, room.masterId);
      switched.event.player = PlayerOf(room, room.members.front());
      other.client->Tell(std::move(switched));
    }
  }
  // Copied because the erase below destroys the room and its string; `room` must not be used after
  // it.
  const std::string version = room.version;
  if (room.members.empty()) {
    std::erase_if(rooms_, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
  }
  TellLobby(version);
}

void FakeRoomCloud::LeaveRoom(FakeRoomClient& c) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return;
  RemoveFromRoom(c, *conn);
  roomwire::Note left;
  left.event.kind = RoomEventKind::LeftRoom;
  left.state = RoomClientState::Connected;
  c.Tell(std::move(left));
  // Runs after the room was updated or removed, so the list the leaver gets no longer counts it as
  // a player there.
  if (conn->autoJoinLobby) JoinLobby(c);
}

void FakeRoomCloud::SetNickName(FakeRoomClient& c, std::string_view nickName) {
  Connection* conn = Find(c);
  if (!conn) return;
  // The connection keeps the name for rooms entered later; the member entry holds its own copy and
  // is updated separately below.
  conn->nickName = std::string(nickName);
  if (!conn->room) return;
  Room& room = *conn->room;
  Member* m = FindMember(room, c);
  if (!m) return;
  m->nickName = conn->nickName;
  const auto players = PlayersOf(room);
  const NetPlayer changed = PlayerOf(room, *m);
  // The player who changed the name is told as well, and learns of it through its inbox like the
  // rest.
  for (const Member& member : room.members) {
    roomwire::Note note =
        MakeRoomNote(RoomEventKind::PlayerPropertiesChanged, room.info, players, member.id, room.masterId);
    note.event.player = changed;
    member.client->Tell(std::move(note));
  }
}

void FakeRoomCloud::SetRoomProperties(FakeRoomClient& c, const NetProperties& properties) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return;
  Room& room = *conn->room;
  // Checked again although the client did so, because another member may have added properties
  // that the client's view does not show yet.
  if (!PropertiesFit(room.info.properties, properties)) return;
  MergeProperties(room.info.properties, properties);
  const auto players = PlayersOf(room);
  for (const Member& member : room.members) {
    roomwire::Note note =
        MakeRoomNote(RoomEventKind::RoomPropertiesChanged, room.info, players, member.id, room.masterId);
    // The event carries only what was set, while the snapshot holds the merged result.
    note.event.properties = properties;
    member.client->Tell(std::move(note));
  }
  TellLobby(room.version);
}

void FakeRoomCloud::SetPlayerProperties(FakeRoomClient& c, const NetProperties& properties) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return;
  Room& room = *conn->room;
  Member* m = FindMember(room, c);
  if (!m || !PropertiesFit(m->properties, properties)) return;
  MergeProperties(m->properties, properties);
  // Built after the merge so that the snapshot and the event's player agree. Lobby clients get no
  // new list for this change.
  const auto players = PlayersOf(room);
  const NetPlayer changed = PlayerOf(room, *m);
  for (const Member& member : room.members) {
    roomwire::Note note =
        MakeRoomNote(RoomEventKind::PlayerPropertiesChanged, room.info, players, member.id, room.masterId);
    note.event.player = changed;
    note.event.properties = properties;
    member.client->Tell(std::move(note));
  }
}

void FakeRoomCloud::SetRoomFlags(FakeRoomClient& c, std::optional<bool> open, std::optional<bool> visible) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return;
  Room& room = *conn->room;
  // An empty optional leaves that flag alone, so one call can change either without knowing the
  // other.
  if (open) room.info.isOpen = *open;
  if (visible) room.info.isVisible = *visible;
  const auto players = PlayersOf(room);
  for (const Member& member : room.members) {
    member.client->Tell(MakeRoomNote(RoomEventKind::RoomPropertiesChanged, room.info, players, member.id, room.masterId));
  }
  TellLobby(room.version);
}

void FakeRoomCloud::SendRemoteCall(FakeRoomClient& c, int viewId, std::string_view method, RpcTarget target,
                                   const NetValues& args) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return;
  Room& room = *conn->room;
  Member* sender = FindMember(room, c);
  if (!sender) return;
  const int senderId = sender->id;
  for (const Member& m : room.members) {
    // With members 1, 2 and 3, master 1 and sender 2, All reaches 1, 2 and 3, Others reaches 1 and
    // 3, and Master reaches 1. A master that targets Master gets its own call back, through its
    // inbox.
    const bool to = target == RpcTarget::All || (target == RpcTarget::Others && m.id != senderId) ||
                    (target == RpcTarget::Master && m.id == room.masterId);
    if (!to) continue;
    roomwire::Note note;
    note.event.kind = RoomEventKind::RemoteCall;
    note.event.senderId = senderId;
    note.event.viewId = viewId;
    note.event.method = std::string(method);
    note.event.args = args;
    m.client->Tell(std::move(note));
  }
}

void FakeRoomCloud::TellOthersAbout(Room& room, const FakeRoomClient& except, RoomEventKind kind,
                                    const NetObject& object) {
  for (const Member& m : room.members)
    if (m.client != &except) m.client->Tell(ObjectNote(kind, object));
}

int FakeRoomCloud::Instantiate(FakeRoomClient& c, NetObject object) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return 0;
  Room& room = *conn->room;
  Member* owner = FindMember(room, c);
  // Counts objects ever made during this stay, not those alive, so destroying one does not give
  // its place back.
  if (!owner || owner->objectsMade >= kMaxObjectsPerPlayer) return 0;
  // The owner's id fills the thousands: the third object of player 2 gets 2003. Ids stay distinct
  // only while kMaxObjectsPerPlayer is at most 1000; beyond that, player 2's would run into player
  // 3's.
  object.id = owner->id * 1000 + ++owner->objectsMade;
  object.ownerId = owner->id;
  room.objects.push_back(object);
  TellOthersAbout(room, c, RoomEventKind::ObjectInstantiated, object);
  return object.id;
}

bool FakeRoomCloud::Destroy(FakeRoomClient& c, int objectId) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return false;
  Room& room = *conn->room;
  Member* owner = FindMember(room, c);
  auto it = std::find_if(room.objects.begin(), room.objects.end(), [&](const NetObject& o) { return o.id == objectId; });
  // Only the owner may destroy an object; being master gives no right to it.
  if (!owner || it == room.objects.end() || it->ownerId != owner->id) return false;
  // Copied out because the erase ends the element that the notes still have to describe.
  const NetObject object = *it;
  room.objects.erase(it);
  TellOthersAbout(room, c, RoomEventKind::ObjectDestroyed, object);
  return true;
}

void FakeRoomCloud::Stream(FakeRoomClient& c, int objectId, NetValues values) {
  Connection* conn = Find(c);
  if (!conn || !conn->room) return;
  Room& room = *conn->room;
  Member* owner = FindMember(room, c);
  // Values for an object that is gone or belongs to someone else are dropped without a word to the
  // sender.
  const bool owns = owner && std::any_of(room.objects.begin(), room.objects.end(), [&](const NetObject& o) {
                      return o.id == objectId && o.ownerId == owner->id;
                    });
  if (!owns) return;
  for (const Member& m : room.members) {
    if (m.client != &c) m.client->TellStream(objectId, values);
  }
}

// ---------------------------------------------------------------------------------------
// Client

FakeRoomClient::FakeRoomClient(FakeRoomCloud& cloud) : cloud_(&cloud) { cloud.clients_.push_back(this); }

FakeRoomClient::~FakeRoomClient() {
  if (!cloud_) return;
  // Takes the player out of its room so the others see it leave, then the erase removes the
  // pointer the cloud's destructor would otherwise follow.
  cloud_->Disconnect(*this, DisconnectCause::Timeout, false);
  std::erase(cloud_->clients_, this);
}

void FakeRoomClient::Tell(Note note) {
  // Queued rather than applied, so no event handler runs while the cloud is in the middle of
  // changing a room or walking its members.
  inbox_.Post([this, note = std::move(note)]() mutable { Apply(note); });
}

void FakeRoomClient::TellStream(int objectId, NetValues values) {
  // Stream values use the same inbox as notes but go straight to the object store, with no event.
  inbox_.Post([this, objectId, values = std::move(values)]() mutable { view_.objects.Deliver(objectId, std::move(values)); });
}

void FakeRoomClient::Apply(Note& note) {
  // The view changes first, so a handler that questions the client sees the state the event
  // describes.
  view_.Apply(note);
  Emit(note.event);
}

void FakeRoomClient::Pump() {
  inbox_.Run();
  // Read after the inbox has run, since a note just delivered may have ended the stay in the room.
  // The same test is handed to Collect below because a stream handler may itself leave or
  // disconnect.
  if (view_.state != RoomClientState::InRoom || !cloud_) return;
  // Send tick: each owned object with a handler may write this tick's values.
  view_.objects.Collect(
      view_.localId, [this] { return view_.state == RoomClientState::InRoom && cloud_; },
      [this](int id, NetValues values) { cloud_->Stream(*this, id, std::move(values)); });
}

bool FakeRoomClient::Connect(const ConnectSettings& settings) {
  calls_.Record("Connect", {settings.appVersion});
  if (!cloud_ || view_.state != RoomClientState::Disconnected || !IsValidNetName(settings.appVersion)) return false;
  settings_ = settings;
  // True means only that the request went out; success or failure comes as an event from a later
  // Pump.
  view_.state = RoomClientState::Connecting;
  cloud_->Connect(*this, settings);
  return true;
}

void FakeRoomClient::Disconnect() {
  calls_.Record("Disconnect");
  // The view keeps its state until the note is applied, so a Connect made before the next Pump is
  // refused.
  if (cloud_) cloud_->Disconnect(*this, DisconnectCause::ClientRequest, true);
}

bool FakeRoomClient::SetNickName(std::string_view nickName) {
  calls_.Record("SetNickName", {std::string(nickName)});
  if (!IsValidNetName(nickName)) return false;
  // Kept even without a connection; the cloud copies it when the client connects.
  nickName_ = std::string(nickName);
  if (cloud_) cloud_->SetNickName(*this, nickName);
  return true;
}

bool FakeRoomClient::JoinLobby() {
  calls_.Record("JoinLobby");
  if (!cloud_ || view_.state != RoomClientState::Connected) return false;
  cloud_->JoinLobby(*this);
  return true;
}

bool FakeRoomClient::CanAskForRoom() const {
  // JoiningRoom is not accepted, so a second request is refused until the answer to the first has
  // been pumped.
  return cloud_ && (view_.state == RoomClientState::Connected || view_.state == RoomClientState::InLobby);
}

bool FakeRoomClient::CreateRoom(std::string_view name, const RoomOptions& options) {
  calls_.Record("CreateRoom", {std::string(name), std::to_string(options.maxPlayers)});
  if (!CanAskForRoom() || !IsValidNetName(name) || options.maxPlayers < 0 || options.maxPlayers > kMaxRoomPlayers ||
      !AreValidNetProperties(options.properties)) {
    return false;
  }
  // Set before the cloud is asked; the note that answers moves it on to InRoom or back.
  view_.state = RoomClientState::JoiningRoom;
  cloud_->CreateRoom(*this, name, options);
  return true;
}

bool FakeRoomClient::JoinRoom(std::string_view name) {
  calls_.Record("JoinRoom", {std::string(name)});
  // An empty name is refused explicitly here, whereas CreateRoom has no such test and leaves the
  // cloud to make one up.
  if (!CanAskForRoom() || name.empty() || !IsValidNetName(name)) return false;
  view_.state = RoomClientState::JoiningRoom;
  cloud_->JoinRoom(*this, name);
  return true;
}

bool FakeRoomClient::JoinRandomRoom(const NetProperties& expected) {
  calls_.Record("JoinRandomRoom");
  if (!CanAskForRoom() || !AreValidNetProperties(expected)) return false;
  view_.state = RoomClientState::JoiningRoom;
  cloud_->JoinRandomRoom(*this, expected);
  return true;
}

bool FakeRoomClient::LeaveRoom() {
  calls_.Record("LeaveRoom");
  if (!cloud_ || view_.state != RoomClientState::InRoom) return false;
  // Stops streaming and room calls at once, although LeftRoom is only delivered by a later Pump.
  view_.state = RoomClientState::LeavingRoom;
  cloud_->LeaveRoom(*this);
  return true;
}

std::optional<NetPlayer> FakeRoomClient::FindPlayer(int playerId) const { return FindPlayerIn(view_.players, playerId); }

bool FakeRoomClient::SetRoomProperties(const NetProperties& properties) {
  calls_.Record("SetRoomProperties");
  if (!cloud_ || view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  // Tested against the local view so the caller gets false right away; the cloud has the last word
  // with the current properties.
  if (view_.room && !PropertiesFit(view_.room->properties, properties)) return false;
  cloud_->SetRoomProperties(*this, properties);
  return true;
}

bool FakeRoomClient::SetLocalPlayerProperties(const NetProperties& properties) {
  calls_.Record("SetLocalPlayerProperties");
  if (!cloud_ || view_.state != RoomClientState::InRoom || !AreValidNetProperties(properties)) return false;
  // If the view has no entry for the local player, the size test is left to the cloud.
  if (auto me = FindPlayer(view_.localId);
      me && !PropertiesFit(me->properties, properties)) {
    return false;
  }
  cloud_->SetPlayerProperties(*this, properties);
  return true;
}

bool FakeRoomClient::SetRoomOpen(bool open) {
  calls_.Record("SetRoomOpen", {open ? "true" : "false"});
  if (!cloud_ || view_.state != RoomClientState::InRoom) return false;
  cloud_->SetRoomFlags(*this, open, std::nullopt);
  return true;
}

bool FakeRoomClient::SetRoomVisible(bool visible) {
  calls_.Record("SetRoomVisible", {visible ? "true" : "false"});
  if (!cloud_ || view_.state != RoomClientState::InRoom) return false;
  cloud_->SetRoomFlags(*this, std::nullopt, visible);
  return true;
}

bool FakeRoomClient::SendRemoteCall(int viewId, std::string_view method, RpcTarget target, NetValues args) {
  calls_.Record("SendRemoteCall", {std::to_string(viewId), std::string(method), TargetName(target)});
  // View ids start at 1, and the arguments are limited both in number and in total bytes.
  if (!cloud_ || view_.state != RoomClientState::InRoom || viewId <= 0 || !IsValidRemoteMethodName(method) ||
      args.size() > kMaxNetArgs || NetValuesBytes(args) > kMaxNetMessageBytes) {
    return false;
  }
  cloud_->SendRemoteCall(*this, viewId, method, target, args);
  return true;
}

int FakeRoomClient::InstantiateObject(std::string_view prefabName, Vec3 position, Vec3 rotation, int group,
                                      NetValues data) {
  calls_.Record("InstantiateObject", {std::string(prefabName)});
  if (!cloud_ || view_.state != RoomClientState::InRoom || prefabName.empty() || !IsValidNetName(prefabName) ||
      data.size() > kMaxNetArgs || NetValuesBytes(data) > kMaxNetMessageBytes) {
    return 0;
  }
  NetObject object;
  object.prefabName = std::string(prefabName);
  object.position = position;
  object.rotation = rotation;
  object.group = group;
  object.data = std::move(data);
  // The cloud fills in the id and owner on its own copy, so both are set again on this one.
  // Putting it in the view here lets the caller use the object before the next Pump, and no note
  // would bring it otherwise.
  const int id = cloud_->Instantiate(*this, object);
  if (id == 0) return 0;
  object.id = id;
  object.ownerId = view_.localId;
  view_.objects.Put(object);
  return id;
}

bool FakeRoomClient::DestroyObject(int objectId) {
  calls_.Record("DestroyObject", {std::to_string(objectId)});
  const NetObject* object = view_.objects.Find(objectId);
  if (!cloud_ || view_.state != RoomClientState::InRoom || !object || object->ownerId != view_.localId) return false;
  // The view lets go of the object only once the cloud agrees, so a refusal leaves it in place.
  if (!cloud_->Destroy(*this, objectId)) return false;
  view_.objects.Remove(objectId);
  return true;
}

std::vector<NetObject> FakeRoomClient::Objects() const { return view_.objects.List(); }

void FakeRoomClient::SetStreamHandler(int objectId, StreamHandler handler) {
  view_.objects.SetHandler(objectId, std::move(handler));
}

}  // namespace bw
