#pragma once
// Placement of a game object: local position, rotation and scale relative to the
// parent; world values are derived. Euler angles read back as they were set.
//
// World values are cached: a change of a transform's local values or parent marks it and
// everything below it stale, and the next read rebuilds only the stale chain. Moving a
// parent of many objects costs one walk over the stale part of its subtree, however often
// their world values are read afterwards.
#include <cstdint>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/base/Math.h"

namespace bw {

class GameObject;

enum class Space { World, Self };

// Rotation from Euler angles in degrees, applied about z, then x, then y.
glm::quat EulerToQuat(const Vec3& degrees);
// Euler angles in degrees (each in [0, 360)) of a rotation, in the same order.
Vec3 QuatToEuler(const glm::quat& q);

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  // Hierarchy (held by the game object; these read through to it).
  Transform* parent() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  // A direct child by name, or a path of names joined by "/".
  Transform* Find(std::string_view path) const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  bool IsChildOf(const Transform& other) const;

  // Local values.
  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p);
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q);
  const Vec3& localEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(const Vec3& degrees);
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s);

  // Takes another transform's local values as they are (Euler angles included).
  void CopyLocalFrom(const Transform& other);

  // World values.
  Vec3 position() const;
  void SetPosition(const Vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  Vec3 eulerAngles() const;
  void SetEulerAngles(const Vec3& degrees);
  Vec3 lossyScale() const;

  const glm::mat4& localToWorldMatrix() const;
  const glm::mat4& worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const;
  Vec3 InverseTransformDirection(const Vec3& d) const;

  Vec3 forward() const;  // +z
  Vec3 right() const;    // +x
  Vec3 up() const;       // +y

  void Translate(const Vec3& d, Space space = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));

  // Change counters for caches kept elsewhere (the physics world). All come from one
  // increasing sequence: version() moves when this transform's local values or parent
  // change, belowVersion() when any transform below it does, parentVersion() when it
  // moves to another parent, and hierarchyVersion() when any transform anywhere does.
  std::uint64_t version() const { return version_; }
  std::uint64_t belowVersion() const { return belowVersion_; }
  std::uint64_t parentVersion() const { return parentVersion_; }
  static std::uint64_t hierarchyVersion();

  // The game object calls this when it moved to another parent.
  void ParentChanged();

 private:
  // Local values changed: this and everything below is stale.
  void Changed();
  void Invalidate();
  void Refresh() const;

  GameObject* owner_;
  Vec3 localPosition_{0, 0, 0};
  glm::quat localRotation_{1, 0, 0, 0};
  Vec3 localEuler_{0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  std::uint64_t version_ = 0;
  std::uint64_t belowVersion_ = 0;
  std::uint64_t parentVersion_ = 0;

  // World values as of the last read. Invariant: a stale transform has only stale
  // transforms below it, so marking stops where it finds one.
  mutable glm::mat4 world_{1};
  mutable glm::mat4 inverse_{1};
  mutable glm::quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldScale_{1, 1, 1};
  mutable bool stale_ = true;
  mutable bool inverseStale_ = true;
};

}  // namespace bw
