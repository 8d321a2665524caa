// One fixed step of the physics world: bodies move, sweep, are pushed out, and the step's
// contacts are buffered and delivered.
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <typeinfo>

#include <glm/geometric.hpp>

#include "engine/physics/PhysicsInternal.h"

namespace bw {
namespace {

// A resting body is left this deep in what it stands on, so the pair's contact is found
// again next step instead of flickering between touching and just apart.
constexpr float kRestingDepth = 1e-3f;
// Pushes smaller than this are not worth another pass.
constexpr float kPushTolerance = 1e-5f;
constexpr int kResolvePasses = 4;
// A body whose bottom is this little below a box's top face (plus its fall this step)
// stands on it rather than hitting its side.
constexpr float kStepHeight = 0.02f;
// Faces up to 60 degrees from level count as tops.
constexpr float kFloorCos = 0.5f;
// Bullet finds near pairs this far apart; boxes of candidates are widened by it.
constexpr float kNearPair = 0.02f;
// A body stopped by a sweep is left this far short of what it met.
constexpr float kSweepGap = 1e-4f;
// A static collider that went further than this in one step (5000 units a second) was
// put there (a track piece taken to the far end), not moved there: it is not swept.
constexpr float kJump = 100;

bool LexLess(const Vec3& a, const Vec3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }

Bounds Widened(const Bounds& b, float by) { return {b.center, b.extents + Vec3(by)}; }

Bounds Shifted(const Bounds& b, const Vec3& by) { return {b.center + by, b.extents}; }

Bounds Union(const Bounds& a, const Bounds& b) {
  Bounds u = a;
  u.Encapsulate(b);
  return u;
}

// Half the thinnest dimension: a relative move shorter than the two sides' sum of these
// cannot carry one through the other between two steps.
float HalfThickness(const ColliderShape& s) {
  switch (s.kind) {
    case ColliderShape::Kind::Box: return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    case ColliderShape::Kind::Sphere:
    case ColliderShape::Kind::Capsule: return s.radius;
  }
  return 0;
}

// The shape's point furthest along dir.
Vec3 Support(const ColliderShape& s, const Vec3& dir) {
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      Vec3 p = s.center;
      for (int i = 0; i < 3; ++i) {
        Vec3 axis(0);
        axis[i] = 1;
        axis = s.rotation * axis;
        p += axis * (glm::dot(axis, dir) >= 0 ? s.halfExtents[i] : -s.halfExtents[i]);
      }
      return p;
    }
    case ColliderShape::Kind::Sphere: return s.center + dir * s.radius;
    case ColliderShape::Kind::Capsule: {
      Vec3 axis(0);
      axis[s.axis] = 1;
      const Vec3 u = s.rotation * axis * s.halfSegment;
      return s.center + (glm::dot(u, dir) >= 0 ? u : -u) + dir * s.radius;
    }
  }
  return s.center;
}

// The face of a box that looks most nearly along up: its outward axis and its plane's
// point on that axis; false when no face is level enough to stand on.
bool TopFace(const ColliderShape& box, const Vec3& up, Vec3& top, Vec3& plane) {
  int face = 0;
  float best = -1;
  for (int i = 0; i < 3; ++i) {
    Vec3 axis(0);
    axis[i] = 1;
    axis = box.rotation * axis;
    const float along = glm::dot(axis, up);
    if (std::fabs(along) > best) {
      best = std::fabs(along);
      face = i;
      top = along >= 0 ? axis : -axis;
    }
  }
  plane = box.center + top * box.halfExtents[face];
  return best >= kFloorCos;
}

ColliderShape Moved(ColliderShape s, const Vec3& by) {
  s.center += by;
  return s;
}

}  // namespace

// ---- one step -----------------------------------------------------------------------------

