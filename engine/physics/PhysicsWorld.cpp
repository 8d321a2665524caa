#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/PhysicsInternal.h"

namespace bw {
namespace {

// Rays of "infinite" length stop here; the track is far shorter.
constexpr float kMaxRayLength = 1e5f;
// Bullet keeps a margin inside boxes and rounds their edges by it; keep it small.
constexpr float kBoxMargin = 0.01f;
// Group boxes are widened by this against rounding between the two ways of placing a member.
constexpr float kGroupSlack = 1e-4f;
// A group whose insides moved this many steps in a row is split.
constexpr int kSplitAfter = 8;

std::vector<std::pair<const World*, PhysicsWorld*>>& Registry() {
  static std::vector<std::pair<const World*, PhysicsWorld*>> registry;
  return registry;
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s) {
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
      const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
      box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
      return box;
    }
    case ColliderShape::Kind::Sphere: return std::make_unique<btSphereShape>(s.radius);
    case ColliderShape::Kind::Capsule:
      if (s.halfSegment <= 0) return std::make_unique<btSphereShape>(s.radius);
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, 2 * s.halfSegment);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, 2 * s.halfSegment);
      return std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfSegment);
  }
  return nullptr;
}

Placement LocalPlacement(const Transform& t) {
  return {glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
              glm::scale(glm::mat4(1), t.localScale()),
          t.localRotation(), t.localScale()};
}

// A shape carried by a similarity of scale s whose rotation and matrix are p's.
ColliderShape Carried(const ColliderShape& local, const Placement& p, float s) {
  ColliderShape out = local;
  out.center = Vec3(p.matrix * glm::vec4(local.center, 1));
  out.rotation = glm::normalize(p.rotation * local.rotation);
  out.halfExtents = local.halfExtents * s;
  out.radius = local.radius * s;
  out.halfSegment = local.halfSegment * s;
  return out;
}

bool IsSimilarity(const Placement& p, float& scale) {
  const float s = p.scale.x;
  if (!(s > 0) || std::fabs(p.scale.y - s) > 1e-5f * s || std::fabs(p.scale.z - s) > 1e-5f * s) return false;
  const glm::mat3 r = glm::mat3_cast(p.rotation);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k)
      if (std::fabs(p.matrix[c][k] - r[c][k] * s) > 1e-4f * s) return false;
  scale = s;
  return true;
}

// Entry distance of a ray into a box, or false.
// Slabs; an empty box (lo above hi) is never hit.
bool RayHitsBox(const Vec3& o, const Vec3& invDir, const Vec3& boxLo, const Vec3& boxHi, float reach) {
  const Vec3 lo = (boxLo - o) * invDir, hi = (boxHi - o) * invDir;
  const Vec3 near = glm::min(lo, hi), far = glm::max(lo, hi);
  const float tIn = std::max(std::max(near.x, near.y), std::max(near.z, 0.0f));
  const float tOut = std::min(std::min(far.x, far.y), std::min(far.z, reach));
  return tIn <= tOut && boxLo.x <= boxHi.x;
}

Bounds Widened(const Bounds& b, float by) { return {b.center, b.extents + Vec3(by)}; }

}  // namespace

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

bool PhysicsWorldImpl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* e0 = static_cast<const ColliderEntry*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
  auto* e1 = static_cast<const ColliderEntry*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
  return impl->MayPair(*e0, *e1);
}

PhysicsWorldImpl::PhysicsWorldImpl(World& w) : world(w), dispatcher(&config), cw(&dispatcher, &broadphase, &config) {
  filter.impl = this;
  cw.getPairCache()->setOverlapFilterCallback(&filter);
  cw.setForceUpdateAllAabbs(false);
  collides.fill(~0u);
  // Enough for a run's pooled track, so its splits and new groups find the room ready.
  groupOf.reserve(1024);
  splitAnchors.reserve(1024);
  // A step's lists reach their longest the first time many pickups are touched at once,
  // which may be well into a run.
  constexpr std::size_t kStepRoom = 64;
  pairs.reserve(kStepRoom);
  candidates.reserve(kStepRoom);
  touches.reserve(kStepRoom);
  touching.reserve(kStepRoom);
  nextTouching.reserve(kStepRoom);
  events.reserve(kStepRoom);
  receivers.reserve(kStepRoom);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  for (auto& e : entries) RemoveFromBullet(*e);
}

