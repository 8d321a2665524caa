/*
 * Keeps local placement as the source of truth and derives world matrix, rotation and scale from
 * it on demand. The setters write local fields and end in Changed(), which stamps a new version,
 * notes it on the ancestors and marks the subtree stale; world getters call Refresh() when stale.
 * World setters convert through the parent first. Const getters write the caches too, so even
 * concurrent reads need outside synchronisation.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace bw {
namespace {
float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  // Tiny negatives round to 360; read them as 0.
  if (std::fabs(d - 360.0f) < 1e-4f || std::fabs(d) < 1e-4f) d = 0;
  return d;
}

std::uint64_t g_versions = 0;
std::uint64_t g_hierarchyVersion = 0;
}  // namespace

std::uint64_t Transform::hierarchyVersion() { return g_hierarchyVersion; }

void Transform::Changed() {
  version_ = ++g_versions;
  // Ancestors get the same stamp, so a cache can check one number on a root to learn that
  // something beneath it changed.
  for (GameObject* p = owner_->parent(); p; p = p->parent()) p->transform_.belowVersion_ = version_;
  Invalidate();
}

void Transform::Invalidate() {
  // Stale world values imply a stale inverse too, because computing the inverse refreshes the
  // matrix first.
  if (stale_) return;  // and so is everything below
  stale_ = inverseStale_ = true;
  for (auto& child : owner_->children_) child->transform_.Invalidate();
}

void Transform::ParentChanged() {
  // Uses the number Changed() is about to hand out: with g_versions at 7, all three stamps become
  // 8.
  g_hierarchyVersion = parentVersion_ = g_versions + 1;
  Changed();
}

void Transform::Refresh() const {
  // The stale chain up to the first fresh ancestor, rebuilt from the top.
  const GameObject* p = owner_->parent();
  const Transform* up = p ? &p->transform_ : nullptr;
  if (up && up->stale_) up->Refresh();
  // translate * rotate * scale, built directly.
  glm::mat4 local = glm::mat4_cast(localRotation_);
  // Scaling the rotation's columns equals multiplying by a scale matrix on the right, without the
  // full product.
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = glm::vec4(localPosition_, 1);
  if (up) {
    world_ = up->world_ * local;
    worldRotation_ = glm::normalize(up->worldRotation_ * localRotation_);
    // Per-axis product that ignores rotation; with a rotated child under an unevenly scaled parent
    // it only approximates the scale held in world_.
    worldScale_ = up->worldScale_ * localScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  stale_ = false;
}

glm::quat EulerToQuat(const Vec3& degrees) {
  const Vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 QuatToEuler(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  // Rounding can push the sine just past 1, where asin returns NaN.
  const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis, so z is fixed at 0 and y
    // takes the whole turn.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0;
  }
  return Vec3(Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z)));
}

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

int Transform::childCount() const { return owner_->childCount(); }

Transform* Transform::GetChild(int index) const {
  GameObject* c = owner_->GetChild(index);
  return c ? &c->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  const GameObject* at = owner_;
  // "A/B" steps to child A, then to its child B. An empty path never leaves the owner and ends as
  // null below.
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    at = at->FindChild(part);
    if (!at) return nullptr;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return at == owner_ ? nullptr : &const_cast<GameObject*>(at)->transform();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  owner_->SetParent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
}

int Transform::GetSiblingIndex() const {
  const auto& list = owner_->parent() ? owner_->parent()->children() : owner_->world().roots();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == owner_) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  GameObject* p = owner_->parent();
  // Roots have no parent list to reorder, so the call leaves them where they are.
  if (!p) return;
  auto& list = p->children_;
  const int from = GetSiblingIndex();
  if (from < 0) return;
  auto self = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  // The index counts positions after removal: in A, B, C, moving A to 1 gives B, A, C.
  // Out-of-range values land at the ends.
  const int to = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + to, std::move(self));
}

bool Transform::IsChildOf(const Transform& other) const {
  return owner_ == &other.gameObject() || owner_->IsDescendantOf(other.gameObject());
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  Changed();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(q);
  // Derived angles lie in [0, 360), so a turn of -30 about y reads back as 330.
  localEuler_ = QuatToEuler(localRotation_);
  Changed();
}

void Transform::SetLocalEulerAngles(const Vec3& degrees) {
  // Kept as given: 370 reads back as 370 although the rotation is that of 10.
  localEuler_ = degrees;
  localRotation_ = EulerToQuat(degrees);
  Changed();
}

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  Changed();
}

void Transform::CopyLocalFrom(const Transform& other) {
  localPosition_ = other.localPosition_;
  localRotation_ = other.localRotation_;
  localEuler_ = other.localEuler_;
  localScale_ = other.localScale_;
  Changed();
}

const glm::mat4& Transform::localToWorldMatrix() const {
  if (stale_) Refresh();
  return world_;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
  if (inverseStale_) {
    inverse_ = glm::inverse(localToWorldMatrix());
    inverseStale_ = false;
  }
  return inverse_;
}

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }

void Transform::SetPosition(const Vec3& pos) {
  if (Transform* p = parent())
    localPosition_ = p->InverseTransformPoint(pos);
  else
    localPosition_ = pos;
  Changed();
}

glm::quat Transform::rotation() const {
  if (stale_) Refresh();
  return worldRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
  // World rotation is parent times local, so the parent's inverse on the left isolates the local
  // part.
  if (Transform* p = parent())
    SetLocalRotation(glm::inverse(p->rotation()) * q);
  else
    SetLocalRotation(q);
}

Vec3 Transform::eulerAngles() const {
  if (!parent()) return localEuler_;
  return QuatToEuler(rotation());
}

void Transform::SetEulerAngles(const Vec3& degrees) {
  if (!parent()) {
    SetLocalEulerAngles(degrees);
    return;
  }
  SetRotation(EulerToQuat(degrees));
}

Vec3 Transform::lossyScale() const {
  if (stale_) Refresh();
  return worldScale_;
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * glm::vec4(p, 1)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * glm::vec4(p, 1)); }
Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }

void Transform::Translate(const Vec3& d, Space space) {
  // TransformDirection rotates without scaling, so a step in Self space keeps its length in world
  // units.
  SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * EulerToQuat(eulerDegrees));
  else
    SetRotation(EulerToQuat(eulerDegrees) * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

}  // namespace bw
