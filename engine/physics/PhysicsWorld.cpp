#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <tuple>

#include <glm/geometric.hpp>

#include "engine/scene/GameObject.h"

namespace bw {
namespace {

// A resting body is left this deep in what it stands on, so the pair's contact is found
// again next step instead of flickering between touching and just apart.
constexpr float kRestingDepth = 1e-3f;
// Pushes smaller than this are not worth another pass.
constexpr float kPushTolerance = 1e-5f;
constexpr int kResolvePasses = 4;
// Rays of "infinite" length stop here; the track is far shorter.
constexpr float kMaxRayLength = 1e5f;
// Bullet keeps a margin inside boxes and rounds their edges by it; keep it small.
constexpr float kBoxMargin = 0.01f;
// A body whose bottom is this little below a box's top face (plus its fall this step)
// stands on it rather than hitting its side.
constexpr float kStepHeight = 0.02f;
// Faces up to 60 degrees from level count as tops.
constexpr float kFloorCos = 0.5f;

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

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
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(s.radius);
    case ColliderShape::Kind::Capsule:
      if (s.halfSegment <= 0) return std::make_unique<btSphereShape>(s.radius);
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, 2 * s.halfSegment);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, 2 * s.halfSegment);
      return std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfSegment);
  }
  return nullptr;
}

bool LexLess(const Vec3& a, const Vec3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }

}  // namespace

struct PhysicsWorld::Impl {
  // One collider as Bullet knows it.
  struct Entry {
    Collider* collider = nullptr;
    Handle<Collider> handle;
    std::uint64_t serial = 0;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    ColliderShape placed;     // as of the last sync
    Vec3 stepCenter{0};       // centre at the last step, for its velocity
    Vec3 velocity{0};         // estimated from its motion between steps
    bool hasStepCenter = false;
    bool inWorld = false;
    btCollisionWorld* home = nullptr;  // the Bullet world it is in
    bool trigger = false;
    int layer = -1;
    // The body it moves with. The raw pointer only identifies it.
    Rigidbody* bodyId = nullptr;
    Handle<Rigidbody> body;
    Handle<GameObject> parentSeen;
    unsigned epochSeen = ~0u;
  };

  struct Body {
    Rigidbody* rb = nullptr;
    Handle<Rigidbody> handle;
    std::vector<Entry*> colliders;
    Vec3 velocity{0};  // what contacts report: after integration, before pushing out
    Vec3 lastPosition{0};
    bool hasLast = false;
  };

  struct PairKey {
    std::uint64_t a, b;
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
  };
  struct PairState {
    Handle<Collider> a, b;
    bool trigger;
  };
  // A touching pair found this step, a being the older collider.
  struct Touch {
    Entry* a;
    Entry* b;
    bool trigger;
    Vec3 pointOnA, pointOnB;
    Vec3 normal;  // from b towards a
    float separation;
  };
  enum class Kind { Enter, Stay, Exit };
  struct Event {
    Kind kind;
    bool trigger;
    Handle<Collider> a, b;
    Vec3 point{0}, normal{0};
    float separation = 0;
    Vec3 velocityA{0}, velocityB{0};
  };

