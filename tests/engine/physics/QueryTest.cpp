// Rays, overlaps and the shapes' own tests; scale changes at run time.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

const float kInf = PhysicsWorld::kInfinity;

// Along +z from the origin: a trigger, a barrier wall, a sphere. Off to the sides: a
// capsule lying along x and a tilted box.
class QueryScene : public PhysicsTest {
 protected:
  // The wall at z = 6 is 1 deep, so its front face lies at 5.5; in the same way the pickup's lies
  // at 2.5 and the sphere's near side at 9. The expected values in both tables below are worked
  // out from these placements, so moving anything here means recomputing them.
  void SetUp() override {
    PhysicsTest::SetUp();
    barrier = Layers::Define("Vok-Barrier");
    // No object is put on this layer, so a query limited to it must find nothing.
    terrain = Layers::Define("Vok-Terrain");
    Box("pickup", {0, 0, 3}, {1, 1, 1})->isTrigger = true;
    Box("wall", {0, 0, 6}, {2, 2, 1})->gameObject().SetLayer(barrier);
    Make<SphereCollider>("far", {0, 0, 10})->radius = 1;
    // The height includes the rounded ends: 4 along x reaches from x = 18 to x = 22, of which the
    // middle 3 are straight and 0.5 at each end is cap.
    auto* cap = Make<CapsuleCollider>("capsule", {20, 0, 0});
    cap->direction = 0;
    cap->height = 4;
    cap->radius = 0.5f;
    BoxCollider* ramp = Box("ramp", {-20, 0, 0}, {4, 1, 4});
    ramp->transform().SetEulerAngles({0, 0, 30});
    // Queries read the placements last synced, and this scene never steps, so the positions and
    // the rotation set above have to be synced by hand.
    physics.SyncTransforms();
  }
  template <class T>
  T* Make(const std::string& name, const Vec3& at) {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition(at);
    return g->AddComponent<T>();
  }
  // Valid for layers 0 to 31. The two ids below stay at -1 until SetUp has run, so masks can only
  // be built inside a test body, not in the parameter tables.
  unsigned Mask(int layer) const { return 1u << layer; }
  int barrier = -1, terrain = -1;
};

struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  int mask;  // 0 all, 1 Default only, 2 barrier only, 3 terrain only
  QueryTriggers triggers;
  const char* hit;  // "" for none
  // Distance and normal are read only when a hit is expected; cases without one leave them at
  // zero.
  float distance;
  Vec3 normal;
};

class Rays : public QueryScene, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Rays, NearestHitWithinReachAndMask) {
  const RayCase& c = GetParam();
  // Layer ids exist only at run time, so a case holds an index into this array instead of mask
  // bits. The order here must match the one listed at RayCase::mask.
  const unsigned masks[] = {kAllLayers, Mask(0), Mask(barrier), Mask(terrain)};
  auto hit = physics.Raycast(c.origin, c.direction, c.maxDistance, masks[c.mask], c.triggers);
  if (std::string(c.hit).empty()) {
    // The streamed name is evaluated only if the check fails, which is when there is a hit to
    // dereference.
    EXPECT_FALSE(hit) << "hit " << hit->gameObject->name();
    return;
  }
  // A miss has to end the test here, because the lines below dereference the hit.
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), c.hit);
  EXPECT_EQ(hit->collider, hit->gameObject->GetComponent<Collider>());
  EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
  // The distance is in world units, not in multiples of the direction given. For the direction {0,
  // 0, 7} the hit is still 5.5 away at z = 5.5, not at 38.5.
  const Vec3 expected = c.origin + glm::normalize(c.direction) * c.distance;
  EXPECT_NEAR(glm::length(hit->point - expected), 0, 1e-4f);
  EXPECT_NEAR(glm::length(hit->normal - c.normal), 0, 1e-4f);
}

// The ramp is 1 thick, so the vertical through its centre leaves it 0.5 / cos 30 = 0.577 above the
// centre. A ray straight down from y = 10 therefore travels about 9.423.
const float kCos30 = std::cos(glm::radians(30.0f));

