#pragma once
// The physics world's own records (only the physics sources include this: Bullet is in it).
//
// Bodies' colliders live in a Bullet collision world, for pairs among bodies. Static
// colliders are in no Bullet world: they are kept in groups, one per object just under a
// root (a chunk of track; lower where such a group was split), each with its box in the
// world; a body's candidates are the members of the groups its box touches, dispatched to
// Bullet's algorithms by hand. Each keeps its Bullet object and shape while parked.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace bw {

struct StaticGroup;
struct BodyRecord;

// Objects' pointers in a sorted list whose storage is reserved up front: groups come and go
// under new anchors all through a run, and a hash table would allocate a node for each.
template <class V>
class PointerMap {
 public:
  void reserve(std::size_t n) { items_.reserve(n); }
  std::size_t size() const { return items_.size(); }
  V* find(const GameObject* key) {
    auto it = Lower(key);
    return it != items_.end() && it->first == key ? &it->second : nullptr;
  }
  bool contains(const GameObject* key) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), key, Less);
    return it != items_.end() && it->first == key;
  }
  void set(const GameObject* key, V value) {
    auto it = Lower(key);
    if (it != items_.end() && it->first == key)
      it->second = value;
    else
      items_.insert(it, {key, value});
  }
  void erase(const GameObject* key) {
    auto it = Lower(key);
    if (it != items_.end() && it->first == key) items_.erase(it);
  }

 private:
  using Item = std::pair<const GameObject*, V>;
  static bool Less(const Item& a, const GameObject* key) { return std::less<const GameObject*>()(a.first, key); }
  typename std::vector<Item>::iterator Lower(const GameObject* key) {
    return std::lower_bound(items_.begin(), items_.end(), key, Less);
  }
  std::vector<Item> items_;
};

// One collider as the physics world knows it, from Attach to its destruction; parking
// keeps it (and its Bullet object and shape).
struct ColliderEntry {
  Collider* collider = nullptr;
  Handle<Collider> handle;
  std::uint64_t serial = 0;
  std::size_t index = 0;  // in PhysicsWorldImpl::entries

  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  ColliderShape shapeDims;  // the dimensions the shape was made for
  // Shapes it had before, newest last, for a collider that goes back and forth in size.
  struct KeptShape {
    ColliderShape dims;
    std::unique_ptr<btCollisionShape> shape;
  };
  static constexpr std::size_t kKeptShapes = 3;
  std::vector<KeptShape> keptShapes;

  bool live = false;    // in the world (not parked)
  bool usable = false;  // live and its component on, as of the last sync
  bool trigger = false;
  bool report = true;
  int layer = -1;
  ShapeFields fields;  // as of the last sync

  // A body's collider.
  BodyRecord* body = nullptr;
  bool inBullet = false;
  ColliderShape placed;  // world shape as of the last sync

  // A static collider.
  StaticGroup* group = nullptr;  // kept while parked
  std::size_t memberIndex = 0;
  Placement rel;           // in the group's anchor space
  ColliderShape relShape;  // the shape there
  Vec3 prevRelCenter{0};   // relShape's centre before the step relStep
  std::uint64_t relStep = 0;
  std::uint64_t joinStep = 0;  // the step that first sees it after it (re)joined
  ColliderShape world;         // composed on demand, valid for worldStamp
  std::uint64_t worldStamp = ~0ull;
  bool checkBody = false;           // look for a body above it at the next sync
  std::uint64_t hierarchySeen = 0;  // the hierarchy version its body and group were found at
  std::uint64_t homeSeen = ~0ull;   // PhysicsWorldImpl::homeVersion when it last found its group
};

struct StaticGroup {
  GameObject* anchor = nullptr;
  Handle<GameObject> anchorHandle;
  std::vector<ColliderEntry*> members;  // live ones
  int refs = 0;                         // members and parked colliders that belong here
  std::size_t index = 0;                // in PhysicsWorldImpl::groups