void PhysicsWorldImpl::Step(float dt) {
  inStep = true;
  ++stepNo;
  SyncAll(dt, true);
  bool anyPushable = false;
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    Rigidbody* rb = b.handle.get();
    if (!rb || !rb->isActiveAndEnabled()) continue;
    b.stepStart = rb->transform().position();
    rb->Integrate(dt, gravity);
    const Vec3 pos = rb->transform().position();
    if (rb->isKinematic)
      b.velocity = b.hasLast ? (pos - b.lastPosition) / dt : Vec3(0);
    else
      b.velocity = rb->velocity();
    SyncBody(b);
    anyPushable = anyPushable || Pushable(&b);
  }

  Sweep();
  bool fresh = false;
  for (int pass = 0; anyPushable && pass < kResolvePasses; ++pass) {
    Narrowphase(dt);
    fresh = true;
    if (!ResolvePass()) break;
    fresh = false;
  }
  if (!fresh) Narrowphase(dt);
  AddSweptContacts();

  for (auto& b : bodies)
    if (Rigidbody* rb = b->handle.get()) {
      b->lastPosition = rb->transform().position();
      b->hasLast = true;
      rb->RecordStepPose();
    }
  Report();
  inStep = false;
}

// ---- pairs --------------------------------------------------------------------------------

void PhysicsWorldImpl::Narrowphase(float dt) {
  pairs.clear();
  // Body against body through Bullet's pairs. Every step's contacts come from that
  // step's placement alone.
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) dispatcher.getManifoldByIndexInternal(i)->clearManifold();
  cw.performDiscreteCollisionDetection();
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) Collect(*dispatcher.getManifoldByIndexInternal(i), dt);

  // Body against static: the members of the groups whose boxes the body collider's touches.
  for (auto& b : bodies)
    for (ColliderEntry* e : b->colliders) {
      if (!e->inBullet) continue;
      const Bounds box = Widened(e->placed.bounds(), kNearPair);
      candidates.clear();
      for (auto& g : groups) {
        if (g->members.empty() || !g->bounds.Intersects(box)) continue;
        for (ColliderEntry* m : g->members)
          if (m->usable && MayPair(*e, *m) && Widened(ShapeOf(*m).bounds(), kNearPair).Intersects(box))
            candidates.push_back(m);
      }
      std::sort(candidates.begin(), candidates.end(),
                [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; });
      for (ColliderEntry* other : candidates) Dispatch(*e, *other, dt);
    }
}

// Runs Bullet's algorithm for one pair into a manifold of its own, as its broadphase would.
void PhysicsWorldImpl::Dispatch(ColliderEntry& x, ColliderEntry& y, float dt) {
  if (!y.body) {
    const ColliderShape& s = ShapeOf(y);
    EnsureShape(y, s);
    y.object.setWorldTransform(btTransform(ToBt(s.rotation), ToBt(s.center)));
  }
  btCollisionObjectWrapper wx(nullptr, x.object.getCollisionShape(), &x.object, x.object.getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wy(nullptr, y.object.getCollisionShape(), &y.object, y.object.getWorldTransform(), -1, -1);
  btPersistentManifold* m = dispatcher.getNewManifold(&x.object, &y.object);
  if (btCollisionAlgorithm* algo = dispatcher.findAlgorithm(&wx, &wy, m, BT_CONTACT_POINT_ALGORITHMS)) {
    btManifoldResult result(&wx, &wy);
    algo->processCollision(&wx, &wy, cw.getDispatchInfo(), &result);
    // Some algorithms (box against box) keep a manifold of their own, gone with them.
    if (const btPersistentManifold* used = result.getPersistentManifold()) Collect(*used, dt);
    algo->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algo);
  }
  dispatcher.releaseManifold(m);
}