// The object a static collider is placed with: the one just under its root, or further
// down where a group there was split (its pieces move on their own).
GameObject* PhysicsWorldImpl::AnchorOf(GameObject& g) const {
  std::array<GameObject*, 64> chain{};
  std::size_t n = 0;
  for (GameObject* o = &g; o && n < chain.size(); o = o->parent()) chain[n++] = o;
  std::size_t i = n >= 2 ? n - 2 : 0;
  while (i > 0 && splitAnchors.contains(chain[i])) --i;
  return chain[i];
}

// ---- who pairs with whom ----------------------------------------------------------------

bool PhysicsWorldImpl::LayersCollide(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
  return (collides[static_cast<std::size_t>(a)] >> b) & 1u;
}

bool PhysicsWorldImpl::MayPair(const ColliderEntry& a, const ColliderEntry& b) const {
  if (!a.body && !b.body) return false;  // two static colliders never meet
  if (a.body == b.body) return false;    // nor two parts of one body
  return LayersCollide(a.layer, b.layer);
}

bool PhysicsWorldImpl::Pushable(const BodyRecord* b) {
  const Rigidbody* rb = b ? b->handle.get() : nullptr;
  return rb && rb->isActiveAndEnabled() && !rb->isKinematic && !rb->IsSleeping();
}

// ---- membership ---------------------------------------------------------------------------

void PhysicsWorldImpl::AddToBullet(ColliderEntry& e) {
  if (e.inBullet || !e.shape) return;
  int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  e.object.setCollisionFlags(flags);
  cw.addCollisionObject(&e.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Body parts stay awake so Bullet refreshes their boxes each step.
  e.object.forceActivationState(DISABLE_DEACTIVATION);
  e.inBullet = true;
}

void PhysicsWorldImpl::RemoveFromBullet(ColliderEntry& e) {
  if (!e.inBullet) return;
  cw.removeCollisionObject(&e.object);
  e.inBullet = false;
}

void PhysicsWorldImpl::EnsureShape(ColliderEntry& e, const ColliderShape& s) {
  if (e.shape && s.SameDimensions(e.shapeDims)) return;
  // A collider that changes between a few sizes (a hero rolling and standing up) takes
  // back a shape it had before.
  std::unique_ptr<btCollisionShape> next;
  auto& kept = e.keptShapes;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!s.SameDimensions(kept[i].dims)) continue;
    next = std::move(kept[i].shape);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (!next) {
    next = MakeShape(s);
    ++shapesMade;
  }
  if (e.shape) {
    kept.reserve(ColliderEntry::kKeptShapes);
    if (kept.size() >= ColliderEntry::kKeptShapes) kept.erase(kept.begin());
    kept.push_back({e.shapeDims, std::move(e.shape)});
  }
  e.shape = std::move(next);
  e.shapeDims = s;
  e.object.setCollisionShape(e.shape.get());
  if (e.inBullet) {
    // Its pairs' algorithms were made for the old shape.
    cw.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(e.object.getBroadphaseHandle(), &dispatcher);
    cw.updateSingleAabb(&e.object);
  }
}

// Takes a live collider into the world: as a part of the body above it, or into the group
// of its anchor.
void PhysicsWorldImpl::Join(ColliderEntry& e) {
  Collider& c = *e.collider;
  e.live = true;
  e.joinStep = Observing();
  // A parked static collider whose way to its anchor and whose anchor are as it left
  // them, with no body come or gone since, goes back without looking up its parents.
  const bool home = !e.body && e.group && StillInGroup(e);
  e.hierarchySeen = Transform::hierarchyVersion();
  e.layer = c.gameObject().layer();
  e.trigger = c.isTrigger;
  e.report = c.reportContacts;
  e.fields = c.shapeFields();
  if (home) {
    JoinStatic(e, e.group->anchor);
    return;
  }
  Rigidbody* rb = c.attachedRigidbody();
  BodyRecord* body = rb ? static_cast<BodyRecord*>(rb->entry_) : nullptr;
  if (body) {
    if (e.group) LeaveGroup(e, true);
    e.body = body;
    body->colliders.push_back(&e);
    SyncBodyEntry(e);
    return;
  }
  e.body = nullptr;
  e.homeSeen = homeVersion;
  JoinStatic(e);
}

