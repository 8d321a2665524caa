#include "game/world/PooledCopies.h"

#include <stdexcept>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace world {
namespace {
bw::ObjectPool* gPool = nullptr;
bw::ContentLibrary* gLibrary = nullptr;

// The prefab whose template this is, or empty when it is no prefab of the library.
std::string PrefabNameOf(const bw::GameObject& templ) {
  if (!gLibrary) return {};
  for (const std::string& name : gLibrary->LoadedPrefabs())
    if (gLibrary->Prefab(name) == &templ) return name;
  return {};
}
}  // namespace

void UseObjectPool(bw::ObjectPool* pool, bw::ContentLibrary* library) {
  gPool = pool;
  gLibrary = library;
}

bw::GameObject* SpawnParked(const bw::GameObject& templ, bw::GameObject* parent) {
  if (!gPool || !gLibrary)
    throw std::logic_error("no object pool to make pooled copies from (world::UseObjectPool was not called)");
  const std::string name = PrefabNameOf(templ);
  if (name.empty()) {
    // A template made in code is none of the library's prefabs, so the pool cannot hold it.
    bw::GameObject* copy = templ.world().Instantiate(templ, parent, false);
    copy->SetActive(true);  // wakes once, so its parts are ready before it is parked
    return copy;
  }
  bw::GameObject* copy = gPool->Acquire(name, bw::Vec3(0), glm::quat(1, 0, 0, 0), parent);
  if (!copy) throw std::runtime_error("the object pool could not make a copy of the prefab \"" + name + "\"");
  return copy;
}

void Park(bw::GameObject& copy) { copy.SetActive(false); }
}  // namespace world
