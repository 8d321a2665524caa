#pragma once
// Obstacles: the behaviour on an obstacle's root (shown or not at each chunk restart, own
// motion, hiding behind the hero, horn and lights) and the description on each colliding
// part that the hero's collision handling reads.
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameTypes.h"

namespace bw {
class GameObject;
class AudioClip;
}  // namespace bw

class BarrierController : public bw::Component {
  BW_COMPONENT(BarrierController, bw::Component)
 public:
  float lengthBarrier = 1;
  int percentShow = 100;
  float speedMove = 0;  // per physics step at game speed 1; negative comes towards the hero
  bw::Handle<bw::GameObject> objectOther;
  float farMoreHide = 0;
  bw::Handle<bw::GameObject> listLights;
  std::shared_ptr<bw::AudioClip> audioHorn;
  int percentPlay = 100;
  float distancePlay = 70;
  bool statusPlay = false;
  bool startNow = false;

  // At each chunk restart, after the chunk put it back in place and showed it.
  void CallStart();
  // Cleared around the hero (a continue, or the hoverboard absorbing a crash).
  void ResetBarrier();
  void FixedUpdate() override;
  void Fields(bw::FieldVisitor& v) override;
};

class BarrierInformation : public bw::Component {
  BW_COMPONENT(BarrierInformation, bw::Component)
 public:
  bool supportSkis = false;
  TypeBarrier typeBarrier = TypeBarrier::normal;
  TypeFalling typeFalling = TypeFalling::back;
  bool isWallLeft = false;
  bool isWallRight = false;
  bool neverDestroy = false;
  bw::Handle<bw::GameObject> parentBarrier;  // the obstacle's root, cleared as a whole

  void Start() override;
  void Fields(bw::FieldVisitor& v) override;
};

// Shows an alternative in an obstacle's or pickup's place: its obstacle starts, else its
// pickup starts, else each of its children is shown and started as a pickup.
void StartAlternative(bw::GameObject& other);

// Clears the obstacles around a point (a continue, or a crash the hoverboard absorbed):
// every obstacle part within radius whose root may be cleared is reset and hidden.
void ClearBarriersAround(const bw::Vec3& center, float radius);