// Whether e's group is still the one Join would find for it.
bool PhysicsWorldImpl::StillInGroup(const ColliderEntry& e) {
  StaticGroup& g = *e.group;
  if (e.homeSeen != homeVersion || g.anchorHandle.get() != g.anchor) return false;
  const GameObject* o = &e.collider->gameObject();
  std::size_t depth = 0;
  for (; o && o != g.anchor; o = o->parent(), ++depth)
    if (o->transform().parentVersion() > e.hierarchySeen) return false;
  // AnchorOf looks at most this deep.
  return o && depth < 32 && StillAnchor(g);
}

// Whether g's anchor is still the anchor of what is below it, with no body on it or
// above it (checked once per hierarchy and home version).
bool PhysicsWorldImpl::StillAnchor(StaticGroup& g) {
  const std::uint64_t hierarchy = Transform::hierarchyVersion();
  if (g.anchorSeen == hierarchy && g.anchorHomes == homeVersion) return true;
  // As AnchorOf: the object just under the root, or lower below split ones.
  if (splitAnchors.contains(g.anchor)) return false;
  const GameObject* p = g.anchor->parent();
  if (!p) return false;
  std::size_t depth = 0;
  for (; p->parent(); p = p->parent(), ++depth)
    if (!splitAnchors.contains(p) || depth >= 16) return false;
  // As Collider::attachedRigidbody, from the anchor up.
  for (const GameObject* o = g.anchor; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->isDestroying() && rb->enabled()) return false;
  g.anchorSeen = hierarchy;
  g.anchorHomes = homeVersion;
  return true;
}

void PhysicsWorldImpl::JoinStatic(ColliderEntry& e, GameObject* anchor) {
  if (!anchor) anchor = AnchorOf(e.collider->gameObject());
  if (e.group && e.group->anchor != anchor) LeaveGroup(e, true);
  StaticGroup* g = e.group;
  if (!g) {
    StaticGroup** found = groupOf.find(anchor);
    if (found && (*found)->anchorHandle.get() == anchor) {
      g = *found;
    } else {
      std::unique_ptr<StaticGroup> made;
      if (spareGroups.empty()) {
        made = std::make_unique<StaticGroup>();
      } else {
        made = std::move(spareGroups.back());
        spareGroups.pop_back();
      }
      made->anchor = anchor;
      made->anchorHandle = anchor;
      made->index = groups.size();
      g = made.get();
      groups.push_back(std::move(made));
      groupBoxes.emplace_back();
      groupOf.set(anchor, g);  // over an entry left by an anchor destroyed at this address
    }
    e.group = g;
    ++g->refs;
  }
  e.fields = e.collider->shapeFields();
  e.usable = true;
  e.memberIndex = g->members.size();
  g->members.push_back(&e);
  g->localDirty = true;
  PlaceMember(*g, e);
  if (!inStep) {
    // Seen by the next query or sync: the group is placed again once before it.
    if (!g->syncPending) {
      g->syncPending = true;
      pendingGroups.push_back(g);
    }
    return;
  }
  ++syncStamp;
  SyncGroup(*g, false);
  // Made during a step: this step's placement counts as its first.
  if (g->stepSyncs == 0) {
    g->stepMatrix = g->placement.matrix;
    g->stepBounds = g->bounds;
    g->stepSyncs = 1;
  }
}

// Places the groups members joined since their last placement, from their anchors now.
void PhysicsWorldImpl::SyncPending() {
  if (pendingGroups.empty()) return;
  ++syncStamp;
  for (StaticGroup* g : pendingGroups) {
    g->syncPending = false;
    if (!g->members.empty()) SyncGroup(*g, false);
  }
  pendingGroups.clear();
}

