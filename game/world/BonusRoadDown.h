#pragma once
// A piece of the bonus road that dips when the hero lands on it, springs back, and after a
// short pause falls away.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Transform;
class GameObject;
}  // namespace bw

class BonusRoadDown : public bw::Component {
  BW_COMPONENT(BonusRoadDown, bw::Component)
 public:
  bw::Handle<bw::GameObject> parentTran;  // the piece that moves
  bw::Vec2 timeFall{0.1f, 0.5f};
  float timeDownStart = 0.2f;
  float timeDownEnd = 0.4f;
  float timeDownTrap = 2;
  float speedDownStart = 16;
  float speedDownEnd = 8;
  float speedDownTrap = 70;
  bool statusRun = false;
  float runStart = 0;
  float runEnd = 0;
  float runTrap = 0;
  bool startRunStart = false;
  bool startRunEnd = false;
  bool startRunTrap = false;
  int percentPlay = 100;

  // True while the piece falls away (the hero standing on it falls with it).
  bool GetStatusTrap() const { return startRunTrap; }
  void StartTrap();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnCollisionEnter(const bw::Collision& collision) override;
  void OnTriggerEnter(bw::Collider& other) override;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<BonusRoadDown>& m);

 private:
  void Touched(bw::GameObject& other);
  bw::Vec3 restPosition_{0, 0, 0};  // where the piece stands, taken when it wakes
  bool haveRest_ = false;
};