  Placement placement;  // the anchor as of the last sync
  // A similarity (uniform positive scale, no shear): members are placed from their shapes
  // in anchor space; otherwise each is placed from its full placement at every sync.
  bool similar = true;
  float scale = 1;
  std::uint64_t belowSeen = ~0ull;
  bool localDirty = true;
  Bounds localBounds;  // members in anchor space
  Bounds bounds;       // in the world, as of the last sync
  // At the last two steps, for the members' motion.
  glm::mat4 stepMatrix{1}, prevStepMatrix{1};
  Bounds stepBounds, prevStepBounds;
  int stepSyncs = 0;  // steps that placed it, up to two (then its motion is known)
  int churn = 0;      // steps in a row in which something below the anchor changed
  bool syncPending = false;  // a member joined since it was last placed
  // The hierarchy and home versions at which the anchor was last found to be one, with no
  // body on it or above it (so a parked member can come back without looking again).
  std::uint64_t anchorSeen = ~0ull, anchorHomes = ~0ull;
};

struct BodyRecord {
  Rigidbody* rb = nullptr;
  Handle<Rigidbody> handle;
  std::size_t index = 0;
  std::vector<ColliderEntry*> colliders;
  Vec3 velocity{0};  // what contacts report: after integration, before pushing out
  Vec3 lastPosition{0};
  bool hasLast = false;
  Vec3 stepStart{0};  // where this step began, for the sweep
};

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(World& w);
  ~PhysicsWorldImpl();

  // One pair's points as Bullet found them, in the pair's own order (older first).
  struct Sample {
    Vec3 onA, onB;
    Vec3 normal;  // from b towards a
    float distance;
  };
  struct PairContact {
    ColliderEntry* a;
    ColliderEntry* b;
    std::array<Sample, 4> points;  // a manifold holds at most four
    int count;
  };
  // A touching pair of this step, a being the older collider.
  struct Touch {
    ColliderEntry* a;
    ColliderEntry* b;
    bool trigger;
    Vec3 pointOnA, pointOnB;
    Vec3 normal;  // from b towards a
    float separation;
  };
  struct PairState {
    std::uint64_t a, b;  // serials
    Handle<Collider> ha, hb;
    bool trigger;
  };
  enum class Kind { Enter, Stay, Exit };
  struct Event {
    Kind kind;
    bool trigger;
    Handle<Collider> a, b;
    Handle<Rigidbody> bodyA, bodyB;
    Vec3 point{0}, normal{0};
    float separation = 0;
    Vec3 velocityA{0}, velocityB{0};
  };
  // A body collider that met a static collider between two steps.
  struct SweptHit {
    ColliderEntry* mover;
    ColliderEntry* other;
    float fraction;
    Vec3 point;
    Vec3 normal;  // out of the other collider
  };
  // A box a body stood on, or met on top, at the start of a step.
  struct Floor {
    ColliderEntry* mover;
    ColliderShape surface;
    Vec3 top;    // its top face's outward axis
    Vec3 plane;  // a point of that face
  };
  struct Push {
    std::size_t body;
    Vec3 normal;  // out of the other collider
    float depth;
    float share;
    std::uint64_t order;
  };

  struct PairFilter final : btOverlapFilterCallback {
    const PhysicsWorldImpl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld cw;
  PairFilter filter;

  std::vector<std::unique_ptr<ColliderEntry>> entries;
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<StaticGroup>> groups;
  // The groups' world boxes side by side (parallel to groups), for rays; an empty group
  // has an empty box.
  struct GroupBox {
    Vec3 lo{1}, hi{0};
  };
  std::vector<GroupBox> groupBoxes;
  PointerMap<StaticGroup*> groupOf;
  // Groups gone with their last member, kept for the next group made: pooled chunks come
  // and go under new anchors all through a run.
  std::vector<std::unique_ptr<StaticGroup>> spareGroups;
  std::size_t reservedStatic = 0;  // asked for by ReserveStatic, all told
  std::vector<ColliderEntry*> pendingBodyCheck;
  PointerMap<bool> splitAnchors;
  // Groups a member joined since their last placement (outside a step): placed once
  // before the next query or sync, however many joined.
  std::vector<StaticGroup*> pendingGroups;
  // Moves whenever a collider's body or anchor could change other than by a reparenting:
  // a body attached or detached, a group split.
  std::uint64_t homeVersion = 0;

  std::array<unsigned, 32> collides{};
  Vec3 gravity{0, -9.81f, 0};
  float contactOffset = 0.01f;
  bool autoSync = false;
  bool inStep = false;
  int shapesMade = 0;
  std::uint64_t stepNo = 0;     // steps begun
  std::uint64_t syncStamp = 0;  // syncs done
  std::uint64_t hierarchySeen = ~0ull;
  float lastDt = 0;

  // Buffers kept from step to step.
  std::vector<PairContact> pairs;
  std::vector<ColliderEntry*> candidates;
  std::vector<GameObject*> toSplit;
  std::vector<ColliderEntry*> splitting;
  std::vector<GameObject*> splitWalk;
  std::vector<SweptHit> swept;
  std::vector<Floor> floors;  // of the body being swept
  std::vector<Push> pushes;
  std::vector<Touch> touches;
  std::vector<PairState> touching, nextTouching;
  std::vector<Event> events;
  std::vector<Handle<Component>> receivers;
  std::vector<std::pair<const std::type_info*, bool>> stayTypes;
  Collision collision;

  // ---- who pairs with whom (PhysicsWorld.cpp) ----
  bool LayersCollide(int a, int b) const;
  bool MayPair(const ColliderEntry& a, const ColliderEntry& b) const;
  static bool Pushable(const BodyRecord* b);

  // ---- membership and placement (PhysicsWorld.cpp) ----
  GameObject* AnchorOf(GameObject& g) const;
  std::uint64_t Observing() const { return inStep ? stepNo : stepNo + 1; }
  void Join(ColliderEntry& e);
  void Leave(ColliderEntry& e, bool dropPairs);
  void TakeColliders(GameObject& g, const Rigidbody& b);
  bool StillInGroup(const ColliderEntry& e);
  bool StillAnchor(StaticGroup& g);
  void JoinStatic(ColliderEntry& e, GameObject* anchor = nullptr);
  void SyncPending();
  void LeaveGroup(ColliderEntry& e, bool forget);
  void AddToBullet(ColliderEntry& e);
  void RemoveFromBullet(ColliderEntry& e);
  void EnsureShape(ColliderEntry& e, const ColliderShape& s);
  void SyncBodyEntry(ColliderEntry& e);
  void SyncBody(BodyRecord& b);
  void SyncGroup(StaticGroup& g, bool stepping);
  void PlaceMember(StaticGroup& g, ColliderEntry& e);
  void SyncAll(float dt, bool stepping);
  const ColliderShape& ShapeOf(ColliderEntry& e);
  Vec3 VelocityOf(ColliderEntry& e);
  Vec3 StepMotionOf(ColliderEntry& e);

  // ---- queries (PhysicsWorld.cpp) ----
  bool Accepts(const ColliderEntry& e, unsigned layerMask, QueryTriggers triggers) const;
  template <class F>
  void ForEachOnRay(const Vec3& origin, const Vec3& dir, float reach, F&& f);

  // ---- one step (Contacts.cpp) ----
  void Step(float dt);
  void Narrowphase(float dt);
  void Dispatch(ColliderEntry& x, ColliderEntry& y, float dt);
  void Collect(const btPersistentManifold& m, float dt);
  bool SnapToTop(PairContact& pc, ColliderEntry& surface, ColliderEntry& mover, float dt);
  void Sweep();
  void StopAtFirstHit(BodyRecord& b, std::size_t firstHit, const Vec3& bodyMotion);
  void NoteFloor(const ColliderShape& surface, const ColliderShape& moverAtStart, ColliderEntry& mover);
  void StandOnFloors(BodyRecord& b);
  bool StepsOnto(const ColliderShape& surface, const ColliderShape& moverAt, ColliderEntry& mover,
                 ColliderEntry& other);
  void AddSweptContacts();
  bool ResolvePass();
  void FindTouching();
  void Report();
  void Deliver(const Event& ev);
  void SendSide(const Event& ev, const Handle<Collider>& selfH, const Handle<Collider>& otherH,
                const Handle<Rigidbody>& selfBody, const Handle<Rigidbody>& otherBody, const Vec3& normal,
                const Vec3& relativeVelocity);
  bool HearsStays(const Component& c);
  void DropPairsOf(std::uint64_t serial);
};

btVector3 ToBt(const Vec3& v);
Vec3 ToVec(const btVector3& v);
btQuaternion ToBt(const glm::quat& q);

}  // namespace bw