// Out of its group; forget drops the belonging as well (the group goes with its last one).
void PhysicsWorldImpl::LeaveGroup(ColliderEntry& e, bool forget) {
  StaticGroup* g = e.group;
  if (!g) return;
  auto& m = g->members;
  if (e.memberIndex < m.size() && m[e.memberIndex] == &e) {
    m[e.memberIndex] = m.back();
    m[e.memberIndex]->memberIndex = e.memberIndex;
    m.pop_back();
    g->localDirty = true;
    if (m.empty()) groupBoxes[g->index] = {};
  }
  if (!forget) return;
  e.group = nullptr;
  if (--g->refs > 0) return;
  if (StaticGroup** found = groupOf.find(g->anchor); found && *found == g) groupOf.erase(g->anchor);
  if (g->syncPending) std::erase(pendingGroups, g);
  const std::size_t i = g->index;
  std::unique_ptr<StaticGroup> gone = std::move(groups[i]);
  if (i + 1 != groups.size()) {
    groups[i] = std::move(groups.back());
    groups[i]->index = i;
  }
  groups.pop_back();
  groupBoxes[i] = groupBoxes.back();
  groupBoxes.pop_back();
  // Kept as new, its member list keeping its storage.
  std::vector<ColliderEntry*> members = std::move(gone->members);
  *gone = StaticGroup();
  members.clear();
  gone->members = std::move(members);
  spareGroups.push_back(std::move(gone));
}

void PhysicsWorldImpl::Leave(ColliderEntry& e, bool dropPairs) {
  if (!e.live) return;
  e.live = false;
  if (e.body) {
    RemoveFromBullet(e);
    auto& list = e.body->colliders;
    list.erase(std::remove(list.begin(), list.end(), &e), list.end());
    e.body = nullptr;
  } else {
    LeaveGroup(e, false);
  }
  if (dropPairs) DropPairsOf(e.serial);
}

// ---- placement ----------------------------------------------------------------------------

void PhysicsWorldImpl::SyncBodyEntry(ColliderEntry& e) {
  Collider& c = *e.collider;
  // Going this frame (destroyed, not yet gone): out of every pair now.
  e.usable = c.isLive();
  if (!e.usable) {
    RemoveFromBullet(e);
    return;
  }
  if (const int layer = c.gameObject().layer(); layer != e.layer) {
    RemoveFromBullet(e);  // its pairs form again under the new layer
    e.layer = layer;
  }
  if (e.trigger != c.isTrigger) {
    e.trigger = c.isTrigger;
    RemoveFromBullet(e);
  }
  e.report = c.reportContacts;
  const ColliderShape s = c.WorldShape();
  EnsureShape(e, s);
  const bool moved = s.center != e.placed.center || s.rotation != e.placed.rotation;
  e.placed = s;
  e.object.setWorldTransform(btTransform(ToBt(s.rotation), ToBt(s.center)));
  if (!e.inBullet)
    AddToBullet(e);
  else if (moved)
    cw.updateSingleAabb(&e.object);
}

void PhysicsWorldImpl::SyncBody(BodyRecord& b) {
  for (ColliderEntry* e : b.colliders) SyncBodyEntry(*e);
}

// The member's placement and shape in its anchor's space, from the transforms between.
void PhysicsWorldImpl::PlaceMember(StaticGroup& g, ColliderEntry& e) {
  Placement rel;
  for (GameObject* o = &e.collider->gameObject(); o && o != g.anchor; o = o->parent())
    rel = LocalPlacement(o->transform()) * rel;
  e.rel = rel;
  const ColliderShape shape = e.collider->ShapeAt(rel);
  const std::uint64_t observing = Observing();
  if (e.relStep != observing) {
    e.prevRelCenter = e.relShape.center;
    e.relStep = observing;
  }
  e.relShape = shape;
  e.worldStamp = ~0ull;
}

