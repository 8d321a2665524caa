#pragma once
// The physics of one World, on Bullet's collision world. Make one per World (it adds
// itself as a frame system and removes itself when destroyed; destroy it before the
// World):
//
//   bw::World world{bw::ProgramServices()};
//   bw::PhysicsWorld physics(world);
//
// One fixed step:
//  1. every live collider takes its place from its transform (static colliders move
//     with the track, see below; a changed size, scale or field rebuilds the shape, and
//     nothing else does);
//  2. bodies integrate (see Rigidbody.h) and write their transforms;
//  3. bodies are swept along their motion relative to the static colliders near their
//     path, so a thin obstacle that went right through one between two steps still
//     touches it (a dynamic body stops where it met it); a box a dynamic body stood on,
//     or met on its top, holds it up however far it was pushed down in the step;
//  4. dynamic bodies are pushed out of the solid colliders they overlap (a few passes);
//     a resting body keeps a sliver of overlap so its contact does not flicker;
//  5. contacts are found and buffered as events (every Exit, then every Enter, then every
//     Stay, each in the order of the pair's creation serials), then delivered: Enter when
//     a pair starts touching, Exit when it stops, Stay each step in between to components
//     that derive from StayListener. The order is the same on every run.
//
// Static colliders are placed per piece of the hierarchy: those below one object just
// under a root (one chunk of track) move with that object's transform and are placed
// again one by one only when something below it changed. Moving a chunk of many
// colliders costs about as much as moving one. A piece whose insides change step after
// step (chunks moved one by one below a pool that is not a root) is split into the
// objects just below it.
//
// Who takes part: a pair is reported only when at least one side has a Rigidbody
// (kinematic counts); two colliders of the same body never pair, nor layers the matrix
// ignores. Collision events need both sides solid, trigger events at least one trigger.
// Both sides hear of it: every component on the collider's object and, for a collider
// below its body, every component on the body's object. A trigger's side is given the
// other collider, the other side the trigger.
//
// A collider that is disabled, deactivated or destroyed leaves its pairs silently: no
// Exit is reported for them, to either side, and no event reaches a component that is
// being destroyed. Switched on again while still overlapping, it reports a new Enter.
//
// A pair with a collider whose reportContacts is off still pushes but reports nothing;
// one that goes quiet while touching ends without an Exit.
//
// Contacts: one ContactPoint per pair, the mean of the pair's contact points (Bullet's
// manifold, up to four for two boxes), so the point does not depend on their order. It
// lies on the surface of the side without a body (where the hit lands on the obstacle),
// midway for two bodies. An Exit has no contact and a zero relativeVelocity. Pairs count
// as touching while closer than contactOffset. A pair met by a sweep has its contact
// where the two met.
// A body whose bottom is at most 2 cm (plus its fall this step) below a box's top face
// stands on that face: sliding across the seam between two track pieces, or stepping
// onto a low ledge, is a top contact, never a hit on the side.
//
// Queries see the colliders as of the last fixed step (or SyncTransforms()); colliders
// switched on or off are seen at once (one switched on, with the rest of its chunk, where
// the chunk stands at the first query after). With autoSyncTransforms every query syncs
// first.
// A collider's fields (size, radius...) set after it was added count from the next step
// or sync as well; its own bounds/Contains/ClosestPoint/Raycast always use the present.
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Bounds.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

namespace bw {

constexpr unsigned kAllLayers = 0xFFFFFFFFu;

enum class QueryTriggers { Ignore, Collide };

struct PhysicsWorldImpl;

// Components that also derive from this get OnCollisionStay and OnTriggerStay.
class StayListener {
 public:
  virtual ~StayListener() = default;
};

class PhysicsWorld final : public FrameSystem {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The physics world of a World, or null.
  static PhysicsWorld* Of(const World& world);
  // Of the current World.
  static PhysicsWorld* Current();

  World& world() const;

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);
  // Pairs closer than this touch (default 0.01, at most 0.02).
  float contactOffset() const;
  void SetContactOffset(float offset);
  bool autoSyncTransforms() const;
  void SetAutoSyncTransforms(bool on);

  // Layer collision matrix: pairs of ignored layers never touch (queries still see them).
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // Takes every collider's place from its transform now.
  void SyncTransforms();
  // One fixed step by hand (FixedStep runs this).
  void Step(float dt);

  // Nearest hit along the ray (at equal distance the older collider); triggers are
  // skipped unless asked for. A ray that starts inside a collider does not hit it.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                    unsigned layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  // Every hit, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                     unsigned layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders touching or inside the sphere, triggers included unless told otherwise,
  // in creation order.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, unsigned layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // The same into `out` (cleared first), for callers that ask every step and keep the list.
  void OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, unsigned layerMask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Collide);
  bool CheckSphere(const Vec3& center, float radius, unsigned layerMask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::Collide);

  // Room for `colliders` more static colliders, each of which may come to be placed on its
  // own (a pooled chunk whose insides move is split that far): made while a pool is built,
  // so a chunk first shown late in a run finds its groups ready.
  void ReserveStatic(std::size_t colliders);

  // Live colliders in the physics world (for checks).
  int colliderCount() const;
  // Collision shapes made so far, parked colliders' included (for checks: waking a
  // parked collider makes none).
  int shapesMade() const;

  void FixedStep(World& world, float dt) override;

 private:
  friend class Collider;
  friend class Rigidbody;
  void Attach(Collider& c);
  void Detach(Collider& c);
  // Out of the world while its object is inactive; back as it was.
  void Park(Collider& c);
  void Wake(Collider& c);
  void Attach(Rigidbody& b);
  void Detach(Rigidbody& b);

  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace bw
