#pragma once
// Copies of prefabs kept for reuse. A released copy is parked, inactive, under a holder
// that survives scene loads; acquiring it again wakes it where it is asked to stand.
// Parked copies keep everything they own (physics entries, shapes, fields) and cost
// nothing per frame: they are in no update list. Their components see OnDisable when
// parked and OnEnable when woken, once each.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Math.h"
#include "engine/scene/Object.h"

namespace bw {

class ContentLibrary;
class GameObject;

class ObjectPool {
 public:
  // Copies come from the library's templates; the library (and its world) must outlive
  // the pool.
  explicit ObjectPool(ContentLibrary& library);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Makes parked copies of the prefab until `count` are parked; how many are parked
  // afterwards (fewer when the prefab cannot be loaded). Copies are made asleep: their
  // Awake comes with their first Acquire.
  int Prewarm(std::string_view prefab, int count);
  // A woken copy standing at `position` and `rotation` (world values) under `parent`;
  // a parked one when there is one, else a new copy (named as the prefab's root). Null
  // when the prefab cannot be loaded.
  GameObject* Acquire(std::string_view prefab, const Vec3& position, const glm::quat& rotation,
                      GameObject* parent = nullptr);
  // Parks a copy this pool handed out. False (and nothing happens) for anything else,
  // for a copy already parked and for one being destroyed.
  bool Release(GameObject* object);
  // Destroys every parked copy (copies handed out stay).
  void Clear();

  int parkedCount(std::string_view prefab) const;
  int liveCount(std::string_view prefab) const;
  // The inactive holder of the parked copies.
  GameObject* holder();

 private:
  struct Copy {
    Handle<GameObject> object;  // reads as none once the copy is destroyed
    std::string prefab;
    bool parked = false;
  };
  GameObject* MakeCopy(std::string_view prefab);
  Copy* Find(const GameObject* object);

  ContentLibrary& library_;
  Handle<GameObject> holder_;
  // Parked copies of each prefab, the latest parked last.
  std::map<std::string, std::vector<Handle<GameObject>>, std::less<>> parked_;
  // Every copy this pool made that may still be there.
  std::unordered_map<const GameObject*, Copy> copies_;
};

}  // namespace bw
