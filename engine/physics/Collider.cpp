/*
 * Places box, sphere and capsule colliders in the world and answers containment, nearest-point and
 * ray queries on them. ShapeAt turns a component's fields and a Placement into a ColliderShape
 * with scale already applied, and the geometry works on that shape alone. The component's own
 * queries check isLive first and rebuild the shape from the current transform on each call. A
 * collider without a physics world is attached when enabled; one that has it is parked and woken
 * instead, and detached on destruction.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace bw {
namespace {

// Shapes never shrink below this (a box scaled to zero still has a place in the world).
constexpr float kMinDimension = 1e-4f;
// Inside tests forgive rounding on the surface.
constexpr float kSurfaceSlack = 1e-5f;

// Only counts up, so a later collider has a larger serial; the first gets 1.
std::uint64_t g_nextSerial = 0;


// Point of segment ab nearest to p.
Vec3 SegmentPoint(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A capsule with no straight part has both ends in one place; returning here avoids dividing by
  // zero and makes it act as a sphere.
  if (len2 <= 0) return a;
  // For a = (0, 0, 0), b = (0, 2, 0) and p = (1, 3, 0), t is 6 / 4 = 1.5, clamped to 1, which
  // gives b.
  const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Entry distance of a ray (origin outside) into a sphere, or a negative value.
float RaySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r) {
  // Solves the quadratic with a leading coefficient of 1, so d must be a unit vector. From (0, 0,
  // -5) along +z at a unit sphere on the origin, b = -5, cc = 24 and disc = 1, so the entry is at
  // 5 - 1 = 4. A sphere behind the origin also comes out negative.
  const Vec3 oc = o - c;
  const float b = glm::dot(oc, d);
  const float cc = glm::dot(oc, oc) - r * r;
  const float disc = b * b - cc;
  if (disc < 0) return -1;
  return -b - std::sqrt(disc);
}

Vec3 Axis(int i) {
  Vec3 v(0);
  v[i] = 1;
  return v;
}

}  // namespace

// ---- shapes in the world -------------------------------------------------------------

Placement Placement::Of(const Transform& t) { return {t.localToWorldMatrix(), t.rotation(), t.lossyScale()}; }

// The outer placement stands on the left, the inner on the right; swapping them changes the
// result. Renormalising keeps rounding from building up along a chain.
Placement Placement::operator*(const Placement& inner) const {
  // The same composition the transforms make, so a shape placed in parts lands where the
  // object's own placement puts it.
  return {matrix * inner.matrix, glm::normalize(rotation * inner.rotation), scale * inner.scale};
}

Bounds ColliderShape::bounds() const {
  switch (kind) {
    case Kind::Box: {
      const glm::mat3 m = glm::mat3_cast(rotation);
      Vec3 ext(0);
      // Sums how far each rotated half axis reaches along a world axis; glm indexes column first.
      // Half extents of 1 turned 45 degrees about y reach 0.707 + 0.707 = 1.414 in x and z.
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) ext[row] += std::fabs(m[col][row]) * halfExtents[col];
      return {center, ext};
    }
    case Kind::Sphere:
      return {center, Vec3(radius)};
    case Kind::Capsule: {
      // u runs from the centre to one cap centre, so the box around both cap spheres holds the
      // whole capsule.
      const Vec3 u = rotation * Axis(axis) * halfSegment;
      return Bounds::FromMinMax(glm::min(center - u, center + u) - Vec3(radius),
                                glm::max(center - u, center + u) + Vec3(radius));
    }
  }
  return {};
}

bool ColliderShape::Contains(const Vec3& p) const {
  switch (kind) {
    case Kind::Box: {
      // In the box's own frame the faces line up with the axes, so each axis can be tested alone.
      const Vec3 l = glm::inverse(rotation) * (p - center);
      for (int i = 0; i < 3; ++i)
        if (std::fabs(l[i]) > halfExtents[i] + kSurfaceSlack) return false;
      return true;
    }
    case Kind::Sphere: {
      const Vec3 d = p - center;
      const float r = radius + kSurfaceSlack;
      return glm::dot(d, d) <= r * r;
    }
    case Kind::Capsule: {
      const Vec3 u = rotation * Axis(axis) * halfSegment;
      const Vec3 d = p - SegmentPoint(center - u, center + u, p);
      const float r = radius + kSurfaceSlack;
      return glm::dot(d, d) <= r * r;
    }
  }
  return false;
}

Vec3 ColliderShape::ClosestPoint(const Vec3& p) const {
  switch (kind) {
    case Kind::Box: {
      const Vec3 l = glm::inverse(rotation) * (p - center);
      const Vec3 clamped = glm::clamp(l, -halfExtents, halfExtents);
      if (clamped == l) return p;  // inside: exactly the point, not a round trip of it
      return center + rotation * clamped;
    }
    case Kind::Sphere:
    case Kind::Capsule: {
      Vec3 core = center;
      if (kind == Kind::Capsule) {
        const Vec3 u = rotation * Axis(axis) * halfSegment;
        core = SegmentPoint(center - u, center + u, p);
      }
      const Vec3 d = p - core;
      const float len = glm::length(d);
      // Returning here also leaves len above zero for the division below.
      if (len <= radius) return p;
      return core + d * (radius / len);
    }
  }
  return p;
}

// dir must be of unit length, because best serves both as ray parameter and as distance;
// Collider::Raycast normalises it. A negative best means no hit.
std::optional<RaycastHit> ColliderShape::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance) const {
  if (Contains(origin)) return std::nullopt;
  float best = -1;
  Vec3 normal(0);
  switch (kind) {
    case Kind::Box: {
      // Slabs in the box's own frame.
      const glm::quat inv = glm::inverse(rotation);
      const Vec3 o = inv * (origin - center);
      const Vec3 d = inv * dir;
      // The ray is in the box while it is between all three pairs of faces, so it enters at the
      // latest of the near crossings and leaves at the earliest of the far ones.
      float tEnter = -std::numeric_limits<float>::infinity();
      float tExit = std::numeric_limits<float>::infinity();
      int enterAxis = -1;
      float enterSign = 0;
      for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces either misses outright or is not limited by them;
        // skipping the axis avoids dividing by almost zero.
        if (std::fabs(d[i]) < 1e-12f) {
          if (std::fabs(o[i]) > halfExtents[i]) return std::nullopt;
          continue;
        }
        const float t1 = (-halfExtents[i] - o[i]) / d[i];
        const float t2 = (halfExtents[i] - o[i]) / d[i];
        const float lo = std::min(t1, t2), hi = std::max(t1, t2);
        if (lo > tEnter) {
          tEnter = lo;
          enterAxis = i;
          // t1 belongs to the negative face, so meeting it first means the normal points to the
          // negative side. With half extent 1, o = -5 and d = 1, t1 = 4, t2 = 6 and the sign is
          // -1.
          enterSign = t1 < t2 ? -1.0f : 1.0f;
        }
        tExit = std::min(tExit, hi);
      }
      // Misses when the crossings do not overlap or the box lies behind the origin.
      if (enterAxis < 0 || tEnter > tExit || tEnter < 0) return std::nullopt;
      best = tEnter;
      normal = rotation * (Axis(enterAxis) * enterSign);
      break;
    }
    case Kind::Sphere: {
      best = RaySphere(origin, dir, center, radius);
      if (best >= 0) normal = (origin + dir * best - center) / radius;
      break;
    }
    case Kind::Capsule: {
      // The union of the side and the two cap spheres: the earliest entry of any.
      const Vec3 u = rotation * Axis(axis);
      const Vec3 a = center - u * halfSegment, b = center + u * halfSegment;
      auto take = [&](float t, const Vec3& n) {
        if (t >= 0 && (best < 0 || t < best)) {
          best = t;
          normal = n;
        }
      };
      // Whole spheres are tested; the half of each that lies within the capsule does no harm,
      // since a ray reaching it has entered the capsule earlier and take keeps the smaller
      // distance.
      for (const Vec3& cap : {a, b}) {
        const float t = RaySphere(origin, dir, cap, radius);
        if (t >= 0) take(t, (origin + dir * t - cap) / radius);
      }
      if (halfSegment > 0) {
        // Dropping the parts along the axis turns the side into a circle, solved as A t² + 2B t +
        // C = 0.
        const Vec3 dPerp = dir - u * glm::dot(dir, u);
        const Vec3 oa = origin - a;
        const Vec3 oPerp = oa - u * glm::dot(oa, u);
        const float A = glm::dot(dPerp, dPerp);
        // A ray along the axis can only enter through a cap.
        if (A > 1e-12f) {
          const float B = glm::dot(dPerp, oPerp);
          const float C = glm::dot(oPerp, oPerp) - radius * radius;
          const float disc = B * B - A * C;
          if (disc >= 0) {
            const float t = (-B - std::sqrt(disc)) / A;
            const float y = glm::dot(oa + dir * t, u);
            // y is measured from cap centre a. Beyond this range the hit is on the endless
            // cylinder, not on the capsule's side.
            if (y >= 0 && y <= 2 * halfSegment) {
              const Vec3 p = origin + dir * t;
              const Vec3 n = p - (a + u * y);
              take(t, n / radius);
            }
          }
        }
      }
      break;
    }
  }
  if (best < 0 || best > maxDistance) return std::nullopt;
  RaycastHit hit;
  hit.point = origin + dir * best;
  hit.normal = glm::normalize(normal);
  hit.distance = best;
  return hit;
}

// ---- the components --------------------------------------------------------------------

BW_DEFINE_COMPONENT_TYPE(Collider)
BW_REGISTER_COMPONENT(BoxCollider)
BW_REGISTER_COMPONENT(SphereCollider)
BW_REGISTER_COMPONENT(CapsuleCollider)

Collider::Collider() : serial_(++g_nextSerial) {}

Collider::~Collider() {
  if (physics_) physics_->Detach(*this);
}

void Collider::EngineEnable() {
  // Already known to the physics world, so it is woken rather than attached a second time.
  if (physics_) {
    physics_->Wake(*this);
    return;
  }
  if (PhysicsWorld* pw = PhysicsWorld::Of(world())) pw->Attach(*this);
}

void Collider::EngineDisable() {
  if (physics_) physics_->Park(*this);
}

void Collider::Fields(FieldVisitor& v) {
  v("isTrigger", isTrigger);
  v("center", center);
  v("reportContacts", reportContacts);
}

ColliderShape Collider::WorldShape() const { return ShapeAt(Placement::Of(transform())); }

Rigidbody* Collider::attachedRigidbody() const {
  // A disabled or dying body does not end the search; the next ancestor up is tried.
  for (const GameObject* g = &gameObject(); g; g = g->parent())
    for (auto& c : g->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->isDestroying() && rb->enabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const { return isLive() ? WorldShape().bounds() : Bounds{}; }

bool Collider::Contains(const Vec3& p) const { return isLive() && WorldShape().Contains(p); }

Vec3 Collider::ClosestPoint(const Vec3& p) const { return isLive() ? WorldShape().ClosestPoint(p) : p; }

std::optional<RaycastHit> Collider::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance) const {
  const float len = glm::length(direction);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!isLive() || !(len > 0)) return std::nullopt;
  auto hit = WorldShape().Raycast(origin, direction / len, maxDistance);
  // The shape knows nothing of components, so the owner, its object and its body are filled in
  // here.
  if (hit) {
    hit->collider = const_cast<Collider*>(this);
    hit->gameObject = &gameObject();
    hit->rigidbody = attachedRigidbody();
  }
  return hit;
}

ColliderShape Collider::PlacedShape(ColliderShape::Kind kind, const Placement& p) const {
  ColliderShape s;
  s.kind = kind;
  // The offset goes through the full matrix, so the object's scale and rotation move it too.
  s.center = Vec3(p.matrix * glm::vec4(center, 1));
  s.rotation = p.rotation;
  return s;
}

ColliderShape BoxCollider::ShapeAt(const Placement& p) const {
  ColliderShape s = PlacedShape(ColliderShape::Kind::Box, p);
  // Absolute values keep mirrored scales and negative sizes from giving negative extents: size 2
  // at scale -3 gives 3.
  s.halfExtents = glm::max(glm::abs(size) * glm::abs(p.scale) * 0.5f, Vec3(kMinDimension));
  return s;
}

ShapeFields BoxCollider::shapeFields() const { return {center, glm::vec4(size, 0)}; }

void BoxCollider::Fields(FieldVisitor& v) {
  Super::Fields(v);
  v("size", size);
}

ColliderShape SphereCollider::ShapeAt(const Placement& p) const {
  ColliderShape s = PlacedShape(ColliderShape::Kind::Sphere, p);
  const Vec3 sc = glm::abs(p.scale);
  // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale (1, 3,
  // 2) gives 1.5.
  s.radius = std::max(std::fabs(radius) * std::max({sc.x, sc.y, sc.z}), kMinDimension);
  return s;
}

ShapeFields SphereCollider::shapeFields() const { return {center, glm::vec4(radius, 0, 0, 0)}; }

void SphereCollider::Fields(FieldVisitor& v) {
  Super::Fields(v);
  v("radius", radius);
}

ColliderShape CapsuleCollider::ShapeAt(const Placement& p) const {
  ColliderShape s = PlacedShape(ColliderShape::Kind::Capsule, p);
  const Vec3 sc = glm::abs(p.scale);
  // Clamped because it indexes vectors here and in Axis.
  s.axis = std::clamp(direction, 0, 2);
  // The remainder picks the two other axes: for axis 1 they are 2 and 0.
  const float across = std::max(sc[(s.axis + 1) % 3], sc[(s.axis + 2) % 3]);
  s.radius = std::max(std::fabs(radius) * across, kMinDimension);
  // Height includes the caps: height 2 and radius 0.5 at scale 1 leave 1 - 0.5 = 0.5. A height
  // below the diameter would go negative, so it stops at 0 and the shape is a sphere.
  s.halfSegment = std::max(0.0f, std::fabs(height) * sc[s.axis] * 0.5f - s.radius);
  return s;
}

ShapeFields CapsuleCollider::shapeFields() const {
  // These are the raw fields, before scaling and clamping; direction is included so that a change
  // of axis alone makes them compare unequal.
  return {center, glm::vec4(radius, height, static_cast<float>(direction), 0)};
}

void CapsuleCollider::Fields(FieldVisitor& v) {
  Super::Fields(v);
  v("radius", radius);
  v("height", height);
  v("direction", direction);
}

}  // namespace bw
