#include "game/world/PooledCopies.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace world {
bw::GameObject* SpawnParked(const bw::GameObject& templ, bw::GameObject* parent) {
  bw::GameObject* copy = templ.world().Instantiate(templ, parent, false);
  copy->SetActive(true);  // wakes once, so its parts are ready before it is parked
  return copy;
}
void Park(bw::GameObject& copy) { copy.SetActive(false); }
}  // namespace world
