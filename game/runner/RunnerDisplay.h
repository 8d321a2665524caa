#pragma once
// Small display components around the hero: the random decorative trigger, the
// hoverboard carried on the back, the hoverboard's look by the chosen board, and the
// board's shop record.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Animator;
class GameObject;
class ModelDescription;
class Sprite;
}  // namespace bw

// Fires a decorative animator trigger at random intervals while the main page is shown.
class CallAniRandom : public bw::Component {
  BW_COMPONENT(CallAniRandom, bw::Component)
 public:
  bw::Handle<bw::Animator> myAnimator;
  std::string nameTrigger = "TriPlay";
  bw::Vec2 timeRandom{1, 5};
  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
  void PlayAnimation();
  static void RegisterMethods(bw::MethodBinder<CallAniRandom>& m);
};

// On a hero body: the board on the back shows while no board is ridden and the player has one.
class CheckUseSkis : public bw::Component {
  BW_COMPONENT(CheckUseSkis, bw::Component)
 public:
  bw::Handle<bw::GameObject> boneControllSkis;
  bw::Handle<bw::GameObject> meshShowSkis;
  void Fields(bw::FieldVisitor& v) override;
  void FixedUpdate() override;
};

struct SetupMeshHoverboard {
  std::string id;
  std::shared_ptr<bw::ModelDescription> mesh;
  bw::Color material{1, 1, 1, 1};
  void Fields(bw::FieldVisitor& v);
};

// On a board model: takes the look of the board the player chose.
class ChangeMeshHoverboard : public bw::Component {
  BW_COMPONENT(ChangeMeshHoverboard, bw::Component)
 public:
  std::vector<SetupMeshHoverboard> listHoverboard;
  void Fields(bw::FieldVisitor& v) override;
  void OnEnable() override;
};

// A hoverboard template's shop record.
class SkisController : public bw::Component {
  BW_COMPONENT(SkisController, bw::Component)
 public:
  std::string idSkis = "001";
  float costSkis = 10000;
  int noteSkis = 0;
  std::shared_ptr<bw::Sprite> iconSale;
  void Fields(bw::FieldVisitor& v) override;
};