void PhysicsWorldImpl::Collect(const btPersistentManifold& m, float dt) {
  const int n = std::min(m.getNumContacts(), 4);
  if (n == 0) return;
  auto* e0 = static_cast<ColliderEntry*>(m.getBody0()->getUserPointer());
  auto* e1 = static_cast<ColliderEntry*>(m.getBody1()->getUserPointer());
  if (!MayPair(*e0, *e1) || !e0->live || !e1->live) return;
  const bool swap = e0->serial > e1->serial;
  PairContact& pc = pairs.emplace_back();
  pc.a = swap ? e1 : e0;
  pc.b = swap ? e0 : e1;
  pc.count = n;
  for (int k = 0; k < n; ++k) {
    const btManifoldPoint& p = m.getContactPoint(k);
    const Vec3 on0 = ToVec(p.getPositionWorldOnA()), on1 = ToVec(p.getPositionWorldOnB());
    const Vec3 n1to0 = ToVec(p.m_normalWorldOnB);
    const float d = p.getDistance();
    pc.points[static_cast<std::size_t>(k)] = swap ? Sample{on1, on0, -n1to0, d} : Sample{on0, on1, n1to0, d};
  }
  if (!pc.a->trigger && !pc.b->trigger && !SnapToTop(pc, *pc.b, *pc.a, dt)) SnapToTop(pc, *pc.a, *pc.b, dt);
}

// A body that steps or slides onto a box's top face (across the seam between two track
// pieces, say) overlaps the box's side by a sliver at first, and the shallowest axis
// would call it a hit on the side. When the body's bottom is no deeper below the top face
// than a small step plus its own fall this step, it landed on top: say so.
bool PhysicsWorldImpl::SnapToTop(PairContact& pc, ColliderEntry& surface, ColliderEntry& mover, float dt) {
  if (!mover.body) return false;
  const ColliderShape& box = ShapeOf(surface);
  if (box.kind != ColliderShape::Kind::Box) return false;
  const float g = glm::length(gravity);
  if (!(g > 0)) return false;
  Vec3 top(0), plane(0);
  if (!TopFace(box, -gravity / g, top, plane)) return false;
  const bool surfaceIsB = &surface == pc.b;
  const Vec3 out = surfaceIsB ? pc.points[0].normal : -pc.points[0].normal;
  if (glm::dot(out, top) > 0.999f) return false;  // already on top
  const float depth = glm::dot(plane - Support(ShapeOf(mover), -top), top);
  const float fall = std::max(0.0f, -glm::dot(VelocityOf(mover) - VelocityOf(surface), top)) * dt;
  if (depth <= 0 || depth > kStepHeight + fall) return false;
  for (int k = 0; k < pc.count; ++k) {
    Sample& s = pc.points[static_cast<std::size_t>(k)];
    Vec3& onSurface = surfaceIsB ? s.onB : s.onA;
    Vec3& onMover = surfaceIsB ? s.onA : s.onB;
    onSurface -= top * glm::dot(onSurface - plane, top);
    onMover = onSurface - top * depth;
    s.normal = surfaceIsB ? top : -top;
    s.distance = -depth;
  }
  return true;
}

// ---- fast motion --------------------------------------------------------------------------

