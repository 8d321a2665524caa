#include "game/world/CreatePoolTerrains.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/world/HighItemsController.h"
#include "game/world/ItemInformation.h"
#include "game/world/PooledCopies.h"
#include "game/world/TerrainInformation.h"

BW_REGISTER_COMPONENT(CreatePoolTerrains)

void CreatePoolTerrains::Fields(bw::FieldVisitor& v) {
  v("listTypeTerrain", listTypeTerrain);
  v("listSceneTerrain", listSceneTerrain);
}

void CreatePoolTerrains::Awake() { world().DontDestroyOnLoad(&gameObject()); }

void CreatePoolTerrains::CallStart() {
  indexI = 0;
  indexJ = 0;
  totalObject = 0;
  runTime = 0;
  listTerrainNow.clear();
  listUseTerrain.clear();
  for (auto& scene : listSceneTerrain) totalObject += static_cast<int>(scene.listTerrain.size());
  mesStart = true;
}

float CreatePoolTerrains::GetPercent() const {
  // Without codes there is nothing to divide by, so the answer depends on whether CallStart has
  // run. Otherwise 3 of 12 codes handled gives 0.25.
  if (totalObject <= 0) return mesStart ? 1.0f : 0.0f;
  return static_cast<float>(runTime) / static_cast<float>(totalObject);
}

const std::vector<std::string>* CreatePoolTerrains::Codes(int scene) const {
  if (scene < 0 || scene >= static_cast<int>(listSceneTerrain.size())) return nullptr;
  return &listSceneTerrain[static_cast<std::size_t>(scene)].listTerrain;
}

// A scene whose list is still being filled reads as null. Don't hold the pointer across build
// steps: adding the next scene can move the entries.
const std::vector<CreatePoolTerrains::ObjectLink>* CreatePoolTerrains::Pool(int scene) const {
  if (scene < 0 || scene >= static_cast<int>(listUseTerrain.size())) return nullptr;
  return &listUseTerrain[static_cast<std::size_t>(scene)].listTerrain;
}

bw::GameObject* CreatePoolTerrains::FindTemplate(const std::string& code) const {
  for (auto& t : listTypeTerrain) {
    if (!t) continue;
    auto* info = t->GetComponent<TerrainInformation>();
    if (info && info->codeTerrain == code) return t;
  }
  return nullptr;
}

void CreatePoolTerrains::BuildOne() {
  // Scenes with no codes are skipped; they still get their (empty) pool entry.
  while (indexI < static_cast<int>(listSceneTerrain.size()) &&
         indexJ >= static_cast<int>(listSceneTerrain[static_cast<std::size_t>(indexI)].listTerrain.size())) {
    listUseTerrain.emplace_back(std::move(listTerrainNow));
    listTerrainNow.clear();
    indexJ = 0;
    ++indexI;
  }
  if (indexI >= static_cast<int>(listSceneTerrain.size())) return;
  const auto& codes = listSceneTerrain[static_cast<std::size_t>(indexI)].listTerrain;
  const std::string& code = codes[static_cast<std::size_t>(indexJ)];
  bw::GameObject* made = nullptr;
  if (bw::GameObject* templ = FindTemplate(code)) {
    made = world::SpawnParked(*templ, &gameObject());
    made->SetName(code);
    // A coin carries its shown effect while in view: room for it now, not in the run.
    scanItems_.clear();
    made->GetComponentsInChildren(scanItems_, true);
    for (ItemInformation* item : scanItems_) item->gameObject().ReserveChildren(item->gameObject().children().size() + 1);
    // Sky pickups are laid on the chunk last shown.
    if (const HighItemsController* high = HighItemsController::Find())
      made->ReserveChildren(made->children().size() + high->SkyPickupCount());
    // And each of its colliders may come to be placed on its own once it shows.
    scanColliders_.clear();
    made->GetComponentsInChildren(scanColliders_, true);
    if (auto* physics = bw::PhysicsWorld::Of(world())) physics->ReserveStatic(scanColliders_.size());
    if (auto* info = made->GetComponent<TerrainInformation>()) info->GetStart();
    world::Park(*made);
  }
  // A code without a template keeps its slot empty; the track skips empty slots.
  listTerrainNow.emplace_back(made);
  ++runTime;
  ++indexJ;
  if (indexJ >= static_cast<int>(codes.size())) {
    listUseTerrain.emplace_back(std::move(listTerrainNow));
    listTerrainNow.clear();
    indexJ = 0;
    ++indexI;
  }
}

void CreatePoolTerrains::FixedUpdate() {
  if (mesStart && runTime < totalObject) BuildOne();
}