  struct PairFilter final : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* e0 = static_cast<const Entry*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
      auto* e1 = static_cast<const Entry*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
      return impl->MayPair(*e0, *e1);
    }
  };

  explicit Impl(World& w)
      : world(w),
        dispatcher(&config),
        cw(&dispatcher, &broadphase, &config),
        statics(&dispatcher, &staticBroadphase, &config) {
    filter.impl = this;
    cw.getPairCache()->setOverlapFilterCallback(&filter);
    cw.setForceUpdateAllAabbs(false);
    // The static side is never searched for pairs among itself (the whole track moves
    // every step and its pieces touch): moving a piece only updates its box.
    staticBroadphase.m_deferedcollide = true;
    statics.setForceUpdateAllAabbs(false);
    collides.fill(~0u);
  }

  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  // Colliders of bodies: pairs among them come from Bullet's broadphase.
  btDbvtBroadphase broadphase;
  btCollisionWorld cw;
  // Static colliders: found per body collider by box, then dispatched by hand.
  btDbvtBroadphase staticBroadphase;
  btCollisionWorld statics;
  PairFilter filter;
  std::vector<std::unique_ptr<Entry>> entries;  // in attach order
  std::vector<Body> bodies;
  std::map<PairKey, PairState> touching;
  std::array<unsigned, 32> collides{};
  Vec3 gravity{0, -9.81f, 0};
  float contactOffset = 0.01f;
  bool autoSync = false;
  unsigned attachEpoch = 0;
  bool bodiesDirty = true;

  // ---- who pairs with whom ------------------------------------------------------------

  bool LayersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (collides[static_cast<std::size_t>(a)] >> b) & 1u;
  }

  bool MayPair(const Entry& a, const Entry& b) const {
    if (!a.bodyId && !b.bodyId) return false;  // two static colliders never meet
    if (a.bodyId == b.bodyId) return false;    // nor two parts of one body
    return LayersCollide(a.layer, b.layer);
  }

  static Entry* EntryOf(const btCollisionObject* o) { return static_cast<Entry*>(o->getUserPointer()); }

  Body* BodyOf(const Entry& e) {
    if (!e.bodyId) return nullptr;
    for (auto& b : bodies)
      if (b.rb == e.bodyId) return &b;
    return nullptr;
  }

  static bool Pushable(const Body* b) {
    const Rigidbody* rb = b ? b->handle.get() : nullptr;
    return rb && rb->isActiveAndEnabled() && !rb->isKinematic && !rb->IsSleeping();
  }

  // ---- keeping Bullet in step with the scene -------------------------------------------

  void AddToWorld(Entry& e) {
    if (e.inWorld || !e.shape) return;
    int flags = e.bodyId ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.object.setCollisionFlags(flags);
    e.home = e.bodyId ? &cw : &statics;
    e.home->addCollisionObject(&e.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // Body parts stay awake so Bullet refreshes their boxes each step.
    e.object.forceActivationState(e.bodyId ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    e.inWorld = true;
  }

  void RemoveFromWorld(Entry& e) {
    if (!e.inWorld) return;
    e.home->removeCollisionObject(&e.object);
    e.home = nullptr;
    e.inWorld = false;
  }

  // Takes the collider's place, shape, layer and body from the scene. dt > 0 at the start
  // of a step, to estimate the collider's velocity.
  void SyncEntry(Entry& e, float dt) {
    Collider& c = *e.collider;
    if (!c.isLive()) {
      RemoveFromWorld(e);
      return;
    }
    GameObject* parent = c.gameObject().parent();
    if (e.epochSeen != attachEpoch || e.parentSeen.get() != parent) {
      e.epochSeen = attachEpoch;
      e.parentSeen = parent;
      Rigidbody* rb = c.attachedRigidbody();
      if (rb != e.bodyId) {
        RemoveFromWorld(e);  // its pairs change with it
        e.bodyId = rb;
        e.body = rb;
        bodiesDirty = true;
      }
    }
    if (const int layer = c.gameObject().layer(); layer != e.layer) {
      RemoveFromWorld(e);
      e.layer = layer;
    }
    if (e.trigger != c.isTrigger) {
      e.trigger = c.isTrigger;
      if (e.inWorld) {
        RemoveFromWorld(e);
        AddToWorld(e);
      }
    }
    const ColliderShape s = c.WorldShape();
    if (!e.shape || !s.SameDimensions(e.placed)) {
      RemoveFromWorld(e);
      e.shape = MakeShape(s);
      e.object.setCollisionShape(e.shape.get());
    }
    const bool moved = s.center != e.placed.center || s.rotation != e.placed.rotation;
    e.placed = s;
    if (dt > 0) {
      e.velocity = e.hasStepCenter ? (s.center - e.stepCenter) / dt : Vec3(0);
      e.stepCenter = s.center;
      e.hasStepCenter = true;
    }
    e.object.setWorldTransform(btTransform(ToBt(s.rotation), ToBt(s.center)));
    if (!e.inWorld)
      AddToWorld(e);
    else if (moved)
      e.home->updateSingleAabb(&e.object);
  }

  void SyncAll(float dt) {
    // By index: nothing here adds or removes entries.
    for (std::size_t i = 0; i < entries.size(); ++i) SyncEntry(*entries[i], dt);
    if (bodiesDirty) RebuildBodies();
  }

  void RebuildBodies() {
    for (auto& b : bodies) b.colliders.clear();
    for (auto& e : entries)
      if (Body* b = BodyOf(*e)) b->colliders.push_back(e.get());
    bodiesDirty = false;
  }

  void SyncBody(Body& b) {
    for (Entry* e : b.colliders) SyncEntry(*e, 0);
  }

  // ---- one step -----------------------------------------------------------------------

  // One pair's points as Bullet found them, in the pair's own order (older first).
  struct Sample {
    Vec3 onA, onB;
    Vec3 normal;  // from b towards a
    float distance;
  };
  struct PairContact {
    Entry* a;
    Entry* b;
    std::vector<Sample> points;
  };
  std::vector<PairContact> pairs;  // of the last narrowphase

  void Narrowphase(float dt) {
    pairs.clear();
    // Body against body through Bullet's pairs. Every step's contacts come from that
    // step's placement alone.
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) dispatcher.getManifoldByIndexInternal(i)->clearManifold();
    cw.performDiscreteCollisionDetection();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) Collect(*dispatcher.getManifoldByIndexInternal(i), dt);

    // Body against static: the statics whose boxes overlap each body collider's box.
    struct Candidates final : btBroadphaseAabbCallback {
      std::vector<Entry*> found;
      bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
        return true;
      }
    } near;
    for (auto& b : bodies)
      for (Entry* e : b.colliders) {
        if (!e->inWorld) continue;
        const btBroadphaseProxy* proxy = e->object.getBroadphaseHandle();
        near.found.clear();
        staticBroadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, near);
        std::sort(near.found.begin(), near.found.end(), [](const Entry* x, const Entry* y) { return x->serial < y->serial; });
        for (Entry* other : near.found)
          if (other->inWorld && MayPair(*e, *other)) Dispatch(*e, *other, dt);
      }
  }

  // Runs Bullet's algorithm for one pair into a manifold of its own, as its broadphase would.
  void Dispatch(Entry& x, Entry& y, float dt) {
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

  void Collect(const btPersistentManifold& m, float dt) {
    const int n = m.getNumContacts();
    if (n == 0) return;
    Entry* e0 = EntryOf(m.getBody0());
    Entry* e1 = EntryOf(m.getBody1());
    if (!MayPair(*e0, *e1) || !e0->inWorld || !e1->inWorld) return;
    const bool swap = e0->serial > e1->serial;
    PairContact pc{swap ? e1 : e0, swap ? e0 : e1, {}};
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& p = m.getContactPoint(k);
      const Vec3 on0 = ToVec(p.getPositionWorldOnA()), on1 = ToVec(p.getPositionWorldOnB());
      const Vec3 n1to0 = ToVec(p.m_normalWorldOnB);
      const float d = p.getDistance();
      pc.points.push_back(swap ? Sample{on1, on0, -n1to0, d} : Sample{on0, on1, n1to0, d});
    }
    if (!pc.a->trigger && !pc.b->trigger && !SnapToTop(pc, *pc.b, *pc.a, dt)) SnapToTop(pc, *pc.a, *pc.b, dt);
    pairs.push_back(std::move(pc));
  }

  // The shape's point furthest along dir.
  static Vec3 Support(const ColliderShape& s, const Vec3& dir) {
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
      case ColliderShape::Kind::Sphere:
        return s.center + dir * s.radius;
      case ColliderShape::Kind::Capsule: {
        Vec3 axis(0);
        axis[s.axis] = 1;
        const Vec3 u = s.rotation * axis * s.halfSegment;
        return s.center + (glm::dot(u, dir) >= 0 ? u : -u) + dir * s.radius;
      }
    }
    return s.center;
  }

  // A body that steps or slides onto a box's top face (across the seam between two track
  // pieces, say) overlaps the box's side by a sliver at first, and the shallowest axis
  // would call it a hit on the side. When the body's bottom is no deeper below the top face
  // than a small step plus its own fall this step, it landed on top: say so.
  bool SnapToTop(PairContact& pc, const Entry& surface, const Entry& mover, float dt) {
    if (surface.placed.kind != ColliderShape::Kind::Box || !mover.bodyId) return false;
    const float g = glm::length(gravity);
    if (!(g > 0)) return false;
    const Vec3 up = -gravity / g;
    const ColliderShape& box = surface.placed;
    int face = 0;
    float best = -1;
    Vec3 top(0);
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
    if (best < kFloorCos) return false;
    const bool surfaceIsB = &surface == pc.b;
    const Vec3 out = surfaceIsB ? pc.points.front().normal : -pc.points.front().normal;
    if (glm::dot(out, top) > 0.999f) return false;  // already on top
    const Vec3 plane = box.center + top * box.halfExtents[face];
    const float depth = glm::dot(plane - Support(mover.placed, -top), top);
    const float fall = std::max(0.0f, -glm::dot(VelocityOf(mover) - VelocityOf(surface), top)) * dt;
    if (depth <= 0 || depth > kStepHeight + fall) return false;
    for (Sample& s : pc.points) {
      Vec3& onSurface = surfaceIsB ? s.onB : s.onA;
      Vec3& onMover = surfaceIsB ? s.onA : s.onB;
      onSurface -= top * glm::dot(onSurface - plane, top);
      onMover = onSurface - top * depth;
      s.normal = surfaceIsB ? top : -top;
      s.distance = -depth;
    }
    return true;
  }

  struct Push {
    Vec3 normal;  // out of the other collider
    float depth;
    float share;
    std::uint64_t order;
  };

  // Pushes every dynamic body out of the solid colliders it overlaps; true when any moved.
  bool ResolvePass() {
    std::vector<std::vector<Push>> pushes(bodies.size());
    for (const PairContact& pc : pairs) {
      if (pc.a->trigger || pc.b->trigger) continue;
      // The deepest point stands for the pair.
      const Sample* deepest = &pc.points.front();
      for (const Sample& s : pc.points)
        if (s.distance < deepest->distance) deepest = &s;
      const float depth = -deepest->distance;
      if (depth <= 0) continue;
      Body* ba = BodyOf(*pc.a);
      Body* bb = BodyOf(*pc.b);
      const bool pa = Pushable(ba), pb = Pushable(bb);
      // Two dynamic bodies share the correction.
      const float share = pa && pb ? 0.5f : 1.0f;
      if (pa) pushes[static_cast<std::size_t>(ba - bodies.data())].push_back({deepest->normal, depth, share, pc.b->serial});
      if (pb) pushes[static_cast<std::size_t>(bb - bodies.data())].push_back({-deepest->normal, depth, share, pc.a->serial});
    }

    bool anyMoved = false;
    for (std::size_t bi = 0; bi < bodies.size(); ++bi) {
      auto& list = pushes[bi];
      if (list.empty()) continue;
      Rigidbody* rb = bodies[bi].handle.get();
      std::sort(list.begin(), list.end(), [](const Push& x, const Push& y) {
        return x.depth != y.depth ? x.depth > y.depth : x.order < y.order;
      });
      const Vec3 free = rb->FreePositionAxes();
      Vec3 correction(0);
      Vec3 v = rb->velocity_;
      for (const Push& push : list) {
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
        SyncBody(bodies[bi]);
        anyMoved = true;
      }
    }
    return anyMoved;
  }

  Vec3 VelocityOf(const Entry& e) {
    if (const Body* b = BodyOf(e)) return b->velocity;
    return e.velocity;
  }

  void Step(float dt) {
    SyncAll(dt);
    bool anyPushable = false;
    for (auto& b : bodies) {
      Rigidbody* rb = b.handle.get();
      if (!rb || !rb->isActiveAndEnabled()) continue;
      rb->Integrate(dt, gravity);
      const Vec3 pos = rb->transform().position();
      if (rb->isKinematic)
        b.velocity = b.hasLast ? (pos - b.lastPosition) / dt : Vec3(0);
      else
        b.velocity = rb->velocity();
      SyncBody(b);
      anyPushable = anyPushable || Pushable(&b);
    }

    bool fresh = false;
    for (int pass = 0; anyPushable && pass < kResolvePasses; ++pass) {
      Narrowphase(dt);
      fresh = true;
      if (!ResolvePass()) break;
      fresh = false;
    }
    if (!fresh) Narrowphase(dt);

    for (auto& b : bodies)
      if (Rigidbody* rb = b.handle.get()) {
        b.lastPosition = rb->transform().position();
        b.hasLast = true;
      }
    Report();
  }

  // ---- contacts -----------------------------------------------------------------------

  std::map<PairKey, Touch> FindTouching() {
    std::map<PairKey, Touch> found;
    for (PairContact& pc : pairs) {
      float separation = std::numeric_limits<float>::infinity();
      for (const Sample& s : pc.points) separation = std::min(separation, s.distance);
      if (separation > contactOffset) continue;
      // The mean does not depend on the order Bullet keeps its points in.
      std::sort(pc.points.begin(), pc.points.end(), [](const Sample& x, const Sample& y) {
        return LexLess(x.onB, y.onB) || (x.onB == y.onB && LexLess(x.onA, y.onA));
      });
      Touch t{pc.a, pc.b, pc.a->trigger || pc.b->trigger, Vec3(0), Vec3(0), Vec3(0), separation};
      for (const Sample& s : pc.points) {
        t.pointOnA += s.onA;
        t.pointOnB += s.onB;
        t.normal += s.normal;
      }
      const float inv = 1.0f / static_cast<float>(pc.points.size());
      t.pointOnA *= inv;
      t.pointOnB *= inv;
      const float len = glm::length(t.normal);
      t.normal = len > 0 ? t.normal / len : Vec3(0, 1, 0);
      const PairKey key{t.a->serial, t.b->serial};
      auto it = found.find(key);
      if (it == found.end() || t.separation < it->second.separation) found[key] = t;
    }
    return found;
  }

  static bool Live(const Handle<Collider>& h) {
    const Collider* c = h.get();
    return c && c->isLive();
  }

  void Report() {
    std::map<PairKey, Touch> now = FindTouching();
    std::vector<Event> exits, enters, stays;
    for (auto& [key, prev] : touching) {
      auto it = now.find(key);
      if (it != now.end() && it->second.trigger == prev.trigger) continue;
      // Pairs whose collider went off end without a word.
      if (!Live(prev.a) || !Live(prev.b)) continue;
      exits.push_back(Event{Kind::Exit, prev.trigger, prev.a, prev.b});
    }
    std::map<PairKey, PairState> next;
    for (auto& [key, t] : now) {
      auto it = touching.find(key);
      const bool continues = it != touching.end() && it->second.trigger == t.trigger;
      Event ev{continues ? Kind::Stay : Kind::Enter, t.trigger, t.a->handle, t.b->handle};
      // The point lies on the obstacle: the side without a body, midway between bodies.
      if (!t.a->bodyId)
        ev.point = t.pointOnA;
      else if (!t.b->bodyId)
        ev.point = t.pointOnB;
      else
        ev.point = (t.pointOnA + t.pointOnB) * 0.5f;
      ev.normal = t.normal;
      ev.separation = t.separation;
      ev.velocityA = VelocityOf(*t.a);
      ev.velocityB = VelocityOf(*t.b);
      (continues ? stays : enters).push_back(ev);
      next[key] = PairState{t.a->handle, t.b->handle, t.trigger};
    }
    // The new state is in place before any callback can switch a collider off.
    touching = std::move(next);
    for (auto* list : {&exits, &enters, &stays})
      for (const Event& ev : *list) Deliver(ev);
  }

  // ---- delivery -----------------------------------------------------------------------

  void Deliver(const Event& ev) {
    if (!Live(ev.a) || !Live(ev.b)) return;  // switched off by an earlier callback
    SendSide(ev, ev.a, ev.b, ev.normal, ev.velocityA - ev.velocityB);
    SendSide(ev, ev.b, ev.a, -ev.normal, ev.velocityB - ev.velocityA);
  }

  static void AddReceivers(const GameObject& g, std::vector<Handle<Component>>& out) {
    for (auto& c : g.components()) out.emplace_back(c.get());
  }

  void SendSide(const Event& ev, const Handle<Collider>& selfH, const Handle<Collider>& otherH, const Vec3& normal,
                const Vec3& relativeVelocity) {
    Collider* self = selfH.get();
    if (!self || !otherH.get()) return;
    std::vector<Handle<Component>> receivers;
    AddReceivers(self->gameObject(), receivers);
    if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->gameObject() != &self->gameObject())
      AddReceivers(rb->gameObject(), receivers);

    for (auto& h : receivers) {
      // A callback may have freed either collider (DestroyImmediate): stop then.
      self = selfH.get();
      Collider* other = otherH.get();
      if (!self || !other) return;
      Component* c = h.get();
      if (!c || c->isDestroying()) continue;
      if (ev.kind == Kind::Stay && !dynamic_cast<StayListener*>(c)) continue;
      if (ev.trigger) {
        switch (ev.kind) {
          case Kind::Enter: c->OnTriggerEnter(*other); break;
          case Kind::Stay: c->OnTriggerStay(*other); break;
          case Kind::Exit: c->OnTriggerExit(*other); break;
        }
        continue;
      }
      Collision col;
      col.gameObject = &other->gameObject();
      col.collider = other;
      col.rigidbody = other->attachedRigidbody();
      col.relativeVelocity = relativeVelocity;
      if (ev.kind != Kind::Exit) col.contacts.push_back(ContactPoint{ev.point, normal, ev.separation, self, other});
      switch (ev.kind) {
        case Kind::Enter: c->OnCollisionEnter(col); break;
        case Kind::Stay: c->OnCollisionStay(col); break;
        case Kind::Exit: c->OnCollisionExit(col); break;
      }
    }
  }

  // ---- queries ------------------------------------------------------------------------

  bool Accepts(const Entry& e, unsigned layerMask, QueryTriggers triggers) const {
    if (!e.inWorld || !e.collider->isLive()) return false;
    if (e.trigger && triggers == QueryTriggers::Ignore) return false;
    const int layer = e.collider->gameObject().layer();
    return layer >= 0 && layer < 32 && ((layerMask >> layer) & 1u);
  }

  std::vector<RaycastHit> Cast(const Vec3& origin, const Vec3& direction, float maxDistance, unsigned layerMask,
                               QueryTriggers triggers) {
    if (autoSync) SyncAll(0);
    std::vector<RaycastHit> hits;
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance >= 0)) return hits;
    const Vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);

    struct RayCandidates final : btBroadphaseRayCallback {
      std::vector<Entry*> found;
      bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
        return true;
      }
    } cb;
    for (int i = 0; i < 3; ++i) {
      cb.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    }
    cb.m_lambda_max = reach;
    broadphase.rayTest(from, to, cb);
    staticBroadphase.rayTest(from, to, cb);

    for (Entry* e : cb.found) {
      if (!Accepts(*e, layerMask, triggers)) continue;
      auto hit = e->placed.Raycast(origin, dir, reach);
      if (!hit) continue;
      hit->collider = e->collider;
      hit->gameObject = &e->collider->gameObject();
      hit->rigidbody = e->body.get();
      hits.push_back(*hit);
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
      return x.distance != y.distance ? x.distance < y.distance : x.collider->serial() < y.collider->serial();
    });
    return hits;
  }

  std::vector<Collider*> Overlap(const Vec3& center, float radius, unsigned layerMask, QueryTriggers triggers) {
    if (autoSync) SyncAll(0);
    std::vector<Collider*> out;
    if (!(radius >= 0)) return out;
    struct BoxCandidates final : btBroadphaseAabbCallback {
      std::vector<Entry*> found;
      bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
        return true;
      }
    } cb;
    broadphase.aabbTest(ToBt(center - Vec3(radius)), ToBt(center + Vec3(radius)), cb);
    staticBroadphase.aabbTest(ToBt(center - Vec3(radius)), ToBt(center + Vec3(radius)), cb);
    std::sort(cb.found.begin(), cb.found.end(), [](const Entry* x, const Entry* y) { return x->serial < y->serial; });
    for (Entry* e : cb.found) {
      if (!Accepts(*e, layerMask, triggers)) continue;
      const Vec3 d = e->placed.ClosestPoint(center) - center;
      if (glm::dot(d, d) <= radius * radius) out.push_back(e->collider);
    }
    return out;
  }

  // ---- membership ---------------------------------------------------------------------

  Entry* Find(const Collider& c) {
    for (auto& e : entries)
      if (e->collider == &c) return e.get();
    return nullptr;
  }

  void DropPairsOf(std::uint64_t serial) {
    for (auto it = touching.begin(); it != touching.end();)
      it = it->first.a == serial || it->first.b == serial ? touching.erase(it) : std::next(it);
  }
};

