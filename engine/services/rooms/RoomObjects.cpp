/*
 * Keeps a client's picture of its room: objects and stream handlers in two maps keyed by object
 * id, and a view that notes update. A handler is stored only for a known object and goes when the
 * object does, so handlers_ holds no id that objects_ lacks. Handlers are copied before they run,
 * because they may change these maps.
 */
#include "engine/services/rooms/RoomObjects.h"

namespace bw {

void RoomObjects::Clear() {
  objects_.clear();
  handlers_.clear();
}

void RoomObjects::Put(const NetObject& object) { objects_[object.id] = object; }

void RoomObjects::Remove(int objectId) {
  objects_.erase(objectId);
  handlers_.erase(objectId);
}

const NetObject* RoomObjects::Find(int objectId) const {
  auto it = objects_.find(objectId);
  return it == objects_.end() ? nullptr : &it->second;
}

std::vector<NetObject> RoomObjects::List() const {
  std::vector<NetObject> out;
  for (const auto& [id, object] : objects_) out.push_back(object);
  return out;
}

void RoomObjects::SetHandler(int objectId, StreamHandler handler) {
  if (!handler) {
    handlers_.erase(objectId);
    return;
  }
  if (objects_.contains(objectId)) handlers_[objectId] = std::move(handler);
}

void RoomObjects::Deliver(int objectId, NetValues values) {
  auto it = handlers_.find(objectId);
  if (it == handlers_.end() || !objects_.contains(objectId)) return;
  StreamHandler handler = it->second;  // it may remove itself
  NetStream stream(false, std::move(values));
  handler(stream);
}

void RoomView::ClearRoom() {
  room.reset();
  players.clear();
  localId = 0;
  masterId = 0;
  objects.Clear();
}

void RoomView::Apply(roomwire::Note& note) {
  if (note.state) state = *note.state;
  if (note.roomList) roomList = std::move(*note.roomList);
  if (note.roomSnapshot) {
    // A snapshot replaces the whole player list and both ids. localId must be set before the
    // isLocal marks are worked out, here and on the event's player.
    room = note.event.room;
    localId = note.localId;
    masterId = note.masterId;
    players = std::move(note.players);
    for (auto& p : players) p.isLocal = p.id == localId;
  }
  RoomEvent& e = note.event;
  // Id 0 means no player. Without that test an event carrying none would match localId outside a
  // room, where it is 0 too.
  e.player.isLocal = e.player.id != 0 && e.player.id == localId;
  switch (e.kind) {
    case RoomEventKind::JoinedRoom:
      objects.Clear();
      break;
    case RoomEventKind::ObjectInstantiated:
      objects.Put(e.object);
      break;
    case RoomEventKind::ObjectDestroyed:
      objects.Remove(e.object.id);
      break;
    case RoomEventKind::LeftRoom:
      ClearRoom();
      break;
    case RoomEventKind::Disconnected:
      ClearRoom();
      roomList.clear();
      break;
    default:
      break;
  }
}

void RoomObjects::Collect(int ownerId, const std::function<bool()>& stillOn,
                          const std::function<void(int, NetValues)>& send) {
  // Ids are gathered first because a handler may destroy objects or clear the room, which would
  // invalidate an iterator over the map. For the same reason each id is looked up again below.
  std::vector<int> owned;
  for (const auto& [id, object] : objects_) {
    if (object.ownerId == ownerId && handlers_.contains(id)) owned.push_back(id);
  }
  for (int id : owned) {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) continue;
    StreamHandler handler = it->second;
    NetStream stream(true);
    handler(stream);
    if (stream.Count() > 0 && objects_.contains(id) && stillOn()) send(id, stream.TakeValues());
  }
}

}  // namespace bw