// Each body collider is cast along its motion relative to every static collider near its
// path. Where the two were apart at the start of the step and the move is long enough to
// carry one through the other, the meeting is kept: a dynamic body is put back to it on its
// free axes, and the pair is reported as touching there.
void PhysicsWorldImpl::Sweep() {
  swept.clear();
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    Rigidbody* rb = b.handle.get();
    if (!rb || !rb->isActiveAndEnabled()) continue;
    const Vec3 bodyMotion = rb->transform().position() - b.stepStart;
    const std::size_t firstHit = swept.size();
    floors.clear();
    const bool pushable = Pushable(&b);
    for (ColliderEntry* e : b.colliders) {
      if (!e->inBullet) continue;
      const ColliderShape& mover = e->placed;
      const Bounds end = mover.bounds();
      const Bounds reach = Union(end, Shifted(end, -bodyMotion));
      for (auto& g : groups) {
        if (g->members.empty()) continue;
        // The group's box over the step, against the body's box over its own move.
        const Bounds groupPath = g->stepSyncs >= 2 ? Union(g->stepBounds, g->prevStepBounds) : g->stepBounds;
        if (!groupPath.Intersects(reach)) continue;
        for (ColliderEntry* m : g->members) {
          if (!m->usable || !MayPair(*e, *m)) continue;
          const Vec3 motion = StepMotionOf(*m);
          if (glm::dot(motion, motion) > kJump * kJump) continue;  // put somewhere else, not moved there
          const Vec3 d = bodyMotion - motion;                      // the body's move as the member sees it
          const ColliderShape& other = ShapeOf(*m);
          const bool solid = pushable && !e->trigger && !m->trigger;
          const Bounds otherBox = other.bounds();
          // Touching already at the start (resting on it, or just met): the step's own
          // placement finds it, unless the body went down through its top in this step.
          if (Shifted(end, -d).Intersects(otherBox)) {
            if (solid) NoteFloor(other, Moved(mover, -d), *e);
            continue;
          }
          const float len = glm::length(d);
          if (len <= HalfThickness(mover) + HalfThickness(other)) continue;
          if (!Union(end, Shifted(end, -d)).Intersects(otherBox)) continue;
          EnsureShape(*m, other);
          auto* a = static_cast<btConvexShape*>(e->object.getCollisionShape());
          auto* o = static_cast<btConvexShape*>(m->object.getCollisionShape());
          btVoronoiSimplexSolver simplex;
          btGjkConvexCast cast(a, o, &simplex);
          btConvexCast::CastResult r;
          const btTransform to(ToBt(mover.rotation), ToBt(mover.center));
          const btTransform from(ToBt(mover.rotation), ToBt(mover.center - d));
          const btTransform at(ToBt(other.rotation), ToBt(other.center));
          if (!cast.calcTimeOfImpact(from, to, at, at, r) || !(r.m_fraction >= 0) || r.m_fraction > 1) continue;
          const float fraction = static_cast<float>(r.m_fraction);
          if (StepsOnto(other, Moved(mover, -d * (1 - fraction)), *e, *m)) {
            // Met on its top: it holds the body up like the ground it stands on.
            if (solid) NoteFloor(other, Moved(mover, -d), *e);
            continue;
          }
          Vec3 n = ToVec(r.m_normal);
          const float nl = glm::length(n);
          n = nl > 0 ? n / nl : -d / len;
          if (glm::dot(n, d) > 0) n = -n;  // out of the other collider, against the move
          swept.push_back({e, m, fraction, ToVec(r.m_hitPoint), n});
        }
      }
    }
    if (!pushable) continue;
    StopAtFirstHit(b, firstHit, bodyMotion);
    StandOnFloors(b);
  }
}

// A dynamic body stops at the first solid its sweep met.
void PhysicsWorldImpl::StopAtFirstHit(BodyRecord& b, std::size_t firstHit, const Vec3& bodyMotion) {
  Rigidbody* rb = b.handle.get();
  const SweptHit* first = nullptr;
  for (std::size_t i = firstHit; i < swept.size(); ++i)
    if (!swept[i].mover->trigger && !swept[i].other->trigger && (!first || swept[i].fraction < first->fraction))
      first = &swept[i];
  if (!first) return;
  // Nothing beyond the first solid was reached.
  const SweptHit stop = *first;
  swept.erase(std::remove_if(swept.begin() + static_cast<std::ptrdiff_t>(firstHit), swept.end(),
                             [&](const SweptHit& h) { return h.fraction > stop.fraction + 1e-4f; }),
              swept.end());
  const Vec3 d = bodyMotion - StepMotionOf(*stop.other);
  const float len = glm::length(d);
  const float back = std::min(1.0f, 1.0f - stop.fraction + kSweepGap / std::max(len, 1e-6f));
  const Vec3 free = rb->FreePositionAxes();
  const Vec3 correction = -d * back * free;
  if (correction != Vec3(0)) {
    rb->transform().SetPosition(rb->transform().position() + correction);
    SyncBody(b);
  }
  Vec3 v = rb->velocity_;
  const float into = glm::dot(v, stop.normal);
  if (into < 0) v -= stop.normal * into * free;
  rb->velocity_ = v;
}