void PhysicsWorldImpl::SyncGroup(StaticGroup& g, bool stepping) {
  const Transform& anchor = g.anchor->transform();
  const bool below = anchor.belowVersion() != g.belowSeen;
  g.belowSeen = anchor.belowVersion();
  for (ColliderEntry* e : g.members) {
    Collider& c = *e->collider;
    // Fields are plain values: their changes are found here, by comparison.
    const ShapeFields fields = c.shapeFields();
    const bool reshaped = fields != e->fields;
    e->usable = c.isLive();
    e->layer = c.gameObject().layer();
    e->trigger = c.isTrigger;
    e->report = c.reportContacts;
    if (below || reshaped) {
      e->fields = fields;
      PlaceMember(g, *e);
      g.localDirty = true;
    }
  }
  g.placement = Placement::Of(anchor);
  g.similar = IsSimilarity(g.placement, g.scale);
  if (g.localDirty) {
    g.localDirty = false;
    g.localBounds = {};
    for (std::size_t i = 0; i < g.members.size(); ++i) {
      const Bounds b = g.members[i]->relShape.bounds();
      if (i == 0)
        g.localBounds = b;
      else
        g.localBounds.Encapsulate(b);
    }
  }
  if (g.similar) {
    g.bounds = Widened(g.localBounds.Transformed(g.placement.matrix), kGroupSlack);
  } else {
    for (std::size_t i = 0; i < g.members.size(); ++i) {
      ColliderEntry& e = *g.members[i];
      e.world = e.collider->ShapeAt(g.placement * e.rel);
      e.worldStamp = syncStamp;
      const Bounds b = e.world.bounds();
      if (i == 0)
        g.bounds = b;
      else
        g.bounds.Encapsulate(b);
    }
    g.bounds = Widened(g.bounds, kGroupSlack);
  }
  groupBoxes[g.index] = {g.bounds.min(), g.bounds.max()};
  if (stepping) {
    g.churn = below ? g.churn + 1 : 0;
    g.stepSyncs = std::min(g.stepSyncs + 1, 2);
    g.prevStepMatrix = g.stepMatrix;
    g.prevStepBounds = g.stepBounds;
    g.stepMatrix = g.placement.matrix;
    g.stepBounds = g.bounds;
  }
}

void PhysicsWorldImpl::SyncAll(float dt, bool stepping) {
  // Joined groups first, as a query would have seen them (a step then sees what changed
  // since, as it would have without the wait).
  SyncPending();
  ++syncStamp;
  if (stepping) lastDt = dt;
  // Bodies dropped from under their colliders: look for another body above them.
  if (!pendingBodyCheck.empty()) {
    for (ColliderEntry* e : pendingBodyCheck) {
      if (!e->checkBody || !e->live) continue;
      e->checkBody = false;
      e->homeSeen = ~0ull;
      Leave(*e, false);
      Join(*e);
    }
    pendingBodyCheck.clear();
  }
  // A reparenting may move a collider to another group or body: those with a reparented
  // object on their way to the root look again.
  if (Transform::hierarchyVersion() != hierarchySeen) {
    hierarchySeen = Transform::hierarchyVersion();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ColliderEntry& e = *entries[i];
      if (!e.live) continue;
      bool moved = false;
      for (const GameObject* o = &e.collider->gameObject(); o && !moved; o = o->parent())
        moved = o->transform().parentVersion() > e.hierarchySeen;
      if (!moved) continue;
      Rigidbody* rb = e.collider->attachedRigidbody();
      BodyRecord* body = rb ? static_cast<BodyRecord*>(rb->entry_) : nullptr;
      const bool sameHome =
          body ? body == e.body : (!e.body && e.group && e.group->anchor == AnchorOf(e.collider->gameObject()));
      e.hierarchySeen = hierarchySeen;
      if (sameHome) continue;
      e.homeSeen = ~0ull;  // its home is looked up again
      Leave(e, false);
      Join(e);
    }
  }
  for (auto& b : bodies) SyncBody(*b);
  toSplit.clear();
  for (auto& g : groups) {
    if (g->members.empty()) continue;
    SyncGroup(*g, stepping);
    if (g->churn >= kSplitAfter && g->members.size() > 1) toSplit.push_back(g->anchor);
  }
  // Groups whose insides move step after step (the chunks of a pool below a root, moved
  // one by one, or the spinning coins on one) are split all the way down: every object
  // below the anchor that has children becomes a split one, so each collider, shown now or
  // later, is placed on its own. Splitting one level at a time took a split (and new
  // groups) each time the motion turned out to be deeper, well into a run.
  for (GameObject* anchor : toSplit) {
    StaticGroup** found = groupOf.find(anchor);
    if (!found) continue;
    ++homeVersion;
    splitting.assign((*found)->members.begin(), (*found)->members.end());
    splitWalk.assign(1, anchor);
    while (!splitWalk.empty()) {
      GameObject* o = splitWalk.back();
      splitWalk.pop_back();
      if (o->children().empty()) continue;
      splitAnchors.set(o, true);
      for (auto& child : o->children()) splitWalk.push_back(child.get());
    }
    for (ColliderEntry* e : splitting) {
      Leave(*e, false);
      Join(*e);
    }
  }
  SyncPending();
}

