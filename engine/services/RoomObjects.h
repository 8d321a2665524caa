#pragma once
// The objects of the room a client is in and the stream handlers set on them, kept the same
// way by the relay's client and the scripted one.
#include <functional>
#include <map>
#include <vector>

#include "engine/services/RoomClient.h"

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

}  // namespace bw
