#pragma once
// The running track: places pooled chunks end to end along z, moves them towards the hero
// every frame after the other per-frame work, recycles the chunk behind the hero, ramps the
// speed, adds the distance score, keeps the high-score target and computes the saved track
// position shown behind the menu.
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace bw {
class GameObject;
class Sprite;
}  // namespace bw
class CreatePoolTerrains;
class TerrainInformation;

class TerrainController : public bw::Component {
  BW_COMPONENT(TerrainController, bw::Component)
 public:
  using ObjectLink = bw::Handle<bw::GameObject>;

  int indexScenesNow = 0;
  std::vector<int> listIndexScenesNormal;
  std::vector<int> listIndexScenesBonus;
  int maxShowTerrainFront = 4;
  int maxShowTerrainBack = 4;
  int originMaxShowFront = 4;
  int originMaxShowBack = 4;
  int runFront = 1;
  std::vector<ObjectLink> listShowTerrain;
  int runCodeTerrain = 0;
  float pointCodeTerrain = 0;
  std::string listCodeTerrain;
  float numEditSpeed = 0.75f;  // units per 60 Hz frame at game speed 1
  float pointBySpeed = 1;
  float timeChangeSpeed = 3;
  float stepSpeedMove = 0.001f;
  float destanShowMore = 15;
  ObjectLink effectAvatar;
  ObjectLink containEffectAvatar;
  bw::Handle<CreatePoolTerrains> poolTerrains;
  float oldSpeedGame = 1;
  int oldIndexScenesNow = -1;
  float pointFirst = 0;
  float distanEffect = 3;
  float speedEffect = 0.25f;
  float oldTimeEffect = 0;
  float oldTimeLoad = 0;

  // The track of the running scene (it sits on the main camera), or null.
  static TerrainController* Find();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  // Rebuilds the track at the saved track position (Modules' indexTypeTerrain ...).
  void ResetTerrain();
  // Places the next chunk; handleSafe is handed to the chunk's Restart.
  void AddNewTerrain(bool handleSafe);
  // Starts a normal scene; negative: the scene run before a bonus scene, else another
  // normal scene drawn at random.
  void SetNewScene(int indexScene);
  // Starts a bonus scene, laid from its last chunk backwards.
  void SetBonusScene();
  void UpdateSpeedMap();
  void UpdateSpeedBack();
  // (scene index, index of the first chunk on the track, its z, hero ground height).
  bw::Vec4 GetPointRunTerrain();
  // Appends the codes now on the track, joined by ";", to listCodeTerrain.
  void GetListCodeTerrainNow();
  void CreateEffectAvatar(std::shared_ptr<bw::Sprite> newSprite, const std::string& newName);
  bw::Routine LoadImage(std::string url);

  // The chunk records on the track, first to last (for tests and tools).
  TerrainInformation* ShownChunk(std::size_t i) const;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<TerrainController>& m);

 private:
  enum class Placement { placed, skipped, stopped };
  Placement PlaceOne(bool handleSafe);
  void ClearShown();
  void RestoreOrigins();
  bool IsNormalScene(int scene) const;
  int DrawOtherNormalScene(int current);
  void UpdateHighScoreTarget();
  void ShowScore();
  long long shownScore_ = -1;
  long long shownTarget_ = -1;
};