const ColliderShape& PhysicsWorldImpl::ShapeOf(ColliderEntry& e) {
  if (e.body) return e.placed;
  if (e.worldStamp != syncStamp) {
    const StaticGroup& g = *e.group;
    e.world = g.similar ? Carried(e.relShape, g.placement, g.scale) : e.collider->ShapeAt(g.placement * e.rel);
    e.worldStamp = syncStamp;
  }
  return e.world;
}

// How far a static collider moved over the last step.
Vec3 PhysicsWorldImpl::StepMotionOf(ColliderEntry& e) {
  const StaticGroup& g = *e.group;
  if (g.stepSyncs < 2 || e.joinStep >= stepNo) return Vec3(0);
  const Vec3 before = e.relStep == stepNo ? e.prevRelCenter : e.relShape.center;
  return Vec3(g.stepMatrix * glm::vec4(e.relShape.center, 1)) - Vec3(g.prevStepMatrix * glm::vec4(before, 1));
}

Vec3 PhysicsWorldImpl::VelocityOf(ColliderEntry& e) {
  if (e.body) return e.body->velocity;
  if (!e.group || !(lastDt > 0)) return Vec3(0);
  return StepMotionOf(e) / lastDt;
}

// ---- queries ------------------------------------------------------------------------------

bool PhysicsWorldImpl::Accepts(const ColliderEntry& e, unsigned layerMask, QueryTriggers triggers) const {
  if (!e.live || !e.collider->isLive()) return false;
  if (e.trigger && triggers == QueryTriggers::Ignore) return false;
  const int layer = e.collider->gameObject().layer();
  return layer >= 0 && layer < 32 && ((layerMask >> layer) & 1u);
}

template <class F>
void PhysicsWorldImpl::ForEachOnRay(const Vec3& origin, const Vec3& dir, float reach, F&& f) {
  Vec3 inv;
  // Large but finite, so a zero component never makes a NaN in the slab test.
  for (int i = 0; i < 3; ++i) inv[i] = dir[i] == 0 ? 1e30f : 1.0f / dir[i];
  for (auto& b : bodies)
    for (ColliderEntry* e : b->colliders) f(*e);
  // The boxes side by side first: one tight pass over every group.
  for (std::size_t i = 0; i < groupBoxes.size(); ++i) {
    if (!RayHitsBox(origin, inv, groupBoxes[i].lo, groupBoxes[i].hi, reach)) continue;
    for (ColliderEntry* e : groups[i]->members) f(*e);
  }
}

// ---- PhysicsWorld -------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<PhysicsWorldImpl>(world)) {
  Registry().emplace_back(&world, this);
  world.AddSystem(this);
  // Take in what the world already has (bodies first, so colliders find them).
  for (Component* c : world.components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->isActiveAndEnabled()) Attach(*rb);
  for (Component* c : world.components())
    if (auto* col = dynamic_cast<Collider*>(c); col && col->isActiveAndEnabled()) Attach(*col);
}

PhysicsWorld::~PhysicsWorld() {
  if (World* w = attachedWorld()) w->RemoveSystem(this);
  for (auto& e : impl_->entries) {
    impl_->RemoveFromBullet(*e);
    e->collider->physics_ = nullptr;
    e->collider->entry_ = nullptr;
  }
  impl_->entries.clear();
  for (auto& b : impl_->bodies) {
    b->rb->physics_ = nullptr;
    b->rb->entry_ = nullptr;
  }
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [this](auto& p) { return p.second == this; }), reg.end());
}

PhysicsWorld* PhysicsWorld::Of(const World& world) {
  for (auto& [w, p] : Registry())
    if (w == &world) return p;
  return nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
  World* w = World::Current();
  return w ? Of(*w) : nullptr;
}

World& PhysicsWorld::world() const { return impl_->world; }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const Vec3& g) { impl_->gravity = g; }
float PhysicsWorld::contactOffset() const { return impl_->contactOffset; }
// Bullet widens every box by its contact threshold (0.02) to find near pairs; no further.
void PhysicsWorld::SetContactOffset(float offset) { impl_->contactOffset = std::clamp(offset, 0.0f, 0.02f); }
bool PhysicsWorld::autoSyncTransforms() const { return impl_->autoSync; }
void PhysicsWorld::SetAutoSyncTransforms(bool on) { impl_->autoSync = on; }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  auto& m = impl_->collides;
  const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  if (ignore) {
    m[ua] &= ~(1u << b);
    m[ub] &= ~(1u << a);
  } else {
    m[ua] |= 1u << b;
    m[ub] |= 1u << a;
  }
  // Pairs are filtered when they form: let the bodies' colliders form theirs again.
  for (auto& e : impl_->entries)
    if (e->inBullet) {
      impl_->RemoveFromBullet(*e);
      impl_->AddToBullet(*e);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !impl_->LayersCollide(a, b); }