// ---- PhysicsWorld ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {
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
    impl_->RemoveFromWorld(*e);
    e->collider->physics_ = nullptr;
  }
  impl_->entries.clear();
  for (auto& b : impl_->bodies) b.rb->physics_ = nullptr;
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
    if (e->bodyId && e->inWorld) {
      impl_->RemoveFromWorld(*e);
      impl_->AddToWorld(*e);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !impl_->LayersCollide(a, b); }

void PhysicsWorld::SyncTransforms() { impl_->SyncAll(0); }

void PhysicsWorld::Step(float dt) {
  if (dt > 0) impl_->Step(dt);
}

void PhysicsWorld::FixedStep(World& world, float dt) {
  if (&world == &impl_->world) Step(dt);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                unsigned layerMask, QueryTriggers triggers) {
  auto hits = impl_->Cast(origin, direction, maxDistance, layerMask, triggers);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 unsigned layerMask, QueryTriggers triggers) {
  return impl_->Cast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, unsigned layerMask,
                                                   QueryTriggers triggers) {
  return impl_->Overlap(center, radius, layerMask, triggers);
}

bool PhysicsWorld::CheckSphere(const Vec3& center, float radius, unsigned layerMask, QueryTriggers triggers) {
  return !impl_->Overlap(center, radius, layerMask, triggers).empty();
}

