/*
 * Advances a body by one fixed step and smooths its pose for drawing, reading and writing the pose
 * through the object's transform. AddForce and the Move methods only queue a request; Integrate
 * takes the queue, updates the velocities and moves the transform. RecordStepPose must then run
 * once per step, because the interpolated getters blend the last two poses it saved.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace bw {

BW_REGISTER_COMPONENT(Rigidbody)

Rigidbody::~Rigidbody() {
  if (physics_) physics_->Detach(*this);
}

void Rigidbody::EngineEnable() {
  if (physics_) return;
  if (PhysicsWorld* pw = PhysicsWorld::Of(world())) pw->Attach(*this);
}

void Rigidbody::EngineDisable() {
  if (physics_) physics_->Detach(*this);
}

void Rigidbody::RecordStepPose() {
  // Shift the old pose before it is overwritten. The count stops at 2; at 1 the previous pose is
  // still the default one, so the getters do not blend yet.
  previousStepPosition_ = stepPosition_;
  previousStepRotation_ = stepRotation_;
  stepPosition_ = transform().position();
  stepRotation_ = transform().rotation();
  stepPoses_ = std::min(stepPoses_ + 1, 2);
}

float Rigidbody::StepBlend() const {
  const Time& t = world().time();
  // The negated test also catches NaN, and 1 selects the latest pose. Otherwise, with a step of
  // 0.02, a frame 0.005 past the last step blends 0.25 of the way.
  if (!(t.fixedDeltaTime > 0)) return 1;
  return std::clamp(static_cast<float>((t.time - t.fixedTime) / t.fixedDeltaTime), 0.0f, 1.0f);
}

Vec3 Rigidbody::interpolatedPosition() const {
  const Vec3 now = transform().position();
  if (!interpolate || stepPoses_ < 2 || now != stepPosition_) return now;
  return glm::mix(previousStepPosition_, stepPosition_, StepBlend());
}

glm::quat Rigidbody::interpolatedRotation() const {
  const glm::quat now = transform().rotation();
  if (!interpolate || stepPoses_ < 2 || now != stepRotation_) return now;
  return glm::slerp(previousStepRotation_, stepRotation_, StepBlend());
}

void Rigidbody::Fields(FieldVisitor& v) {
  v("mass", mass);
  v("drag", drag);
  v("angularDrag", angularDrag);
  v("useGravity", useGravity);
  v("isKinematic", isKinematic);
  v("interpolate", interpolate);
  v("constraints", constraints);
}

void Rigidbody::SetVelocity(const Vec3& v) {
  velocity_ = v;
  if (v != Vec3(0)) sleeping_ = false;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  if (w != Vec3(0)) sleeping_ = false;
}

void Rigidbody::AddForce(const Vec3& v, ForceMode mode) {
  // The floor keeps a zero or negative mass from dividing by zero or turning the push round.
  const float m = std::max(mass, 1e-6f);
  switch (mode) {
    case ForceMode::Force: forceAccel_ += v / m; break;
    case ForceMode::Acceleration: forceAccel_ += v; break;
    case ForceMode::Impulse: velocityKick_ += v / m; break;
    case ForceMode::VelocityChange: velocityKick_ += v; break;
  }
  sleeping_ = false;
}

Vec3 Rigidbody::position() const { return transform().position(); }
glm::quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::MovePosition(const Vec3& p) {
  movePosition_ = p;
  sleeping_ = false;
}

void Rigidbody::MoveRotation(const glm::quat& q) {
  moveRotation_ = q;
  sleeping_ = false;
}

void Rigidbody::Sleep() {
  sleeping_ = true;
  velocity_ = angularVelocity_ = forceAccel_ = velocityKick_ = Vec3(0);
}

Vec3 Rigidbody::FreePositionAxes() const {
  return Vec3(HasAny(constraints, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
              HasAny(constraints, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
              HasAny(constraints, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f);
}

void Rigidbody::Integrate(float dt, const Vec3& gravity) {
  Transform& t = transform();
  if (movePosition_) t.SetPosition(*movePosition_);
  if (moveRotation_) t.SetRotation(*moveRotation_);
  movePosition_.reset();
  moveRotation_.reset();
  const Vec3 accel = forceAccel_, kick = velocityKick_;
  // Cleared before the early return, so forces given to a kinematic body do not pile up.
  forceAccel_ = velocityKick_ = Vec3(0);
  if (isKinematic || sleeping_) return;

  Vec3 v = velocity_ + (accel + (useGravity ? gravity : Vec3(0))) * dt + kick;
  // Clamped so that strong drag stops the body instead of reversing it: drag 60 at dt 0.02 would
  // give a factor of -0.2.
  v *= std::max(0.0f, 1 - drag * dt);
  v *= FreePositionAxes();
  velocity_ = v;
  if (v != Vec3(0)) t.SetPosition(t.position() + v * dt);

  const Vec3 freeRotation(HasAny(constraints, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                          HasAny(constraints, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                          HasAny(constraints, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f);
  Vec3 w = angularVelocity_ * std::max(0.0f, 1 - angularDrag * dt) * freeRotation;
  angularVelocity_ = w;
  const float speed = glm::length(w);
  // Multiplying on the left turns about the world axes; normalizing stops rounding drift, and the
  // speed test avoids dividing by zero.
  if (speed > 0) t.SetRotation(glm::normalize(glm::angleAxis(speed * dt, w / speed) * t.rotation()));
}

}  // namespace bw
