// The contact events of a step: their order, and colliders that ask for none.
#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

// A wide kinematic hero across a row of boxes and a pickup, made in an order unlike
// their places along the row; the hero moves along the row by position.
std::vector<std::string> RunTheRow() {
  Log().clear();
  World world{ProgramServices()};
  PhysicsWorld physics(world);
  auto make = [&](const char* name, float x, bool trigger, bool stays) {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition({x, 0, 0});
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = trigger;
    Recorder* r = stays ? g->AddComponent<StayRecorder>() : g->AddComponent<Recorder>();
    r->name = name;
    return box;
  };
  BoxCollider* hero = make("hero", 2, false, true);
  hero->size = {4.8f, 1, 1};
  auto* rb = hero->gameObject().AddComponent<Rigidbody>();
  rb->isKinematic = true;
  make("s2", 4, false, false);
  make("s0", 0, false, false);
  make("t1", 3, true, false);
  make("s3", 6, false, false);
  make("s1", 2, false, false);

  std::vector<std::string> heard;
  auto step = [&](float heroX) {
    hero->transform().SetPosition({heroX, 0, 0});
    const std::size_t from = Log().size();
    world.Tick(0.02f);
    heard.push_back("--");
    for (std::size_t i = from; i < Log().size(); ++i)
      heard.push_back(Log()[i].who + ":" + Log()[i].what + ":" + Log()[i].other);
  };
  step(2);     // over s0 .. s2 and the pickup
  step(3.2f);  // off s0, onto s3
  return heard;
}

TEST(EventOrder, ExitsThenEntersThenStaysEachInCreationOrderTheSameEveryRun) {
  const std::vector<std::string> first = RunTheRow();
  const std::vector<std::string> expected = {
      "--",
      // Enters, the hero's partners in the order they were made: s2, s0, t1, s1; the
      // hero (older) hears each first.
      "hero:CollisionEnter:s2", "s2:CollisionEnter:hero", "hero:CollisionEnter:s0", "s0:CollisionEnter:hero",
      "hero:TriggerEnter:t1", "t1:TriggerEnter:hero", "hero:CollisionEnter:s1", "s1:CollisionEnter:hero",
      "--",
      "hero:CollisionExit:s0", "s0:CollisionExit:hero",
      "hero:CollisionEnter:s3", "s3:CollisionEnter:hero",
      // Stays reach only the hero, which listens for them.
      "hero:CollisionStay:s2", "hero:TriggerStay:t1", "hero:CollisionStay:s1"};
  EXPECT_EQ(first, expected);
  for (int run = 0; run < 3; ++run) EXPECT_EQ(RunTheRow(), first) << "run " << run;
}

// ---- colliders that report nothing -----------------------------------------------------------

TEST_F(PhysicsTest, AQuietColliderStillHoldsABodyUpButNeitherSideHearsOfIt) {
  BoxCollider* ground = Box("ground", {0, 0, 0}, {10, 1, 10});
  ground->reportContacts = false;
  BoxCollider* box = Box("body", {0, 2, 0}, {1, 1, 1});
  Listen(&box->gameObject(), "bodyStays", /*stays=*/true);
  Body(box);
  Step(100);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 2e-3f) << "it landed on the ground";
  EXPECT_TRUE(Log().empty());

  ground->reportContacts = true;  // while resting on it
  Step();
  EXPECT_EQ(Count("body", "CollisionEnter"), 1) << "heard from the next step";
  EXPECT_EQ(Count("ground", "CollisionEnter"), 1);
  ground->reportContacts = false;
  Step(3);
  EXPECT_EQ(Count("body", "CollisionExit"), 0) << "going quiet is no parting";
  EXPECT_EQ(Count("bodyStays", "CollisionStay"), 0);
}

}  // namespace
}  // namespace bw::test