int PhysicsWorld::colliderCount() const {
  int n = 0;
  for (auto& e : impl_->entries) n += e->inWorld;
  return n;
}

void PhysicsWorld::Attach(Collider& c) {
  if (c.physics_) return;
  auto e = std::make_unique<Impl::Entry>();
  e->collider = &c;
  e->handle = &c;
  e->serial = c.serial();
  e->object.setUserPointer(e.get());
  c.physics_ = this;
  impl_->entries.push_back(std::move(e));
  impl_->SyncEntry(*impl_->entries.back(), 0);
  impl_->bodiesDirty = true;
}

void PhysicsWorld::Detach(Collider& c) {
  auto& list = impl_->entries;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e->collider == &c; });
  if (it != list.end()) {
    impl_->RemoveFromWorld(**it);
    impl_->DropPairsOf((*it)->serial);
    list.erase(it);
    impl_->bodiesDirty = true;
  }
  c.physics_ = nullptr;
}

void PhysicsWorld::Attach(Rigidbody& b) {
  if (b.physics_) return;
  Impl::Body body;
  body.rb = &b;
  body.handle = &b;
  impl_->bodies.push_back(std::move(body));
  b.physics_ = this;
  ++impl_->attachEpoch;
  impl_->bodiesDirty = true;
}

void PhysicsWorld::Detach(Rigidbody& b) {
  auto& list = impl_->bodies;
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& x) { return x.rb == &b; }), list.end());
  // Its colliders turn static at once; the next sync looks for another body above them.
  // (No scene walk here: this runs while objects are torn down.)
  for (auto& e : impl_->entries)
    if (e->bodyId == &b) {
      const bool wasIn = e->inWorld;
      impl_->RemoveFromWorld(*e);
      e->bodyId = nullptr;
      e->body = nullptr;
      e->epochSeen = ~0u;
      if (wasIn) impl_->AddToWorld(*e);
    }
  b.physics_ = nullptr;
  ++impl_->attachEpoch;
  impl_->bodiesDirty = true;
}

}  // namespace bw
