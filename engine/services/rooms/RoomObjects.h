#pragma once
// What a room client knows of the room it is in, kept the same way by the relay's client
// and the scripted one: the objects and the stream handlers set on them, and the view the
// relay's notes update.
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/services/RoomClient.h"
#include "engine/services/rooms/wire/RoomWire.h"

namespace bw {

class RoomObjects {
 public:
  void Clear();
  void Put(const NetObject& object);
  // The object and its handler.
  void Remove(int objectId);
  const NetObject* Find(int objectId) const;
  std::vector<NetObject> List() const;
  // An empty handler removes the object's; a handler for an unknown object is dropped.
  void SetHandler(int objectId, StreamHandler handler);

  // Hands values that arrived for the object to its handler, if it has one.
  void Deliver(int objectId, NetValues values);
  // The send tick: the handler of each object `ownerId` owns writes this tick's values, and
  // `send` gets those that wrote some while the object is still there and `stillOn()` holds
  // (a handler may leave the room).
  void Collect(int ownerId, const std::function<bool()>& stillOn,
               const std::function<void(int objectId, NetValues values)>& send);

 private:
  std::map<int, NetObject> objects_;
  std::map<int, StreamHandler> handlers_;
};

struct RoomView {
  RoomClientState state = RoomClientState::Disconnected;
  std::vector<RoomInfo> roomList;
  std::optional<RoomInfo> room;
  std::vector<NetPlayer> players;
  int localId = 0;
  int masterId = 0;
  RoomObjects objects;

  // Out of the room (the lobby list stays).
  void ClearRoom();
  // Takes in what a note tells (state, lobby list, a snapshot of the room, objects coming
  // and going, leaving) and marks the event's player local when it is; the caller emits
  // the event. Not for stream notes.
  void Apply(roomwire::Note& note);
};

}  // namespace bw
