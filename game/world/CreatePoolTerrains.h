#pragma once
// Every chunk of every terrain scene, built once during loading, one chunk per physics
// step, and kept parked for the whole program.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/world/TerrainLists.h"

namespace bw {
class Collider;
class GameObject;
}
class ItemInformation;
class TerrainInformation;

class CreatePoolTerrains : public bw::Component {
  BW_COMPONENT(CreatePoolTerrains, bw::Component)
 public:
  using ObjectLink = bw::Handle<bw::GameObject>;

  std::vector<ObjectLink> listTypeTerrain;       // chunk templates
  std::vector<ListCodeTerrain> listSceneTerrain;  // code lists, one per terrain scene
  std::vector<ListUseTerrain> listUseTerrain;     // built here, indexed like listSceneTerrain
  int totalObject = 0;
  int runTime = 0;
  bool mesStart = false;
  int indexI = 0;
  int indexJ = 0;
  std::vector<ObjectLink> listTerrainNow;

  void Awake() override;
  // Starts building from scratch.
  void CallStart();
  // Fraction built, 0..1; an empty pool counts as complete.
  float GetPercent() const;
  bool IsReady() const { return mesStart && runTime >= totalObject; }
  void FixedUpdate() override;

  // Look-ups for the track; out-of-range indices read as none.
  int SceneCount() const { return static_cast<int>(listSceneTerrain.size()); }
  const std::vector<std::string>* Codes(int scene) const;
  const std::vector<ObjectLink>* Pool(int scene) const;
  // The first template whose chunk code matches, or null.
  bw::GameObject* FindTemplate(const std::string& code) const;

  void Fields(bw::FieldVisitor& v) override;

 private:
  void BuildOne();
  std::vector<ItemInformation*> scanItems_;
  std::vector<bw::Collider*> scanColliders_;
};