void PhysicsWorld::SyncTransforms() {
  if (!impl_->inStep) impl_->SyncAll(0, false);
}

void PhysicsWorld::Step(float dt) {
  if (dt > 0 && !impl_->inStep) impl_->Step(dt);
}

void PhysicsWorld::FixedStep(World& world, float dt) {
  if (&world == &impl_->world) Step(dt);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                unsigned layerMask, QueryTriggers triggers) {
  auto& im = *impl_;
  if (im.autoSync) SyncTransforms();
  im.SyncPending();
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance >= 0)) return std::nullopt;
  const Vec3 dir = direction / len;
  const float reach = std::min(maxDistance, kMaxRayLength);
  std::optional<RaycastHit> best;
  std::uint64_t bestSerial = 0;
  im.ForEachOnRay(origin, dir, reach, [&](ColliderEntry& e) {
    if (!im.Accepts(e, layerMask, triggers)) return;
    auto hit = im.ShapeOf(e).Raycast(origin, dir, best ? std::min(best->distance, reach) : reach);
    if (!hit) return;
    if (best && (hit->distance > best->distance || (hit->distance == best->distance && e.serial > bestSerial))) return;
    hit->collider = e.collider;
    hit->gameObject = &e.collider->gameObject();
    hit->rigidbody = e.body ? e.body->handle.get() : nullptr;
    best = *hit;
    bestSerial = e.serial;
  });
  return best;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 unsigned layerMask, QueryTriggers triggers) {
  auto& im = *impl_;
  if (im.autoSync) SyncTransforms();
  im.SyncPending();
  std::vector<RaycastHit> hits;
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance >= 0)) return hits;
  const Vec3 dir = direction / len;
  const float reach = std::min(maxDistance, kMaxRayLength);
  im.ForEachOnRay(origin, dir, reach, [&](ColliderEntry& e) {
    if (!im.Accepts(e, layerMask, triggers)) return;
    auto hit = im.ShapeOf(e).Raycast(origin, dir, reach);
    if (!hit) return;
    hit->collider = e.collider;
    hit->gameObject = &e.collider->gameObject();
    hit->rigidbody = e.body ? e.body->handle.get() : nullptr;
    hits.push_back(*hit);
  });
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.collider->serial() < y.collider->serial();
  });
  return hits;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, unsigned layerMask,
                                                   QueryTriggers triggers) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, out, layerMask, triggers);
  return out;
}

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, unsigned layerMask,
                                 QueryTriggers triggers) {
  auto& im = *impl_;
  if (im.autoSync) SyncTransforms();
  im.SyncPending();
  out.clear();
  if (!(radius >= 0)) return;
  const Bounds box{center, Vec3(radius)};
  auto consider = [&](ColliderEntry& e) {
    if (!im.Accepts(e, layerMask, triggers)) return;
    const Vec3 d = im.ShapeOf(e).ClosestPoint(center) - center;
    if (glm::dot(d, d) <= radius * radius) out.push_back(e.collider);
  };
  for (auto& b : im.bodies)
    for (ColliderEntry* e : b->colliders) consider(*e);
  for (auto& g : im.groups)
    if (!g->members.empty() && g->bounds.Intersects(box))
      for (ColliderEntry* e : g->members) consider(*e);
  std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->serial() < y->serial(); });
}

