#pragma once
// A body the physics world moves: the colliders on its object and below it move with it.
//
// The model (one fixed step, see PhysicsWorld.h): a dynamic body integrates by
// semi-implicit Euler (v += (g + F/m) dt, then x += v dt), drag scales the velocity by
// (1 - drag dt), frozen axes neither move nor keep velocity. Then it is pushed out of
// the solid colliders it overlaps, along each contact normal, and loses the part of its
// velocity that points into them. There is no friction, bounce or torque from contacts.
// Its position is always read from its transform first, so setting the transform
// teleports it. A kinematic body moves only by MovePosition/MoveRotation or its
// transform, and nothing pushes it.
//
// Fast motion: each step the body's colliders are swept along their motion relative to
// every static collider near their path (the track moves too), so a thin obstacle that
// passes through a body between two steps still touches it: a dynamic body stops where
// it met the obstacle (on its free axes), any body hears the contact. The ground a
// dynamic body stands on (or lands on in the step) holds it whatever its speed down: a
// push of two units in a step does not carry it through a ground one unit thick.
//
// With interpolate on, interpolatedPosition/Rotation blend the poses of the last two
// fixed steps by how far the frame has gone past the last one (for drawing).
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class PhysicsWorld;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (static_cast<int>(set) & static_cast<int>(flags)) != 0;
}

class Rigidbody : public Component {
  BW_COMPONENT(Rigidbody, Component)
 public:
  ~Rigidbody() override;

  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool interpolate = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  const Vec3& velocity() const { return velocity_; }
  // A non-zero velocity wakes the body.
  void SetVelocity(const Vec3& v);
  const Vec3& angularVelocity() const { return angularVelocity_; }  // radians per second, world axes
  void SetAngularVelocity(const Vec3& w);

  // Taken at the next fixed step; wakes the body. Force and Acceleration act over that
  // step, Impulse and VelocityChange are added to the velocity whole.
  void AddForce(const Vec3& v, ForceMode mode = ForceMode::Force);

  Vec3 position() const;
  glm::quat rotation() const;
  // The body is at p (rotated to q) after the next fixed step; contacts see it there.
  void MovePosition(const Vec3& p);
  void MoveRotation(const glm::quat& q);

  // A sleeping body is not integrated nor pushed until woken; its contacts still report.
  void Sleep();
  void WakeUp() { sleeping_ = false; }
  bool IsSleeping() const { return sleeping_; }

  // The pose to draw between fixed steps: the transform's when interpolation is off or
  // the transform was set since the last step.
  Vec3 interpolatedPosition() const;
  glm::quat interpolatedRotation() const;

  void Fields(FieldVisitor& v) override;

 protected:
  void EngineEnable() override;
  void EngineDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  // Called by the physics world at the end of each step.
  void RecordStepPose();
  float StepBlend() const;
  // One step of integration; writes the transform.
  void Integrate(float dt, const Vec3& gravity);
  Vec3 FreePositionAxes() const;

  PhysicsWorld* physics_ = nullptr;
  Vec3 velocity_{0, 0, 0};
  Vec3 angularVelocity_{0, 0, 0};
  Vec3 forceAccel_{0, 0, 0};     // acceleration to apply over the next step
  Vec3 velocityKick_{0, 0, 0};   // velocity to add at the next step
  std::optional<Vec3> movePosition_;
  std::optional<glm::quat> moveRotation_;
  bool sleeping_ = false;
  void* entry_ = nullptr;  // its record in the physics world
  Vec3 previousStepPosition_{0}, stepPosition_{0};
  glm::quat previousStepRotation_{1, 0, 0, 0}, stepRotation_{1, 0, 0, 0};
  int stepPoses_ = 0;  // how many of the two are recorded
};

}  // namespace bw
