// Triggers: overlaps of bodies moved by position alone, on both sides, never pushing.
#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

// The collider shapes the hero can take. Each must report triggers in the same way.
enum class Shape { Box, Sphere, Capsule };

struct TriggerCase {
  const char* name;
  bool kinematic;
  Shape shape;
};

class TriggerByPosition : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {
 protected:
  // Builds the hero at the origin with gravity off, so only SetPosition moves it, whether the body
  // is dynamic or kinematic.
  Collider* Hero(const TriggerCase& c) {
    GameObject* g = world.CreateObject("hero");
    Collider* col = nullptr;
    switch (c.shape) {
      case Shape::Box: col = g->AddComponent<BoxCollider>(); break;
      case Shape::Sphere: col = g->AddComponent<SphereCollider>(); break;
      case Shape::Capsule: {
        auto* cap = g->AddComponent<CapsuleCollider>();
        cap->height = 1.8f;
        cap->radius = 0.3f;
        col = cap;
        break;
      }
    }
    Listen(g, "hero");
    auto* rb = g->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->isKinematic = c.kinematic;
    return col;
  }
};

TEST_P(TriggerByPosition, EnterAndExitOnBothSides) {
  // Spans z 4 to 6, so the hero is clear of it at z 0 and at z 10 and inside it at z 5.
  BoxCollider* pickup = Box("pickup", {0, 0, 5}, {2, 2, 2});
  pickup->isTrigger = true;
  Collider* hero = Hero(GetParam());
  Transform& t = hero->transform();

  // Three quiet steps first show that merely existing logs nothing.
  Step(3);
  EXPECT_TRUE(Log().empty());

  t.SetPosition({0, 0.5f, 5});
  Step();
  ASSERT_EQ(Count("hero", "TriggerEnter"), 1);
  ASSERT_EQ(Count("pickup", "TriggerEnter"), 1);
  EXPECT_EQ(HeardBy("hero", "TriggerEnter")[0].other, "pickup") << "the body's side gets the trigger";
  EXPECT_EQ(HeardBy("pickup", "TriggerEnter")[0].other, "hero") << "the trigger gets the other collider";

  // Staying inside must neither repeat the enter nor end the pair.
  Step(5);
  EXPECT_EQ(Count("hero", "TriggerEnter"), 1);
  EXPECT_EQ(Count("hero", "TriggerExit"), 0);
  // Compared exactly: even a dynamic body deep inside a trigger is not nudged.
  EXPECT_EQ(t.position(), Vec3(0, 0.5f, 5)) << "triggers push nothing";

  t.SetPosition({0, 0.5f, 10});
  Step();
  EXPECT_EQ(Count("hero", "TriggerExit"), 1);
  EXPECT_EQ(Count("pickup", "TriggerExit"), 1);
  // A result of 0 would mean the event's name starts with "Collision"; npos rules that out for
  // every entry.
  for (auto& h : Log()) EXPECT_EQ(h.what.rfind("Collision", 0), std::string::npos) << h.what;
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerByPosition,
                         ::testing::Values(TriggerCase{"dynamicBox", false, Shape::Box},
                                           TriggerCase{"dynamicSphere", false, Shape::Sphere},
                                           TriggerCase{"kinematicCapsule", true, Shape::Capsule},
                                           TriggerCase{"kinematicBox", true, Shape::Box}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ATriggerBelowTheBodyTellsTheBodyAndTheCollider) {
  Box("rock", {0, 0, 5}, {1, 1, 1});
  GameObject* hero = world.CreateObject("hero");
  // The root has a recorder and a body but no collider, so what it hears can come only through the
  // skis below it.
  Listen(hero, "heroRoot");
  auto* rb = hero->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  // Placed in world space while the hero is at the origin, so the skis hang 0.8 below it and move
  // with it.
  Box("skis", {0, -0.8f, 0}, {0.6f, 0.2f, 1.6f}, hero)->isTrigger = true;

  Step();
  EXPECT_TRUE(Log().empty());
  // 1.2 - 0.8 = 0.4, so the skis span y 0.3 to 0.5 and the rock reaches up to 0.5.
  hero->transform().SetPosition({0, 1.2f, 5});  // skis at y 0.4: in the rock's top
  Step();
  EXPECT_EQ(Count("skis", "TriggerEnter"), 1);
  EXPECT_EQ(Count("heroRoot", "TriggerEnter"), 1);
  ASSERT_EQ(Count("rock", "TriggerEnter"), 1);
  EXPECT_EQ(HeardBy("rock", "TriggerEnter")[0].other, "skis");
  // The body's side is told about the rock, while the rock is told about the skis and not about
  // the root.
  EXPECT_EQ(HeardBy("heroRoot", "TriggerEnter")[0].other, "rock");
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverReport) {
  BoxCollider* zone = Box("zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  BoxCollider* wall = Box("wall", {0, 0, 6}, {2, 2, 2});
  // Ten moves of 0.5 take the wall from z 6 to 1, where it spans 0 to 2 and lies well inside the
  // zone's -1 to 1. With no body on either side, nothing is logged.
  for (int i = 0; i < 10; ++i) {
    wall->transform().Translate({0, 0, -0.5f}, Space::World);
    Step();
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(PhysicsTest, TriggerStaysGoOnlyToListeners) {
  Box("zone", {0, 0, 0}, {4, 4, 4})->isTrigger = true;
  GameObject* hero = world.CreateObject("hero");
  hero->AddComponent<SphereCollider>();
  Listen(hero, "hero");
  // A second recorder on the same object, which also listens for stays; its different name keeps
  // the two apart in the log.
  Listen(hero, "heroStays", /*stays=*/true);
  hero->AddComponent<Rigidbody>()->useGravity = false;
  // The first of the four steps gives the enter and the other three give one stay each.
  Step(4);
  EXPECT_EQ(Count("heroStays", "TriggerEnter"), 1);
  EXPECT_EQ(Count("heroStays", "TriggerStay"), 3);
  EXPECT_EQ(Count("hero", "TriggerStay"), 0);
  EXPECT_EQ(Count("zone", "TriggerStay"), 0);
}

}  // namespace
}  // namespace bw::test