// A box the body stood on, or met on its top, at the start of the step: the body's bottom
// was then no deeper below the top face than a small step. Kept when the body's footprint
// is over the box.
void PhysicsWorldImpl::NoteFloor(const ColliderShape& surface, const ColliderShape& moverAtStart, ColliderEntry& mover) {
  if (surface.kind != ColliderShape::Kind::Box) return;
  const float g = glm::length(gravity);
  if (!(g > 0)) return;
  Vec3 top(0), plane(0);
  if (!TopFace(surface, -gravity / g, top, plane)) return;
  if (glm::dot(plane - Support(moverAtStart, -top), top) > kStepHeight) return;
  floors.push_back({&mover, surface, top, plane});
}

// A push down can carry a body further in one step than the ground it stands on is
// thick (a roll at speed moves it two units against a ground of one): nothing of the
// ground is left around the body at the end of the step for the push-out to find, or
// what is left is nearer its underside. A floor the body stood on or met on top holds it:
// the body comes back up to the top face, as a landing there would leave it, and keeps no
// speed into it. Sinking less than a small step is the push-out's to mend.
void PhysicsWorldImpl::StandOnFloors(BodyRecord& b) {
  if (floors.empty()) return;
  Rigidbody* rb = b.handle.get();
  const Vec3 free = rb->FreePositionAxes();
  Vec3 lift(0);
  Vec3 v = rb->velocity_;
  for (const Floor& f : floors) {
    const ColliderShape at = Moved(f.mover->placed, lift);
    // Over the box: the footprints overlap across the two level axes.
    const Bounds moverBox = at.bounds();
    const Bounds surfaceBox = f.surface.bounds();
    int upAxis = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(f.top[i]) > std::fabs(f.top[upAxis])) upAxis = i;
    bool over = true;
    for (int i = 0; i < 3; ++i)
      if (i != upAxis && (moverBox.max()[i] <= surfaceBox.min()[i] || moverBox.min()[i] >= surfaceBox.max()[i]))
        over = false;
    if (!over) continue;
    const float depth = glm::dot(f.plane - Support(at, -f.top), f.top);
    if (depth <= kStepHeight) continue;
    const Vec3 along = f.top * free;
    const float reach = glm::dot(along, f.top);
    if (reach < 1e-3f) continue;
    lift += along * ((depth - kRestingDepth) / reach);
    const float into = glm::dot(v, f.top);
    if (into < 0) v -= along * (into / reach);
  }
  rb->velocity_ = v;
  if (lift != Vec3(0)) {
    rb->transform().SetPosition(rb->transform().position() + lift);
    SyncBody(b);
  }
}

// A mover meeting a box whose top face is no higher above the mover's bottom than a small
// step (plus its fall this step) slides onto it: the seam between two track pieces.
bool PhysicsWorldImpl::StepsOnto(const ColliderShape& surface, const ColliderShape& moverAt, ColliderEntry& mover,
                                 ColliderEntry& other) {
  if (surface.kind != ColliderShape::Kind::Box) return false;
  const float g = glm::length(gravity);
  if (!(g > 0)) return false;
  Vec3 top(0), plane(0);
  if (!TopFace(surface, -gravity / g, top, plane)) return false;
  const float depth = glm::dot(plane - Support(moverAt, -top), top);
  const float fall = std::max(0.0f, -glm::dot(VelocityOf(mover) - VelocityOf(other), top)) * lastDt;
  return depth > -kStepHeight && depth <= kStepHeight + fall;
}

