// The body: integration, forces, constraints, teleports, sleep, kinematic moves, layers.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

// The expected values are worked out with this step length, so it has to equal the time one Step()
// advances.
constexpr float kDt = 0.02f;

class BodyTest : public PhysicsTest {
 protected:
  // A body far from anything else.
  Rigidbody* Lone(const Vec3& at, const std::string& name = "body") {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition(at);
    g->AddComponent<SphereCollider>()->radius = 0.5f;
    // The name given here is the one Count and HeardBy look events up by.
    Listen(g, name);
    return g->AddComponent<Rigidbody>();
  }
};

struct FallCase {
  const char* name;
  Vec3 gravity;
  bool useGravity;
};

class FreeFall : public BodyTest, public ::testing::WithParamInterface<FallCase> {};

// The velocity is updated first and the new velocity then moves the body, so the distance is a sum
// over the steps and not g t^2 / 2.
TEST_P(FreeFall, FollowsSemiImplicitEuler) {
  const FallCase& c = GetParam();
  physics.SetGravity(c.gravity);
  Rigidbody* rb = Lone({0, 100, 0});
  rb->useGravity = c.useGravity;
  const int n = 25;
  Step(n);
  const Vec3 g = c.useGravity ? c.gravity : Vec3(0);
  // v_k = k g dt, and each step moves by the new velocity.
  const Vec3 v = g * (n * kDt);
  // 1 + 2 + ... + n is n (n + 1) / 2. With 25 steps and 9.81 that is 9.81 * 0.0004 * 325 = 1.275
  // down, where the continuous formula would give 1.226.
  const Vec3 p = Vec3(0, 100, 0) + g * (kDt * kDt * n * (n + 1) / 2.0f);
  EXPECT_NEAR(rb->velocity().y, v.y, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, v.x, 1e-4f);
  EXPECT_NEAR(rb->position().y, p.y, 1e-3f);
  EXPECT_NEAR(rb->position().x, p.x, 1e-3f);
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Body, FreeFall,
                         ::testing::Values(FallCase{"earth", {0, -9.81f, 0}, true},
                                           FallCase{"strongSideways", {3, -20, 0}, true},
                                           FallCase{"gravityOff", {0, -9.81f, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ForceCase {
  const char* name;
  ForceMode mode;
  float mass;
  float expected;  // velocity along x after one step, from a push of 10 along x
};

class Forces : public BodyTest, public ::testing::WithParamInterface<ForceCase> {};

// The push waits until the next step, changes the velocity once and is then used up, so the second
// step leaves the velocity as it was.
TEST_P(Forces, EachModeChangesTheVelocityByItsRuleOnce) {
  const ForceCase& c = GetParam();
  Rigidbody* rb = Lone({0, 0, 0});
  rb->useGravity = false;
  rb->mass = c.mass;
  rb->AddForce({10, 0, 0}, c.mode);
  EXPECT_EQ(rb->velocity().x, 0.0f) << "taken at the next step";
  Step();
  EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f);
  EXPECT_NEAR(rb->position().x, c.expected * kDt, 1e-5f);
  Step();
  EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f) << "applied once";
}

// With mass 2 and a push of 10: Force gives 10 / 2 * 0.02 = 0.1, Acceleration leaves out the mass
// and gives 0.2, Impulse leaves out the time and gives 5, and VelocityChange leaves out both and
// gives 10.
INSTANTIATE_TEST_SUITE_P(Body, Forces,
                         ::testing::Values(ForceCase{"force", ForceMode::Force, 2, 10 / 2.0f * kDt},
                                           ForceCase{"acceleration", ForceMode::Acceleration, 2, 10 * kDt},
                                           ForceCase{"impulse", ForceMode::Impulse, 2, 10 / 2.0f},
                                           ForceCase{"velocityChange", ForceMode::VelocityChange, 2, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, DragSlowsTheVelocityEachStep) {
  Rigidbody* rb = Lone({0, 0, 0});
  rb->useGravity = false;
  rb->drag = 5;
  rb->SetVelocity({4, 0, 0});
  Step();
  // Drag takes the fraction drag * dt off the velocity in each step: 5 * 0.02 = 0.1, so 4 becomes
  // 3.6.
  EXPECT_NEAR(rb->velocity().x, 4 * (1 - 5 * kDt), 1e-5f);
}

// One set of constraints with the starting velocities, and the movement and facing that should be
// left of them.
struct FreezeCase {
  const char* name;
  RigidbodyConstraints constraints;
  Vec3 velocity;
  Vec3 angularVelocity;  // radians per second
  Vec3 moved;            // expected change of position after 25 steps, gravity off
  Vec3 forward;          // expected forward after 25 steps
};

class Constraints : public BodyTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(Constraints, FrozenAxesNeitherMoveNorTurn) {
  const FreezeCase& c = GetParam();
  Rigidbody* rb = Lone({1, 2, 3});
  rb->useGravity = false;
  // Without angular drag the turn is exactly the angular velocity times the time.
  rb->angularDrag = 0;
  rb->constraints = c.constraints;
  rb->SetVelocity(c.velocity);
  rb->SetAngularVelocity(c.angularVelocity);
  Step(25);
  const Vec3 moved = rb->position() - Vec3(1, 2, 3);
  EXPECT_NEAR(moved.x, c.moved.x, 1e-4f);
  EXPECT_NEAR(moved.y, c.moved.y, 1e-4f);
  EXPECT_NEAR(moved.z, c.moved.z, 1e-4f);
  const Vec3 fwd = rb->transform().forward();
  EXPECT_NEAR(fwd.x, c.forward.x, 1e-4f);
  EXPECT_NEAR(fwd.y, c.forward.y, 1e-4f);
  EXPECT_NEAR(fwd.z, c.forward.z, 1e-4f);
}

// In radians per second. 25 steps are 0.5 s, so this makes a quarter turn, and about y that takes
// forward from +z to +x.
constexpr float kHalfTurnPerSecond = 3.14159265f;

// Velocities are halved by the 0.5 s: {2, 0, 4} moves a free body by {1, 0, 2}, and a frozen axis
// stays at 0. In rotationXOnly the spin about x is dropped and the one about y goes on, so it ends
// up facing the same way as the free body.
INSTANTIATE_TEST_SUITE_P(
    Body, Constraints,
    ::testing::Values(
        FreezeCase{"free", RigidbodyConstraints::None, {2, 0, 4}, {0, kHalfTurnPerSecond, 0}, {1, 0, 2}, {1, 0, 0}},
        FreezeCase{"positionX", RigidbodyConstraints::FreezePositionX, {2, 1, 4}, {}, {0, 0.5f, 2}, {0, 0, 1}},
        FreezeCase{"positionYZ", RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionZ,
                   {2, 1, 4}, {}, {1, 0, 0}, {0, 0, 1}},
        FreezeCase{"rotation", RigidbodyConstraints::FreezeRotation, {2, 0, 0}, {0, kHalfTurnPerSecond, 0},
                   {1, 0, 0}, {0, 0, 1}},
        FreezeCase{"rotationXOnly", RigidbodyConstraints::FreezeRotationX, {}, {kHalfTurnPerSecond, kHalfTurnPerSecond, 0},
                   {}, {1, 0, 0}},
        FreezeCase{"all", RigidbodyConstraints::FreezeAll, {2, 1, 4}, {0, kHalfTurnPerSecond, 0}, {}, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, FrozenAxisHoldsUnderGravity) {
  Rigidbody* rb = Lone({0, 5, 0});
  rb->constraints = RigidbodyConstraints::FreezePositionY;
  Step(10);
  // Compared exactly: gravity must not build up any speed on a frozen axis, nor shift the body by
  // a rounding error.
  EXPECT_EQ(rb->position().y, 5.0f);
  EXPECT_EQ(rb->velocity().y, 0.0f);
}

TEST_F(BodyTest, SettingTheTransformTeleportsAndKeepsTheVelocity) {
  Rigidbody* rb = Lone({0, 50, 0});
  rb->constraints = RigidbodyConstraints::FreezePositionZ;
  Step(10);
  const float v = rb->velocity().y;
  rb->transform().SetPosition({7, 80, 2});  // a frozen axis can still be set by hand
  Step();
  // The old speed goes on and one more step of gravity is added: after 10 steps it is -1.962, then
  // -2.158, which takes y from 80 to about 79.957 in that step.
  const float v1 = v - 9.81f * kDt;
  EXPECT_NEAR(rb->velocity().y, v1, 1e-4f);
  EXPECT_NEAR(rb->position().y, 80 + v1 * kDt, 1e-4f);
  EXPECT_EQ(rb->position().x, 7.0f);
  EXPECT_EQ(rb->position().z, 2.0f);
}

TEST_F(BodyTest, MovePositionTakesEffectAtTheNextStep) {
  Rigidbody* kin = Lone({0, 0, 0}, "kinematic");
  kin->isKinematic = true;
  Rigidbody* dyn = Lone({0, 0, 20}, "dynamic");
  dyn->useGravity = false;
  dyn->SetVelocity({0, 1, 0});

  // Both calls only leave a target for the next step; the positions read before it are still the
  // old ones.
  kin->MovePosition({0, 0, 2});
  dyn->MovePosition({5, 0, 20});
  EXPECT_EQ(kin->position(), Vec3(0, 0, 0)) << "not before the step";
  Step();
  EXPECT_EQ(kin->position(), Vec3(0, 0, 2));
  // A dynamic body starts the step from there and goes on moving.
  EXPECT_NEAR(dyn->position().x, 5, 1e-6f);
  // Its own velocity still applies in that step: 1 * 0.02 = 0.02 up from the new place.
  EXPECT_NEAR(dyn->position().y, 1 * kDt, 1e-6f);
  Step(5);
  // The target is used once. In the steps after it a kinematic body does not coast on, and its
  // velocity reads zero.
  EXPECT_EQ(kin->position(), Vec3(0, 0, 2)) << "kinematic bodies keep still";
  EXPECT_EQ(kin->velocity(), Vec3(0));
}

TEST_F(BodyTest, SleepingBodiesStayPutUntilWoken) {
  Rigidbody* rb = Lone({0, 10, 0});
  rb->SetVelocity({0, -3, 0});
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  // Going to sleep drops the velocity, so the body does not carry on falling at -3 once it wakes.
  EXPECT_EQ(rb->velocity(), Vec3(0));
  Step(10);
  EXPECT_EQ(rb->position(), Vec3(0, 10, 0));

  // Each of these wakes it.
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  // Put back to sleep before each check, so that each call is shown to wake it by itself.
  rb->Sleep();
  rb->AddForce({0, 1, 0}, ForceMode::VelocityChange);
  EXPECT_FALSE(rb->IsSleeping());
  rb->Sleep();
  rb->SetVelocity({0, 0, 0});
  EXPECT_TRUE(rb->IsSleeping()) << "a zero velocity does not wake it";
  rb->SetVelocity({0, 2, 0});
  EXPECT_FALSE(rb->IsSleeping());
  // Gravity takes 0.196 off the speed of 2, so the body still rises, by about 0.036.
  Step();
  EXPECT_GT(rb->position().y, 10.0f);
}

TEST_F(BodyTest, KinematicBodiesAreNotPushedButStillTouch) {
  Box("ground", {0, 0, 0}, {10, 1, 10});
  BoxCollider* box = Box("body", {0, 0.8f, 0}, {1, 1, 1});  // 0.2 into the ground
  Rigidbody* rb = Body(box);
  rb->isKinematic = true;
  // The overlap lasts for all five steps, but CollisionEnter comes once, at the start. The ground
  // has no Rigidbody and hears it all the same.
  Step(5);
  EXPECT_EQ(box->transform().position(), Vec3(0, 0.8f, 0));
  EXPECT_EQ(Count("body", "CollisionEnter"), 1);
  EXPECT_EQ(Count("ground", "CollisionEnter"), 1);
}

TEST_F(BodyTest, ChildCollidersMoveWithTheirBodyAndBothObjectsHear) {
  Box("ground", {0, 0, 0}, {10, 1, 10});
  GameObject* hero = world.CreateObject("hero");
  hero->transform().SetPosition({0, 3, 0});
  Listen(hero, "heroRoot");
  Rigidbody* rb = hero->AddComponent<Rigidbody>();
  // The feet get no Rigidbody of their own. Their collider belongs to the body on the hero, which
  // moves and lands as one with it.
  Box("feet", {0, 2.5f, 0}, {1, 0.2f, 1}, hero);  // its bottom is 0.6 below the root

  // Two seconds, long enough to fall the 1.9 to the ground and come to rest on its top at 0.5.
  Step(100);
  EXPECT_NEAR(hero->transform().position().y, 0.5f + 0.6f, 2e-3f);
  EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
  EXPECT_EQ(Count("feet", "CollisionEnter"), 1);
  EXPECT_EQ(Count("heroRoot", "CollisionEnter"), 1);
  ASSERT_EQ(Count("ground", "CollisionEnter"), 1);
  EXPECT_EQ(HeardBy("ground", "CollisionEnter")[0].other, "feet") << "the other collider's object";
}

// A hero rolling and standing up: its collider goes back and forth between two sizes while
// it meets another body (Bullet's pairs). Each step's contacts follow the size of that step,
// and going back to a size it had takes back the shape made for it.
TEST_F(BodyTest, AColliderThatChangesSizeTouchesByItsSizeNowAndMakesEachShapeOnce) {
  BoxCollider* hero = Box("hero", {0, 0, 0}, {1, 2, 1});
  Body(hero, false)->isKinematic = true;
  // The bar spans 0.7 to 0.9 in height. Standing, the hero reaches up to 1 and overlaps it.
  BoxCollider* bar = Box("bar", {0, 0.8f, 0}, {3, 0.2f, 3});  // reached only standing
  Body(bar, false)->isKinematic = true;
  Step();
  ASSERT_EQ(Count("hero", "CollisionEnter"), 1);
  // Counted once the standing shape and the bar's exist, so that only shapes made from here on
  // show up as a difference.
  const int shapes = physics.shapesMade();
  for (int round = 1; round <= 3; ++round) {
    hero->size = {1, 1.2f, 1};  // rolled: its top at 0.6, under the bar
    Step();
    EXPECT_EQ(Count("hero", "CollisionExit"), round) << "round " << round;
    hero->size = {1, 2, 1};
    Step();
    // One more than the round, because the first step above already gave an enter.
    EXPECT_EQ(Count("hero", "CollisionEnter"), round + 1) << "round " << round;
  }
  EXPECT_EQ(Count("bar", "CollisionEnter"), 4);
  // Three rounds change the size six times, yet only the rolled size is new; the standing size
  // finds its earlier shape.
  EXPECT_EQ(physics.shapesMade(), shapes + 1) << "the rolled shape, made once";
}

// Drawn between steps: the last two step poses blended by how far the frame has gone past
// the last step; the plain pose without the flag or after a teleport.
TEST_F(BodyTest, InterpolatedPoseBlendsTheLastTwoSteps) {
  Rigidbody* rb = Lone({0, 100, 0});
  // A spin, so that the rotation has two different poses to blend as well.
  rb->SetAngularVelocity({0, 1, 0});
  // Each tick of 0.02 s runs one physics step, so the two poses are taken one step apart.
  world.Tick(0.02f);
  const Vec3 before = rb->position();
  const glm::quat turnedBefore = rb->rotation();
  world.Tick(0.02f);
  const Vec3 after = rb->position();
  const glm::quat turnedAfter = rb->rotation();
  EXPECT_EQ(rb->interpolatedPosition(), after) << "off by default";

  rb->interpolate = true;
  // One step behind, so it never has to guess ahead: right on a step, the step before.
  EXPECT_NEAR(glm::length(rb->interpolatedPosition() - before), 0, 1e-5f) << "right on a step";
  // 0.005 / 0.02 = 0.25, so a quarter of the way from the pose before to the one after. The next
  // tick brings the sum to 0.015, which is 0.75.
  world.Tick(0.005f);  // a quarter of the way to the next step, which has not come
  ASSERT_EQ(rb->position(), after);
  EXPECT_NEAR(glm::length(rb->interpolatedPosition() - glm::mix(before, after, 0.25f)), 0, 1e-4f);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; its
  // size is what tells whether they match.
  EXPECT_NEAR(std::fabs(glm::dot(rb->interpolatedRotation(), glm::slerp(turnedBefore, turnedAfter, 0.25f))), 1,
              1e-5f);
  world.Tick(0.01f);
  EXPECT_NEAR(glm::length(rb->interpolatedPosition() - glm::mix(before, after, 0.75f)), 0, 1e-4f);

  rb->transform().SetPosition({5, 5, 5});
  EXPECT_EQ(rb->interpolatedPosition(), Vec3(5, 5, 5)) << "a teleport is drawn where it went";
}

struct LayerCase {
  const char* name;
  bool ignore;
};

class LayerMatrix : public BodyTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrix, IgnoredLayersPassThroughEachOther) {
  const int hero = Layers::Define("Vok-Hero");
  const int barrier = Layers::Define("Vok-Barrier");
  ASSERT_GE(hero, 0);
  ASSERT_GE(barrier, 0);
  physics.IgnoreLayerCollision(hero, barrier, GetParam().ignore);
  // Asked with the layers the other way round from how they were set, since the rule has to hold
  // for the pair in either order.
  EXPECT_EQ(physics.GetIgnoreLayerCollision(barrier, hero), GetParam().ignore) << "both ways";

  BoxCollider* floor = Box("barrier", {0, 0, 0}, {10, 1, 10});
  floor->gameObject().SetLayer(barrier);
  BoxCollider* box = Box("hero", {0, 2, 0}, {1, 1, 1});
  box->gameObject().SetLayer(hero);
  Body(box);
  // 1.2 s is enough for either outcome: falling freely from 2 the box would be near -5, while on
  // the floor it rests at 0.5 + 0.5 = 1.
  Step(60);
  if (GetParam().ignore) {
    EXPECT_LT(box->transform().position().y, -1.0f) << "fell through";
    EXPECT_TRUE(Log().empty());
  } else {
    EXPECT_NEAR(box->transform().position().y, 1.0f, 2e-3f);
    EXPECT_EQ(Count("hero", "CollisionEnter"), 1);
  }
  // Sets the pair back to colliding before the test ends.
  physics.IgnoreLayerCollision(hero, barrier, false);
}

INSTANTIATE_TEST_SUITE_P(Body, LayerMatrix, ::testing::Values(LayerCase{"ignored", true}, LayerCase{"colliding", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, IgnoringLayersWhileTouchingEndsTheContact) {
  const int hero = Layers::Define("Vok-Hero");
  const int terrain = Layers::Define("Vok-Terrain");
  Box("ground", {0, 0, 0}, {10, 1, 10})->gameObject().SetLayer(terrain);
  // The box starts 0.1 above the ground's top, so it has landed well within the 30 steps.
  BoxCollider* box = Box("hero", {0, 1.1f, 0}, {1, 1, 1});
  box->gameObject().SetLayer(hero);
  Body(box);
  Step(30);
  ASSERT_EQ(Count("hero", "CollisionEnter"), 1);
  // Without the third argument the pair is ignored from now on.
  physics.IgnoreLayerCollision(hero, terrain);
  Step();
  // The box has not moved away. The exit comes at the next step because the pair no longer
  // collides, and not because of any distance between them.
  EXPECT_EQ(Count("hero", "CollisionExit"), 1);
  Step(30);
  // With the ground ignored it falls from its resting height of 1, and in just over 30 steps it
  // drops about 1.8.
  EXPECT_LT(box->transform().position().y, 0.0f);
  physics.IgnoreLayerCollision(hero, terrain, false);
}

}  // namespace
}  // namespace bw::test
