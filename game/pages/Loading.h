/*
 * Declares components whose public fields are filled from outside through the Fields visitor and
 * whose RegisterMethods binds methods to strings for delayed or named calls. Objects of the scene
 * are referred to through handles, which can be empty, so the code tests them before use. The
 * initial values given here are what a component has when nothing else is set.
 */
#pragma once
// The loading scene: it reads the saved state, hands the scene's resources to Modules and
// the language table, builds the terrain pool while a bar fills and loads "MainGame".
// Also the transition panel, the animated loading text, the frame-rate read-out and the
// pool's visibility switch, used in either scene.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/Modules.h"

namespace bw {
class Image;
class Text;
class SceneManager;
}  // namespace bw

// The scene switcher the loading scene uses (set by the program).
namespace GameScenes {
// The caller keeps ownership: only the pointer is stored, so the manager must outlive its use
// here. Until it is set, Manager returns null and LoadController::NextScene loads nothing.
void SetManager(bw::SceneManager* manager);
bw::SceneManager* Manager();
}  // namespace GameScenes

class LoadDataGame : public bw::Component {
  BW_COMPONENT(LoadDataGame, bw::Component)
 public:
  // Passed on to Modules::listResources in Awake, after the saved data has been loaded.
  bw::Handle<bw::GameObject> listResources;
  void Fields(bw::FieldVisitor& v) override;
  void Awake() override;
};

class ListResourcesGame : public bw::Component {
  BW_COMPONENT(ListResourcesGame, bw::Component)
 public:
  std::vector<SpriteRef> listIconLang;
  std::vector<std::shared_ptr<bw::Font>> listFontLangA, listFontLangB;
  std::vector<SpriteRef> listIconItem, listIconBonus;
  std::vector<ListMissionsClass> listMissions;
  std::vector<ListChallengeClass> listChallenge;
  SpriteRef iconHeadStart, iconScoreBooster, iconAvatarNull;
  bw::Handle<bw::Text> textWaitAMoment;
  std::vector<bw::Handle<bw::AudioSource>> audioSource;
// One list of clip names, expanded with a different macro each time: here to declare the members,
// in the source file to visit them and to copy them to Modules. Adding a name extends all three at
// once.
#define BW_CORE_CLIPS(X)                                                                                        \
  X(audioBackgrond) X(audioRoadBonus) X(audioButton) X(audioTapPlay) X(audioOpenBox) X(audioSwipeMove)          \
  X(audioSwipeUp) X(audioSwipeDown) X(audioUpSkis) X(audioCollider) X(audioColliderDie) X(audioSurprise)        \
  X(audioShowMessage) X(audioRocket) X(audioCable) X(audioTrapoline) X(audioBrokenGlass) X(audioParReborn)      \
  X(audioParColSkis) X(audioBonusText) X(audioEatBonusBox) X(audioPoStart) X(audioPoNear) X(audioPoFar)
#define BW_DECLARE_CLIP(name) ClipRef name;
  BW_CORE_CLIPS(BW_DECLARE_CLIP)
#undef BW_DECLARE_CLIP

  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
};

class ListCharacterUse : public bw::Component {
  BW_COMPONENT(ListCharacterUse, bw::Component)
 public:
  // Both lists are handed to Modules in Start; Awake has by then marked the object to survive the
  // scene change.
  ObjectList listHeroUse, listSkisUse;
  void Fields(bw::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
};

class LoadController : public bw::Component {
  BW_COMPONENT(LoadController, bw::Component)
 public:
  std::string nameSceneLoad = "MainGame";
  bw::Handle<bw::GameObject> poolTerrains, poolOthers;
  bw::Handle<bw::Image> imgProgress;
  // The bar's colour at fill 0 and at fill 1; CheckProgress blends between them, alpha included.
  bw::Color colorStart{1, 0.4f, 0, 1}, colorEnd{0.2f, 0.9f, 0.2f, 1};
  bw::Handle<bw::GameObject> effectPanel;
  // The scene's opening calls CallStart; true starts it from Start.
  bool startOnStart = true;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<LoadController>& m);
  void Start() override;
  void CallStart();
  // CallRun, CheckProgress and NextScene are steps of one timed chain and read
  // Modules::poolTerrains, or rely on a step that did. CallStart is the way in.
  void CallRun();
  void CheckProgress();
  void NextScene();
};

class RunEffectPanel : public bw::Component {
  BW_COMPONENT(RunEffectPanel, bw::Component)
 public:
  bool startOpen = true;
  // Seconds from Start until an opening panel destroys its object; it has no effect when startOpen
  // is false.
  float timeRun = 1.1f;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<RunEffectPanel>& m);
  void Start() override;
  void CallClose();
};

class TextLoading : public bw::Component {
  BW_COMPONENT(TextLoading, bw::Component)
 public:
  bw::Handle<bw::Text> textLoading;
  // Replaced by the entry for the current language in CallStart, so this word shows only if
  // UpdateText runs without it.
  std::string originText = "Loading";
  int numDots = 0;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<TextLoading>& m);
  void CallStart();
  void UpdateText();
};

class DebugController : public bw::Component {
  BW_COMPONENT(DebugController, bw::Component)
 public:
  bw::Handle<bw::Text> textDebug;
  // Governs the frame-rate lines only; the trimming in ClearText is scheduled either way.
  bool checkFPS = true;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<DebugController>& m);
  void Awake() override;
  void Start() override;
  void ShowFPS();
  void ClearText();
};

class CheckActiveMain : public bw::Component {
  BW_COMPONENT(CheckActiveMain, bw::Component)
 public:
  void OnEnable() override;
  void OnDisable() override;
};