// Where a sweep met what went through: the meeting is the pair's contact, whatever the
// step's end placement found (a thin obstacle may end up inside or past the body).
void PhysicsWorldImpl::AddSweptContacts() {
  for (const SweptHit& h : swept) {
    const bool moverFirst = h.mover->serial < h.other->serial;
    ColliderEntry* a = moverFirst ? h.mover : h.other;
    ColliderEntry* b = moverFirst ? h.other : h.mover;
    float distance = 0;
    PairContact* pc = nullptr;
    for (PairContact& known : pairs)
      if (known.a == a && known.b == b) {
        pc = &known;
        for (int k = 0; k < known.count; ++k)
          distance = std::min(distance, known.points[static_cast<std::size_t>(k)].distance);
        break;
      }
    if (!pc) pc = &pairs.emplace_back();
    pc->a = a;
    pc->b = b;
    pc->count = 1;
    pc->points[0] = Sample{h.point, h.point, moverFirst ? h.normal : -h.normal, distance};
  }
}

// ---- pushing out --------------------------------------------------------------------------

// Pushes every dynamic body out of the solid colliders it overlaps; true when any moved.
bool PhysicsWorldImpl::ResolvePass() {
  pushes.clear();
  for (const PairContact& pc : pairs) {
    if (pc.a->trigger || pc.b->trigger) continue;
    // The deepest point stands for the pair.
    const Sample* deepest = &pc.points[0];
    for (int k = 1; k < pc.count; ++k)
      if (pc.points[static_cast<std::size_t>(k)].distance < deepest->distance)
        deepest = &pc.points[static_cast<std::size_t>(k)];
    const float depth = -deepest->distance;
    if (depth <= 0) continue;
    BodyRecord* ba = pc.a->body;
    BodyRecord* bb = pc.b->body;
    const bool pa = Pushable(ba), pb = Pushable(bb);
    // Two dynamic bodies share the correction.
    const float share = pa && pb ? 0.5f : 1.0f;
    if (pa) pushes.push_back({ba->index, deepest->normal, depth, share, pc.b->serial});
    if (pb) pushes.push_back({bb->index, -deepest->normal, depth, share, pc.a->serial});
  }
  std::sort(pushes.begin(), pushes.end(), [](const Push& x, const Push& y) {
    if (x.body != y.body) return x.body < y.body;
    return x.depth != y.depth ? x.depth > y.depth : x.order < y.order;
  });

  bool anyMoved = false;
  for (std::size_t i = 0; i < pushes.size();) {
    const std::size_t bi = pushes[i].body;
    Rigidbody* rb = bodies[bi]->handle.get();
    const Vec3 free = rb->FreePositionAxes();
    Vec3 correction(0);
    Vec3 v = rb->velocity_;
    for (; i < pushes.size() && pushes[i].body == bi; ++i) {
      const Push& push = pushes[i];
      // Move only along free axes, as far as it takes to clear the overlap along the normal.
      const Vec3 along = push.normal * free;
      const float reach = glm::dot(along, push.normal);
      if (reach < 1e-3f) continue;
      const float remaining = push.depth - glm::dot(correction, push.normal);
      const float need = (remaining - kRestingDepth) * push.share;
      if (need > kPushTolerance) correction += along * (need / reach);
      const float into = glm::dot(v, push.normal);
      if (into < 0) v -= along * (into / reach);
    }
    rb->velocity_ = v;
    if (correction != Vec3(0)) {
      rb->transform().SetPosition(rb->transform().position() + correction);
      SyncBody(*bodies[bi]);
      anyMoved = true;
    }
  }
  return anyMoved;
}

// ---- contacts -----------------------------------------------------------------------------

