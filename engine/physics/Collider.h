#pragma once
// Colliders: the shapes the physics world sees. A collider without a Rigidbody on its
// object or an ancestor is static: it follows its transform every fixed step (the whole
// track moves) but nothing pushes it. The component's enabled flag switches it off: a
// disabled (or inactive, or destroyed) collider is not hit, not contained, not
// overlapped and takes part in no contact. Switched off and on again (a pooled object
// parked and woken) it keeps its place in the physics world and only comes back.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/base/Math.h"
#include "engine/base/Bounds.h"
#include "engine/scene/Component.h"

namespace bw {

class Collider;
class GameObject;
class PhysicsWorld;
class Rigidbody;
class Transform;

// One point of a contact as seen from one side.
struct ContactPoint {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};       // from the other collider towards this one
  float separation = 0;       // negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Stay/Exit receive. The pointers are good for the call only.
struct Collision {
  GameObject* gameObject = nullptr;  // the other collider's object
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other collider's body, if it has one
  std::vector<ContactPoint> contacts;
  // This side's velocity minus the other side's, so hitting a wall and a wall coming at
  // you read the same.
  Vec3 relativeVelocity{0, 0, 0};

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<std::size_t>(i)]; }
};

struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;
};

// Where a shape is put: the object's matrix, rotation and scale, or those of a part of
// its hierarchy (the physics world places the colliders of one piece of track together).
struct Placement {
  glm::mat4 matrix{1};
  glm::quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};

  static Placement Of(const Transform& t);
  // This placement followed by an inner one (a child's within its parent).
  Placement operator*(const Placement& inner) const;
};

// The fields a collider's shape is made from, to notice cheaply that they changed.
struct ShapeFields {
  Vec3 center{0, 0, 0};
  glm::vec4 dims{0, 0, 0, 0};
  bool operator==(const ShapeFields&) const = default;
};

// A collider's shape placed in the world: centre, rotation and scaled dimensions.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 center{0, 0, 0};
  glm::quat rotation{1, 0, 0, 0};
  Vec3 halfExtents{0, 0, 0};  // box
  float radius = 0;           // sphere, capsule
  float halfSegment = 0;      // capsule: half the distance between the cap centres
  int axis = 1;               // capsule: 0 x, 1 y, 2 z (local)

  Bounds bounds() const;
  bool Contains(const Vec3& p) const;
  Vec3 ClosestPoint(const Vec3& p) const;
  // Nearest entry point along a unit direction within maxDistance; a ray that starts
  // inside the shape does not hit it.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& dir, float maxDistance) const;
  // Same dimensions (the placement may differ).
  bool SameDimensions(const ColliderShape& o) const {
    return kind == o.kind && halfExtents == o.halfExtents && radius == o.radius &&
           halfSegment == o.halfSegment && axis == o.axis;
  }
};

class Collider : public Component {
  BW_COMPONENT(Collider, Component)
 public:
  Collider();
  ~Collider() override;

  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // in the object's local space
  // Off: pairs with this collider still push bodies out but report no event to either
  // side (track pieces no one listens to).
  bool reportContacts = true;

  // The nearest enabled Rigidbody on this object or an ancestor, or null (static).
  Rigidbody* attachedRigidbody() const;
  // Off (disabled, inactive or being destroyed) colliders are not part of the world.
  bool isLive() const { return isActiveAndEnabled(); }

  // The world box around the shape as placed now; empty when the collider is off.
  Bounds bounds() const;
  // False when the collider is off.
  bool Contains(const Vec3& p) const;
  // The point of the shape nearest to p (p itself when inside); p when the collider is off.
  Vec3 ClosestPoint(const Vec3& p) const;
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance) const;

  // The shape as the object is placed and scaled now.
  ColliderShape WorldShape() const;
  // The shape at a placement of the object: a pure function of the fields and p.
  virtual ColliderShape ShapeAt(const Placement& p) const = 0;
  virtual ShapeFields shapeFields() const = 0;

  // Creation order; orders contacts so events come out the same every run.
  std::uint64_t serial() const { return serial_; }

  void Fields(FieldVisitor& v) override;

 protected:
  void EngineEnable() override;
  void EngineDisable() override;
  // Centre and rotation from the placement; the caller fills the dimensions.
  ColliderShape PlacedShape(ColliderShape::Kind kind, const Placement& p) const;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  PhysicsWorld* physics_ = nullptr;
  void* entry_ = nullptr;  // its record in the physics world, kept while parked
  std::uint64_t serial_;
};

class BoxCollider : public Collider {
  BW_COMPONENT(BoxCollider, Collider)
 public:
  Vec3 size{1, 1, 1};
  ColliderShape ShapeAt(const Placement& p) const override;
  ShapeFields shapeFields() const override;
  void Fields(FieldVisitor& v) override;
};

class SphereCollider : public Collider {
  BW_COMPONENT(SphereCollider, Collider)
 public:
  float radius = 0.5f;
  ColliderShape ShapeAt(const Placement& p) const override;
  ShapeFields shapeFields() const override;
  void Fields(FieldVisitor& v) override;
};

class CapsuleCollider : public Collider {
  BW_COMPONENT(CapsuleCollider, Collider)
 public:
  float radius = 0.5f;
  float height = 2;    // end to end, caps included
  int direction = 1;   // the local axis it lies along: 0 x, 1 y, 2 z
  ColliderShape ShapeAt(const Placement& p) const override;
  ShapeFields shapeFields() const override;
  void Fields(FieldVisitor& v) override;
};

}  // namespace bw
