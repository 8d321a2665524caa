/*
 * Moves the run camera in two phases. A check repeated by Invoke waits for the menu animation to
 * reach the run view, then takes the main character as the target and switches the animator off.
 * After that LateUpdate smooths position and angles towards the target plus an offset, as long as
 * mesStartFollow and allowFollow are both set. SetPointAngle suspends the follow for a fixed shot,
 * and a delayed StartAllowFollow resumes it.
 */
#include "game/runner/CameraController.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"
#include "game/runner/HeroController.h"

BW_REGISTER_COMPONENT(CameraController)

namespace {
constexpr const char* kRunViewState = "CameraMenuRun";
}

bw::Vec3 SmoothDampVec(const bw::Vec3& current, const bw::Vec3& target, bw::Vec3& velocity, float smoothTime,
                       float deltaTime) {
  // The lower limit keeps the division below valid for a smoothing time of zero.
  const float t = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / t;
  const float x = omega * deltaTime;
  // A cheap approximation of exp(-x): a smoothing time of 0.25 and a step of 0.02 give omega 8, x
  // 0.16 and e about 0.852.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const bw::Vec3 change = current - target;
  const bw::Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  bw::Vec3 result = target + (change + temp) * e;
  const bw::Vec3 toTarget = target - current;
  const bw::Vec3 past = result - target;
  // A positive dot product means the result lies beyond the target as seen from the current point;
  // velocity is cleared too, so the next call does not carry on past it.
  if (toTarget.x * past.x + toTarget.y * past.y + toTarget.z * past.z > 0) {
    result = target;
    velocity = {0, 0, 0};
  }
  return result;
}

void CameraController::Fields(bw::FieldVisitor& v) {
  v("timeFollow", timeFollow);
  v("originTimeFollow", originTimeFollow);
  v("originDeltaPoint", originDeltaPoint);
  v("originPoint", originPoint);
  v("originAngle", originAngle);
  v("deltaPoint", deltaPoint);
  v("deltaAngle", deltaAngle);
  v("mesStartFollow", mesStartFollow);
  v("objectFollow", objectFollow);
  v("heightBasic", heightBasic);
  v("heightUnder", heightUnder);
  v("numConver", numConver);
  v("heightMaxAllow", heightMaxAllow);
  v("allowFollow", allowFollow);
}

void CameraController::RegisterMethods(bw::MethodBinder<CameraController>& m) {
  m.Add("CheckDoneAnimation", &CameraController::CheckDoneAnimation)
      .Add("StartAllowFollow", &CameraController::StartAllowFollow)
      .Add("CallStart", &CameraController::CallStart)
      .Add("ResetPointAngle", &CameraController::ResetPointAngle)
      .Add("ResetTimeFollow", &CameraController::ResetTimeFollow)
      .Add("ResetDeltaPoint", &CameraController::ResetDeltaPoint);
}

void CameraController::Start() {
  // The follow time set on the component becomes the value that ResetTimeFollow and CallStart
  // return to.
  originTimeFollow = timeFollow;
  allowFollow = true;
}

void CameraController::OnEnable() {
  // Dropping pending calls first keeps a single chain of animation checks running.
  CancelInvoke();
  Invoke("CheckDoneAnimation", 0.1f);
}

void CameraController::OnDisable() { CancelInvoke(); }

void CameraController::CallStart() {
  // This also drops a pending end of a fixed shot, which is why allowFollow is set by hand below.
  CancelInvoke();
  deltaPoint = {0, 0, 0};
  deltaAngle = {0, 0, 0};
  allowFollow = true;
  ResetPointAngle();
  timeFollow = originTimeFollow;
  Invoke("CheckDoneAnimation", 0.1f);
}

void CameraController::ResetPointAngle() {
  transform().SetPosition(originPoint);
  transform().SetEulerAngles(originAngle);
}

void CameraController::SetObjectFollow(bw::GameObject* newObject) { objectFollow = newObject; }

void CameraController::SetPointAngle(const bw::Vec3& newPoint, const bw::Vec3& newAngle, float timeStay,
                                     float newTimeFollow) {
  // The new follow time outlasts the shot; it holds until ResetTimeFollow or CallStart restores
  // the original.
  timeFollow = newTimeFollow;
  allowFollow = false;
  transform().SetPosition(newPoint);
  transform().SetEulerAngles(newAngle);
  Invoke("StartAllowFollow", timeStay);
}

void CameraController::CheckDoneAnimation() {
  auto* animator = GetComponent<bw::Animator>();
  if (!animator || animator->GetCurrentStateName() != kRunViewState) {
    // Each failed check schedules the next, so the wait has no time limit.
    Invoke("CheckDoneAnimation", 0.1f);
    return;
  }
  objectFollow = Modules::mainCharacter.get();
  animator->SetEnabled(false);
  // originPoint now serves as the offset from the followed object, while ResetPointAngle uses it
  // as a world position.
  deltaPoint = originPoint;
  originDeltaPoint = originPoint;
  deltaAngle = originAngle;
  mesStartFollow = true;
}

bool CameraController::CeilingRuleApplies() const {
  if (Modules::useJumper || Modules::useRocket || Modules::useCable) return false;
  if (Modules::statusGame == StatusGame::flyScene || Modules::allowUseHoverbike) return false;
  bw::GameObject* followed = objectFollow.get();
  if (!followed) return false;
  // A followed object without a HeroController, such as a gate's point, gets the plain offset.
  auto* hero = followed->GetComponent<HeroController>();
  return hero && !hero->hideMeshBonus;
}

bw::Vec3 CameraController::CeilingOffset(float heroY) const {
  bw::Vec3 p = deltaPoint;
  const float ground = heroY < heightBasic ? heightUnder : heightBasic;
  // With ground at -1, a divisor of 2.5 and the hero at 4, the offset drops by 2, so a climb of 5
  // lifts the camera's target by 3. From heightMaxAllow above the ground upwards the full offset
  // applies. numConver must not be zero.
  if (heroY < ground + heightMaxAllow) p.y = deltaPoint.y - (heroY - ground) / numConver;
  return p;
}

void CameraController::LateUpdate() {
  bw::GameObject* followed = objectFollow.get();
  if (!mesStartFollow || !followed || !allowFollow) return;
  const float dt = bw::Now().deltaTime;
  const bw::Vec3 at = followed->transform().position();
  const bw::Vec3 p = CeilingRuleApplies() ? CeilingOffset(at.y) : deltaPoint;
  // velocityPoint carries the speed from frame to frame; position and angles need separate
  // velocities.
  transform().SetPosition(SmoothDampVec(transform().position(), at + p, velocityPoint, timeFollow, dt));
  const bw::Vec3 angleTarget = followed->transform().eulerAngles() + deltaAngle;
  transform().SetEulerAngles(SmoothDampVec(transform().eulerAngles(), angleTarget, velocityRotate, timeFollow, dt));
}
