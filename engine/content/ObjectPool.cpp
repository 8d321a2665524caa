/*
 * Lends out copies of prefab templates and takes them back. parked_ holds the spare copies by
 * prefab name and copies_ knows each copy by its address, with a parked flag, so the two have to
 * change together. Acquire pops a spare or makes a new copy and moves it out of the inactive
 * holder; Release moves it back. Handles are tested again when used, as the game may destroy a
 * copy while the pool still lists it.
 */
#include "engine/content/ObjectPool.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/content/ContentLibrary.h"
#include "engine/scene/World.h"

namespace bw {

ObjectPool::ObjectPool(ContentLibrary& library) : library_(library) {}

ObjectPool::~ObjectPool() {
  // Parked copies go with the holder; copies handed out belong to the game now.
  if (GameObject* h = holder_.get(); h && !h->isDestroying()) library_.world().DestroyImmediate(h);
}

GameObject* ObjectPool::holder() {
  if (GameObject* h = holder_.get(); h && !h->isDestroying()) return h;
  World& world = library_.world();
  GameObject* h = world.CreateObject("[Pool]");
  h->SetActive(false);
  world.DontDestroyOnLoad(h);
  holder_ = h;
  return h;
}

ObjectPool::Copy* ObjectPool::Find(const GameObject* object) {
  auto it = copies_.find(object);
  if (it == copies_.end()) return nullptr;
  // The address may have been reused by an object this pool never made.
  if (it->second.object.get() != object) {
    copies_.erase(it);
    return nullptr;
  }
  return &it->second;
}

GameObject* ObjectPool::MakeCopy(std::string_view prefab) {
  GameObject* original = library_.Prefab(prefab);
  if (!original) return nullptr;
  // Made under the inactive holder, the copy sleeps until it is first acquired.
  GameObject* copy = library_.world().Instantiate(*original, holder(), false);
  copy->SetName(original->name());
  // Assignment, not insert: an entry left by a destroyed copy at the same address must be
  // replaced, or Find would take the new copy for a stranger.
  copies_[copy] = Copy{Handle<GameObject>(copy), std::string(prefab), true};
  return copy;
}

int ObjectPool::Prewarm(std::string_view prefab, int count) {
  auto& list = parked_[std::string(prefab)];
  // Dead handles go first, so the list's size counts usable copies. With 3 listed, 1 of them
  // destroyed, and a count of 5, three new ones are made.
  std::erase_if(list, [](const Handle<GameObject>& h) { return !h || h->isDestroying(); });
  while (static_cast<int>(list.size()) < count) {
    GameObject* copy = MakeCopy(prefab);
    if (!copy) break;
    list.emplace_back(copy);
  }
  return static_cast<int>(list.size());
}

GameObject* ObjectPool::Acquire(std::string_view prefab, const Vec3& position, const glm::quat& rotation,
                                GameObject* parent) {
  GameObject* copy = nullptr;
  if (auto it = parked_.find(prefab); it != parked_.end()) {
    auto& list = it->second;
    while (!copy && !list.empty()) {
      GameObject* g = list.back().get();
      list.pop_back();
      // A spare that something moved out from under the holder is no longer asleep there, so it is
      // dropped from the list and not handed out.
      if (g && !g->isDestroying() && g->parent() == holder_.get()) copy = g;
    }
  }
  if (!copy) copy = MakeCopy(prefab);
  if (!copy) return nullptr;
  Copy* entry = Find(copy);
  entry->parked = false;
  // Placed while it still sleeps under the holder, so OnEnable sees where it stands.
  copy->transform().SetPosition(position);
  copy->transform().SetRotation(rotation);
  // Leaving the inactive holder is what wakes the copy, so this comes last.
  copy->SetParent(parent, true);
  return copy;
}

bool ObjectPool::Release(GameObject* object) {
  if (!object || object->isDestroying()) return false;
  Copy* entry = Find(object);
  if (!entry) {
    DebugLog("ObjectPool: '" + object->name() + "' did not come from this pool");
    return false;
  }
  if (entry->parked) return false;
  entry->parked = true;
  // Under the inactive holder its components get OnDisable and leave every update list.
  object->SetParent(holder(), true);
  parked_[entry->prefab].emplace_back(object);
  return true;
}

void ObjectPool::Clear() {
  World& world = library_.world();
  for (auto& [name, list] : parked_)
    for (auto& h : list)
      if (GameObject* g = h.get(); g && !g->isDestroying()) world.DestroyImmediate(g);
  parked_.clear();
  // Runs after the destroying, when handles of destroyed copies read as none. Entries of copies
  // handed out stay, so those can still be released later.
  std::erase_if(copies_, [](const auto& kv) { return !kv.second.object || kv.second.parked; });
}

int ObjectPool::parkedCount(std::string_view prefab) const {
  auto it = parked_.find(prefab);
  if (it == parked_.end()) return 0;
  // The list may still hold handles of destroyed copies, which a const method cannot prune, so its
  // size alone would be too high.
  return static_cast<int>(std::count_if(it->second.begin(), it->second.end(),
                                        [](const Handle<GameObject>& h) { return h && !h->isDestroying(); }));
}

int ObjectPool::liveCount(std::string_view prefab) const {
  int n = 0;
  for (auto& [ptr, c] : copies_)
    if (!c.parked && c.prefab == prefab && c.object && !c.object->isDestroying()) ++n;
  return n;
}

}  // namespace bw
