#pragma once
// The run camera: waits for its menu animation to reach the run view, then follows the
// hero (or a gate's point) with critically damped smoothing; fixed shots hold it still
// for a while; under a ceiling it rises slower than the hero.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
}

// Critically damped smoothing of a 3-vector towards a target (no speed limit); keeps
// its velocity between calls. Stops on the target when it would pass it.
bw::Vec3 SmoothDampVec(const bw::Vec3& current, const bw::Vec3& target, bw::Vec3& velocity, float smoothTime,
                       float deltaTime);

class CameraController : public bw::Component {
  BW_COMPONENT(CameraController, bw::Component)
 public:
  float timeFollow = 0.25f;
  float originTimeFollow = 0.25f;
  bw::Vec3 originDeltaPoint{0, 0, 0};
  bw::Vec3 originPoint{0, 0, 0};
  bw::Vec3 originAngle{0, 0, 0};
  bw::Vec3 deltaPoint{0, 0, 0};
  bw::Vec3 deltaAngle{0, 0, 0};
  bool mesStartFollow = false;
  bw::Vec3 velocityPoint{0, 0, 0};
  bw::Vec3 velocityRotate{0, 0, 0};
  bw::Handle<bw::GameObject> objectFollow;
  float heightBasic = -1;
  float heightUnder = -20.7f;
  float numConver = 2.5f;
  float heightMaxAllow = 15;
  bool allowFollow = true;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<CameraController>& m);
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;  // the follow, after the hero and the track have moved

  void CallStart();
  void ResetPointAngle();
  void ResetTimeFollow() { timeFollow = originTimeFollow; }
  void ResetDeltaPoint() { deltaPoint = originDeltaPoint; }
  void UpdateDeltaPoint(const bw::Vec3& addMore) { deltaPoint += addMore; }
  void SetObjectFollow(bw::GameObject* newObject);
  void SetPointAngle(const bw::Vec3& newPoint, const bw::Vec3& newAngle, float timeStay, float newTimeFollow);
  void StartAllowFollow() { allowFollow = true; }
  void CheckDoneAnimation();
  // The camera's offset after the ceiling rule, for the followed object at height y.
  bw::Vec3 CeilingOffset(float heroY) const;
  // Whether the ceiling rule applies now (followed object is the hero, no flight...).
  bool CeilingRuleApplies() const;
};