void PhysicsWorldImpl::FindTouching() {
  touches.clear();
  for (PairContact& pc : pairs) {
    if (!pc.a->report || !pc.b->report) continue;
    float separation = std::numeric_limits<float>::infinity();
    for (int k = 0; k < pc.count; ++k)
      separation = std::min(separation, pc.points[static_cast<std::size_t>(k)].distance);
    if (separation > contactOffset) continue;
    // The mean does not depend on the order Bullet keeps its points in.
    std::sort(pc.points.begin(), pc.points.begin() + pc.count, [](const Sample& x, const Sample& y) {
      return LexLess(x.onB, y.onB) || (x.onB == y.onB && LexLess(x.onA, y.onA));
    });
    Touch t{pc.a, pc.b, pc.a->trigger || pc.b->trigger, Vec3(0), Vec3(0), Vec3(0), separation};
    for (int k = 0; k < pc.count; ++k) {
      const Sample& s = pc.points[static_cast<std::size_t>(k)];
      t.pointOnA += s.onA;
      t.pointOnB += s.onB;
      t.normal += s.normal;
    }
    const float inv = 1.0f / static_cast<float>(pc.count);
    t.pointOnA *= inv;
    t.pointOnB *= inv;
    const float len = glm::length(t.normal);
    t.normal = len > 0 ? t.normal / len : Vec3(0, 1, 0);
    touches.push_back(t);
  }
  // One per pair (the closest), in the order of the pairs' serials.
  std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
    if (x.a->serial != y.a->serial) return x.a->serial < y.a->serial;
    if (x.b->serial != y.b->serial) return x.b->serial < y.b->serial;
    return x.separation < y.separation;
  });
  touches.erase(std::unique(touches.begin(), touches.end(),
                            [](const Touch& x, const Touch& y) { return x.a == y.a && x.b == y.b; }),
                touches.end());
}

namespace {
bool Live(const Handle<Collider>& h) {
  const Collider* c = h.get();
  return c && c->isLive();
}
}  // namespace

void PhysicsWorldImpl::Report() {
  FindTouching();
  events.clear();
  nextTouching.clear();
  auto keyLess = [](std::uint64_t a0, std::uint64_t b0, std::uint64_t a1, std::uint64_t b1) {
    return a0 != a1 ? a0 < a1 : b0 < b1;
  };
  // Exits: pairs of the last step not touching now (the same kind) whose colliders are on.
  {
    std::size_t j = 0;
    for (const PairState& prev : touching) {
      while (j < touches.size() && keyLess(touches[j].a->serial, touches[j].b->serial, prev.a, prev.b)) ++j;
      const bool still = j < touches.size() && touches[j].a->serial == prev.a && touches[j].b->serial == prev.b &&
                         touches[j].trigger == prev.trigger;
      if (still) continue;
      // Pairs whose collider went off, or quiet, end without a word.
      if (!Live(prev.ha) || !Live(prev.hb)) continue;
      auto* ea = static_cast<ColliderEntry*>(prev.ha->entry_);
      auto* eb = static_cast<ColliderEntry*>(prev.hb->entry_);
      if (!ea || !eb || !ea->report || !eb->report) continue;
      Event ev{Kind::Exit, prev.trigger, prev.ha, prev.hb, {}, {}};
      if (ea->body) ev.bodyA = ea->body->handle;
      if (eb->body) ev.bodyB = eb->body->handle;
      events.push_back(std::move(ev));
    }
  }
  // Enters, then stays.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t j = 0;
    for (const Touch& t : touches) {
      while (j < touching.size() && keyLess(touching[j].a, touching[j].b, t.a->serial, t.b->serial)) ++j;
      const bool continues = j < touching.size() && touching[j].a == t.a->serial && touching[j].b == t.b->serial &&
                             touching[j].trigger == t.trigger;
      if (continues != (pass == 1)) continue;
      Event ev{continues ? Kind::Stay : Kind::Enter, t.trigger, t.a->handle, t.b->handle, {}, {}};
      if (t.a->body) ev.bodyA = t.a->body->handle;
      if (t.b->body) ev.bodyB = t.b->body->handle;
      // The point lies on the obstacle: the side without a body, midway between bodies.
      if (!t.a->body)
        ev.point = t.pointOnA;
      else if (!t.b->body)
        ev.point = t.pointOnB;
      else
        ev.point = (t.pointOnA + t.pointOnB) * 0.5f;
      ev.normal = t.normal;
      ev.separation = t.separation;
      ev.velocityA = VelocityOf(*t.a);
      ev.velocityB = VelocityOf(*t.b);
      events.push_back(std::move(ev));
    }
  }
  for (const Touch& t : touches)
    nextTouching.push_back(PairState{t.a->serial, t.b->serial, t.a->handle, t.b->handle, t.trigger});
  // The new state is in place before any callback can switch a collider off.
  std::swap(touching, nextTouching);
  for (std::size_t i = 0; i < events.size(); ++i) Deliver(events[i]);
}

