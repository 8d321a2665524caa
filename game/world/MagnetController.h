#pragma once
// Coin magnets (the power-up, the super sneakers, the hoverboard) and the pull of one coin.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameTypes.h"

namespace bw {
class Collider;
class GameObject;
}  // namespace bw

class MagnetController : public bw::Component {
  BW_COMPONENT(MagnetController, bw::Component)
 public:
  float radiusMagnet = 10;
  float speedMove = 0.1f;
  float radiusEnd = 0.1f;
  TypeMagnet typeMagnet = TypeMagnet::magnet;
  float oldTime = -1000;

  // A magnet is made with the hero and first pulls well into a run: its list is made
  // ready then, for more coins than its sphere holds.
  MagnetController() { near_.reserve(64); }
  void FixedUpdate() override;
  // Starts pulling coinSet towards objectFollow.
  void SetupCoins(bw::GameObject* coinSet, bw::GameObject* objectFollow);
  void Fields(bw::FieldVisitor& v) override;

 private:
  std::vector<bw::Collider*> near_;  // kept from step to step: a pull allocates nothing
};

// Added to a coin while a magnet pulls it; removed when the coin arrives or the pull ends.
class MoveToMagnet : public bw::Component {
  BW_COMPONENT(MoveToMagnet, bw::Component)
 public:
  bw::Handle<bw::GameObject> myMagnet;
  float speedMove = 0.1f;
  float radiusEnd = 0.1f;
  bw::Handle<bw::GameObject> oldParent;

  void Start() override;
  void FixedUpdate() override;
  void DestroyMe();
  bool finished() const { return finished_; }
  void Fields(bw::FieldVisitor& v) override;

 private:
  void Begin();
  bool begun_ = false;
  bool finished_ = false;
};