// The reaches 5.4 and 5.6 bracket the wall's face at 5.5. A ray that starts inside the wall does
// not report it but goes on to the sphere: from z = 6 to 9 is 3. The tilted box shows that the
// normal turns with the object: up becomes {-sin 30, cos 30, 0}.
INSTANTIATE_TEST_SUITE_P(
    Queries, Rays,
    ::testing::Values(
        RayCase{"skipsTriggers", {0, 0, 0}, {0, 0, 1}, kInf, 0, QueryTriggers::Ignore, "wall", 5.5f, {0, 0, -1}},
        RayCase{"triggersWhenAsked", {0, 0, 0}, {0, 0, 1}, kInf, 0, QueryTriggers::Collide, "pickup", 2.5f, {0, 0, -1}},
        RayCase{"maskSkipsTheBarrier", {0, 0, 0}, {0, 0, 1}, kInf, 1, QueryTriggers::Ignore, "far", 9, {0, 0, -1}},
        RayCase{"maskOfTheBarrier", {0, 0, 0}, {0, 0, 1}, kInf, 2, QueryTriggers::Ignore, "wall", 5.5f, {0, 0, -1}},
        RayCase{"maskOfNothingThere", {0, 0, 0}, {0, 0, 1}, kInf, 3, QueryTriggers::Ignore, "", 0, {}},
        RayCase{"tooShort", {0, 0, 0}, {0, 0, 1}, 5.4f, 0, QueryTriggers::Ignore, "", 0, {}},
        RayCase{"justLongEnough", {0, 0, 0}, {0, 0, 1}, 5.6f, 0, QueryTriggers::Ignore, "wall", 5.5f, {0, 0, -1}},
        RayCase{"longDirection", {0, 0, 0}, {0, 0, 7}, kInf, 0, QueryTriggers::Ignore, "wall", 5.5f, {0, 0, -1}},
        RayCase{"startsInsideTheWall", {0, 0, 6}, {0, 0, 1}, kInf, 0, QueryTriggers::Ignore, "far", 3, {0, 0, -1}},
        RayCase{"backwards", {0, 0, 0}, {0, 0, -1}, kInf, 0, QueryTriggers::Collide, "", 0, {}},
        RayCase{"capsuleSide", {20, 0, -5}, {0, 0, 1}, kInf, 0, QueryTriggers::Ignore, "capsule", 4.5f, {0, 0, -1}},
        RayCase{"capsuleCap", {15, 0, 0}, {1, 0, 0}, kInf, 0, QueryTriggers::Ignore, "capsule", 3, {-1, 0, 0}},
        RayCase{"tiltedBoxTop", {-20, 10, 0}, {0, -1, 0}, kInf, 0, QueryTriggers::Ignore, "ramp", 10 - 0.5f / kCos30,
                {-0.5f, kCos30, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryScene, RaycastAllListsEveryHitNearestFirst) {
  auto hits = physics.RaycastAll({0, 0, 0}, {0, 0, 1}, kInf, kAllLayers, QueryTriggers::Collide);
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.gameObject->name());
  EXPECT_EQ(names, (std::vector<std::string>{"pickup", "wall", "far"}));
  // The default arguments leave triggers out, so the wall and the sphere remain.
  EXPECT_EQ(physics.RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 2u) << "without the trigger";
}

struct OverlapCase {
  const char* name;
  Vec3 center;
  float radius;
  int mask;  // as for rays
  QueryTriggers triggers;
  std::vector<std::string> found;
};

class Overlaps : public QueryScene, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(Overlaps, SphereFindsTouchingCollidersInCreationOrder) {
  const OverlapCase& c = GetParam();
  const unsigned masks[] = {kAllLayers, Mask(0), Mask(barrier), Mask(terrain)};
  std::vector<std::string> names;
  for (Collider* col : physics.OverlapSphere(c.center, c.radius, masks[c.mask], c.triggers))
    names.push_back(col->gameObject().name());
  // Comparing whole vectors checks the order too: the pickup comes before the wall because SetUp
  // makes it first.
  EXPECT_EQ(names, c.found);
  // The yes-or-no query must agree with the list for the same sphere, mask and trigger setting.
  EXPECT_EQ(physics.CheckSphere(c.center, c.radius, masks[c.mask], c.triggers), !c.found.empty());
}

// At z = 4.5 the pickup's back face (3.5) and the wall's front face (5.5) are both 1 away, so a
// radius of 1.05 finds both and 0.95 neither. The point 0.1 straight above the ramp is 0.1 * cos
// 30 = 0.087 from its surface, between the radii 0.05 and 0.15. It lies well inside the ramp's
// axis-aligned bounds, so a test against the bounds alone would wrongly report the smaller sphere.
INSTANTIATE_TEST_SUITE_P(
    Queries, Overlaps,
    ::testing::Values(
        OverlapCase{"insideATrigger", {0, 0, 3}, 0.1f, 0, QueryTriggers::Collide, {"pickup"}},
        OverlapCase{"triggersLeftOut", {0, 0, 3}, 0.1f, 0, QueryTriggers::Ignore, {}},
        OverlapCase{"betweenTwo", {0, 0, 4.5f}, 1.05f, 0, QueryTriggers::Collide, {"pickup", "wall"}},
        OverlapCase{"betweenTwoMasked", {0, 0, 4.5f}, 1.05f, 2, QueryTriggers::Collide, {"wall"}},
        OverlapCase{"betweenTwoShort", {0, 0, 4.5f}, 0.95f, 0, QueryTriggers::Collide, {}},
        OverlapCase{"nearTheSphere", {0, 0, 8.9f}, 0.11f, 0, QueryTriggers::Collide, {"far"}},
        OverlapCase{"nearTheCapsuleEnd", {22.1f, 0, 0}, 0.11f, 0, QueryTriggers::Collide, {"capsule"}},
        OverlapCase{"aboveTheTiltedBox", {-20, 0.5f / kCos30 + 0.1f, 0}, 0.05f, 0, QueryTriggers::Collide, {}},
        OverlapCase{"onTheTiltedBox", {-20, 0.5f / kCos30 + 0.1f, 0}, 0.15f, 0, QueryTriggers::Collide, {"ramp"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ShapesAnswerContainsClosestPointAndBoundsAsPlaced) {
  BoxCollider* box = Box("turned", {0, 0, 0}, {2, 2, 2});
  box->transform().SetEulerAngles({0, 45, 0});
  // Half the diagonal of a 2 by 2 square: after the 45 degree turn the box reaches 1.414 along x
  // instead of 1.
  const float d = std::sqrt(2.0f);
  EXPECT_TRUE(box->Contains({1.3f, 0, 0})) << "a corner points along x";
  // This point is 0.9 * 1.414 = 1.27 from the centre along a face normal, and the face is only 1
  // away. The unturned box would have contained it.
  EXPECT_FALSE(box->Contains({0.9f, 0, 0.9f})) << "beyond a face";
  const Vec3 corner = box->ClosestPoint({5, 0, 0});
  EXPECT_NEAR(corner.x, d, 1e-5f);
  EXPECT_NEAR(corner.z, 0, 1e-5f);
  // Compared exactly, not within a tolerance: a point inside must come back without rounding.
  EXPECT_EQ(box->ClosestPoint({0.1f, 0.2f, 0.3f}), Vec3(0.1f, 0.2f, 0.3f)) << "inside: the point itself";
  const Bounds b = box->bounds();
  // The bounds are aligned to the world axes, so they widen to 2.828 in x while the height, along
  // the turning axis, stays 2.
  EXPECT_NEAR(b.size().x, 2 * d, 1e-5f);
  EXPECT_NEAR(b.size().y, 2, 1e-5f);
  EXPECT_TRUE(b.Contains({1.3f, 0.9f, 0}));
  EXPECT_FALSE(b.Contains({1.3f, 1.1f, 0}));

  GameObject* g = world.CreateObject("lying");
  g->transform().SetPosition({10, 0, 0});
  g->transform().SetLocalScale({1, 2, 2});  // the radius takes the larger cross scale
  auto* cap = g->AddComponent<CapsuleCollider>();
  cap->direction = 2;
  cap->radius = 0.5f;
  cap->height = 3;  // 6 long after scale, radius 1
  EXPECT_TRUE(cap->Contains({10, 0, 2.9f}));
  EXPECT_FALSE(cap->Contains({10, 0, 3.1f}));
  EXPECT_TRUE(cap->Contains({10, 0.95f, 0}));
  const Vec3 tip = cap->ClosestPoint({10, 0, 9});
  EXPECT_NEAR(tip.z, 3, 1e-5f);
  const Bounds cb = cap->bounds();
  EXPECT_NEAR(cb.size().z, 6, 1e-5f);
  // The x scale is 1, yet the capsule is 2 wide in x: the radius 0.5 * max(1, 2) = 1 holds for
  // both cross axes.
  EXPECT_NEAR(cb.size().x, 2, 1e-5f);
}

// ---- scale changes at run time -------------------------------------------------------

enum class Grow { ObjectScale, ParentScale, SizeField };

struct ScaleCase {
  const char* name;
  Grow how;
};

class ScaledBox : public PhysicsTest, public ::testing::WithParamInterface<ScaleCase> {};

// A unit box at z = 5 grows to 3 deep: its front face moves from 4.5 to 3.5.
TEST_P(ScaledBox, CollidesAtItsNewSize) {
  GameObject* holder = world.CreateObject("holder");
  // The holder sits at the block's own centre, so scaling it stretches the block in place instead
  // of also moving it.
  holder->transform().SetPosition({0, 0, 5});
  BoxCollider* box = Box("block", {0, 0, 5}, {1, 1, 1}, holder);
  // The probe spans z from 3.55 to 3.75, in front of the small block (4.5) and inside the grown
  // one (3.5). Its x starts at 0.3, so the ray along x = 0 passes it.
  BoxCollider* probe = Box("probe", {0.4f, 0, 3.65f}, {0.2f, 0.2f, 0.2f});  // off the ray
  Body(probe, false)->isKinematic = true;
  Step();
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4f);
  // Empty space now, but inside the block once its face reaches 3.5. The sphere's lowest point, y
  // = 0.3, stays above the probe's top at 0.1, so only the block can answer.
  EXPECT_FALSE(physics.CheckSphere({0, 0.4f, 4}, 0.1f));
  EXPECT_TRUE(Log().empty());

  auto grow = [&](float depth) {
    switch (GetParam().how) {
      case Grow::ObjectScale: box->transform().SetLocalScale({1, 1, depth}); break;
      case Grow::ParentScale: holder->transform().SetLocalScale({1, 1, depth}); break;
      case Grow::SizeField: box->size = {1, 1, depth}; break;
    }
  };
  grow(3);
  // Checked before the next step on purpose: bounds() follows the change at once (5 - 3 / 2 =
  // 3.5), while the ray below is cast after a step.
  EXPECT_NEAR(box->bounds().min().z, 3.5f, 1e-5f) << "the collider's own answers are current";
  Step();
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 3.5f, 1e-4f);
  EXPECT_TRUE(physics.CheckSphere({0, 0.4f, 4}, 0.1f));
  EXPECT_EQ(Count("probe", "CollisionEnter"), 1);
  EXPECT_EQ(Count("block", "CollisionEnter"), 1);

  // Shrinking has to undo the contact as well, so the probe gets its exit when the face returns to
  // 4.5.
  grow(1);
  Step();
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4f);
  EXPECT_EQ(Count("probe", "CollisionExit"), 1);
}

INSTANTIATE_TEST_SUITE_P(Queries, ScaledBox,
                         ::testing::Values(ScaleCase{"objectScale", Grow::ObjectScale},
                                           ScaleCase{"parentScale", Grow::ParentScale},
                                           ScaleCase{"sizeField", Grow::SizeField}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, QueriesSeeTheLastStepUnlessSynced) {
  BoxCollider* wall = Box("wall", {0, 0, 5}, {1, 1, 1});
  Step();
  wall->transform().SetPosition({0, 0, 8});
  // The wall has moved to 8, but the query still meets its face where the last step saw it, at 5 -
  // 0.5.
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4f);
  physics.SyncTransforms();
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 7.5f, 1e-4f);
  physics.SetAutoSyncTransforms(true);
  // With automatic syncing on, the move is seen without a step or a call: 2 - 0.5 = 1.5.
  wall->transform().SetPosition({0, 0, 2});
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 1.5f, 1e-4f);
}

// Uses no fixture, because the collider has to exist before any physics world does.
TEST(PhysicsWorldSetUp, TakesInCollidersMadeBeforeItAndLetsGo) {
  World world{ProgramServices()};
  GameObject* g = world.CreateObject("early");
  g->transform().SetPosition({0, 0, 5});
  g->AddComponent<BoxCollider>();
  EXPECT_EQ(PhysicsWorld::Of(world), nullptr);
  {
    PhysicsWorld physics(world);
    EXPECT_EQ(PhysicsWorld::Of(world), &physics);
    EXPECT_EQ(PhysicsWorld::Current(), &physics);
    EXPECT_EQ(physics.colliderCount(), 1);
    auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, g);
    // A whole frame runs with the physics world attached, before the scope ends it ahead of the
    // world it belongs to.
    world.Tick(0.02f);
  }
  EXPECT_EQ(PhysicsWorld::Of(world), nullptr);
  world.DestroyImmediate(g);  // its collider no longer knows a physics world
}

}  // namespace
}  // namespace bw::test