void PhysicsWorldImpl::DropPairsOf(std::uint64_t serial) {
  std::erase_if(touching, [serial](const PairState& p) { return p.a == serial || p.b == serial; });
}

// ---- delivery -----------------------------------------------------------------------------

void PhysicsWorldImpl::Deliver(const Event& ev) {
  if (!Live(ev.a) || !Live(ev.b)) return;  // switched off by an earlier callback
  SendSide(ev, ev.a, ev.b, ev.bodyA, ev.bodyB, ev.normal, ev.velocityA - ev.velocityB);
  SendSide(ev, ev.b, ev.a, ev.bodyB, ev.bodyA, -ev.normal, ev.velocityB - ev.velocityA);
}

// Once per class: a short list, searched by the class's own type record.
bool PhysicsWorldImpl::HearsStays(const Component& c) {
  const std::type_info& type = typeid(c);
  for (const auto& [t, hears] : stayTypes)
    if (*t == type) return hears;
  const bool hears = dynamic_cast<const StayListener*>(&c) != nullptr;
  stayTypes.emplace_back(&type, hears);
  return hears;
}

void PhysicsWorldImpl::SendSide(const Event& ev, const Handle<Collider>& selfH, const Handle<Collider>& otherH,
                                const Handle<Rigidbody>& selfBody, const Handle<Rigidbody>& otherBody,
                                const Vec3& normal, const Vec3& relativeVelocity) {
  Collider* self = selfH.get();
  if (!self || !otherH.get()) return;
  receivers.clear();
  for (auto& c : self->gameObject().components()) receivers.emplace_back(c.get());
  if (Rigidbody* rb = selfBody.get(); rb && &rb->gameObject() != &self->gameObject())
    for (auto& c : rb->gameObject().components()) receivers.emplace_back(c.get());

  for (const auto& h : receivers) {
    // A callback may have freed either collider (DestroyImmediate): stop then.
    self = selfH.get();
    Collider* other = otherH.get();
    if (!self || !other) return;
    Component* c = h.get();
    if (!c || c->isDestroying()) continue;
    if (ev.kind == Kind::Stay && !HearsStays(*c)) continue;
    if (ev.trigger) {
      switch (ev.kind) {
        case Kind::Enter: c->OnTriggerEnter(*other); break;
        case Kind::Stay: c->OnTriggerStay(*other); break;
        case Kind::Exit: c->OnTriggerExit(*other); break;
      }
      continue;
    }
    Collision& col = collision;
    col.gameObject = &other->gameObject();
    col.collider = other;
    col.rigidbody = otherBody.get();
    col.relativeVelocity = relativeVelocity;
    col.contacts.clear();
    if (ev.kind != Kind::Exit) col.contacts.push_back(ContactPoint{ev.point, normal, ev.separation, self, other});
    switch (ev.kind) {
      case Kind::Enter: c->OnCollisionEnter(col); break;
      case Kind::Stay: c->OnCollisionStay(col); break;
      case Kind::Exit: c->OnCollisionExit(col); break;
    }
  }
}

}  // namespace bw