bool PhysicsWorld::CheckSphere(const Vec3& center, float radius, unsigned layerMask, QueryTriggers triggers) {
  return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

int PhysicsWorld::colliderCount() const {
  int n = 0;
  for (auto& e : impl_->entries) n += e->live;
  return n;
}

int PhysicsWorld::shapesMade() const { return impl_->shapesMade; }

void PhysicsWorld::ReserveStatic(std::size_t colliders) {
  auto& im = *impl_;
  im.spareGroups.reserve(im.spareGroups.size() + colliders);
  for (std::size_t i = 0; i < colliders; ++i) {
    auto g = std::make_unique<StaticGroup>();
    g->members.reserve(2);
    im.spareGroups.push_back(std::move(g));
  }
  im.reservedStatic += colliders;
  // A split goes through one chunk's colliders and, depth first, its objects.
  im.splitting.reserve(colliders);
  im.splitWalk.reserve(4 * colliders);
  im.pendingBodyCheck.reserve(colliders);
  const std::size_t groups = im.groups.size() + im.reservedStatic;
  im.groups.reserve(groups);
  im.groupBoxes.reserve(groups);
  im.pendingGroups.reserve(groups);
  im.toSplit.reserve(groups);
  im.groupOf.reserve(groups);
  im.splitAnchors.reserve(groups);
}

void PhysicsWorld::Attach(Collider& c) {
  if (c.physics_) return;
  auto& im = *impl_;
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->handle = &c;
  e->serial = c.serial();
  e->index = im.entries.size();
  e->object.setUserPointer(e.get());
  c.physics_ = this;
  c.entry_ = e.get();
  ColliderEntry& entry = *e;
  im.entries.push_back(std::move(e));
  im.Join(entry);
  im.SyncPending();
  // Made at once, so a parked collider never needs one made when it wakes.
  im.EnsureShape(entry, entry.body ? entry.placed : im.ShapeOf(entry));
}

void PhysicsWorld::Park(Collider& c) {
  if (auto* e = static_cast<ColliderEntry*>(c.entry_)) impl_->Leave(*e, true);
}

void PhysicsWorld::Wake(Collider& c) {
  auto* e = static_cast<ColliderEntry*>(c.entry_);
  if (!e || e->live) return;
  impl_->Join(*e);
}

void PhysicsWorld::Detach(Collider& c) {
  auto& im = *impl_;
  if (auto* e = static_cast<ColliderEntry*>(c.entry_)) {
    im.Leave(*e, true);
    im.LeaveGroup(*e, true);
    im.DropPairsOf(e->serial);
    std::erase(im.pendingBodyCheck, e);
    const std::size_t i = e->index;
    im.entries[i] = std::move(im.entries.back());
    im.entries[i]->index = i;
    im.entries.pop_back();
  }
  c.physics_ = nullptr;
  c.entry_ = nullptr;
}

// Live colliders below g (g included) that now belong to body b take it as their body.
void PhysicsWorldImpl::TakeColliders(GameObject& g, const Rigidbody& b) {
  for (std::size_t i = 0; i < g.components().size(); ++i)
    if (auto* c = dynamic_cast<Collider*>(g.components()[i].get()))
      if (auto* e = static_cast<ColliderEntry*>(c->entry_); e && e->live && c->attachedRigidbody() == &b) {
        Leave(*e, false);
        Join(*e);
      }
  for (std::size_t i = 0; i < g.children().size(); ++i) TakeColliders(*g.children()[i], b);
}

void PhysicsWorld::Attach(Rigidbody& b) {
  if (b.physics_) return;
  auto& im = *impl_;
  ++im.homeVersion;
  auto body = std::make_unique<BodyRecord>();
  body->rb = &b;
  body->handle = &b;
  body->index = im.bodies.size();
  b.physics_ = this;
  b.entry_ = body.get();
  im.bodies.push_back(std::move(body));
  // Only the colliders below it can change hands.
  im.TakeColliders(b.gameObject(), b);
}

void PhysicsWorld::Detach(Rigidbody& b) {
  auto& im = *impl_;
  auto* body = static_cast<BodyRecord*>(b.entry_);
  ++im.homeVersion;
  if (body) {
    // Its colliders turn static at once; the next sync looks for another body above them.
    // (No search of components here: this runs while objects are torn down.)
    const std::vector<ColliderEntry*> parts = std::move(body->colliders);
    body->colliders.clear();
    for (ColliderEntry* e : parts) {
      im.RemoveFromBullet(*e);
      e->body = nullptr;
      im.JoinStatic(*e);
      e->checkBody = true;
      im.pendingBodyCheck.push_back(e);
    }
    const std::size_t i = body->index;
    im.bodies[i] = std::move(im.bodies.back());
    im.bodies[i]->index = i;
    im.bodies.pop_back();
  }
  b.physics_ = nullptr;
  b.entry_ = nullptr;
}

}  // namespace bw
