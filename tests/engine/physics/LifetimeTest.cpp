// Colliders switched off or destroyed: out of every query and contact, never a call to
// anything that is gone.
#include <algorithm>

#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

// Two parameterised suites and three single tests build a static box overlapped by a kinematic
// probe, or a similar pair, then take one side away and check queries, event counts and collider
// counts. Queries are asked straight after the change, while events are judged after further
// steps. A step has to come first, so that the pair has already begun when something is removed.
// Counts come from the shared event log, which stores names rather than pointers and so can still
// be read once an object is gone.
enum class Off { Component, Object, Parent, DestroyedThisFrame };

struct OffCase {
  const char* name;
  Off how;
};

class SwitchedOff : public PhysicsTest, public ::testing::WithParamInterface<OffCase> {
 protected:
  // The wall spans z 4.5 to 5.5 and the probe 5.0 to 5.4, so they overlap from the start and a ray
  // from the origin meets the wall first. The wall hangs under holder so that the parent can be
  // switched off without touching the wall's own object.
  void SetUp() override {
    PhysicsTest::SetUp();
    holder = world.CreateObject("holder");
    holder->transform().SetPosition({0, 0, 5});
    wall = Box("wall", {0, 0, 5}, {1, 1, 1}, holder);
    probe = Box("probe", {0, 0, 5.2f}, {0.4f, 0.4f, 0.4f});
    // The pair needs a body on one side, since two static colliders raise no contact. Kinematic
    // keeps the probe in place through all the steps.
    Body(probe, false)->isKinematic = true;
  }
  void SetOn(bool on) {
    switch (GetParam().how) {
      case Off::Component: wall->SetEnabled(on); break;
      case Off::Object: wall->gameObject().SetActive(on); break;
      case Off::Parent: holder->SetActive(on); break;
      case Off::DestroyedThisFrame:
        // A destroyed collider has no way back, so SetOn(true) does nothing in this case. Destroy,
        // unlike DestroyImmediate, leaves the pointer usable until the frame ends, which the
        // direct calls on wall before the next step depend on.
        if (!on) world.Destroy(wall);
        break;
    }
  }
  std::vector<std::string> Overlapping(const Vec3& at) {
    std::vector<std::string> names;
    for (Collider* c : physics.OverlapSphere(at, 0.1f)) names.push_back(c->gameObject().name());
    return names;
  }
  GameObject* holder = nullptr;
  BoxCollider* wall = nullptr;
  BoxCollider* probe = nullptr;
};

TEST_P(SwitchedOff, IsNeitherHitNorContainedNorOverlappedNorReported) {
  Step();
  ASSERT_EQ(Count("probe", "CollisionEnter"), 1);
  ASSERT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1})->gameObject->name(), "wall");
  // Taken while both colliders are on, so the later check can ask for exactly one fewer.
  const int before = physics.colliderCount();

  SetOn(false);
  // Seen at once, without a step.
  auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  // With the wall on the ray stops at z 4.5; with it off it must go on to the probe's face at 5.0.
  EXPECT_EQ(hit->gameObject->name(), "probe") << "the ray goes past the wall";
  EXPECT_FALSE(wall->Contains({0, 0, 5}));
  EXPECT_FALSE(wall->Raycast({0, 0, 0}, {0, 0, 1}, 100));
  EXPECT_EQ(wall->bounds().size(), Vec3(0));
  // The sphere spans z 4.45 to 4.65: it reaches the wall's front at 4.5 but stays short of the
  // probe at 5.0, so an empty result speaks for the wall alone.
  EXPECT_EQ(Overlapping({0, 0, 4.55f}), std::vector<std::string>{});
  EXPECT_FALSE(physics.CheckSphere({0, 0, 4.55f}, 0.1f));

  Step(3);
  EXPECT_EQ(physics.colliderCount(), before - 1);
  // Count without an event name takes in every kind, so 1 means the first enter and nothing since,
  // neither stay nor exit.
  EXPECT_EQ(Count("probe"), 1) << "no exit: the pair ended silently";
  EXPECT_EQ(Count("wall"), 1);

  // The steps above have carried out the destruction, so wall must not be used from here on.
  if (GetParam().how == Off::DestroyedThisFrame) return;
  SetOn(true);
  // Asked before the next step: switching on has to show in queries as promptly as switching off
  // did.
  EXPECT_EQ(Overlapping({0, 0, 4.55f}), std::vector<std::string>{"wall"});
  Step();
  EXPECT_EQ(Count("probe", "CollisionEnter"), 2) << "switched on while overlapping: a new enter";
  EXPECT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1})->gameObject->name(), "wall");
}

INSTANTIATE_TEST_SUITE_P(Lifetime, SwitchedOff,
                         ::testing::Values(OffCase{"componentDisabled", Off::Component},
                                           OffCase{"objectInactive", Off::Object},
                                           OffCase{"parentInactive", Off::Parent},
                                           OffCase{"destroyedThisFrame", Off::DestroyedThisFrame}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- destroyed, between frames and from inside callbacks ---------------------------------

enum class When { BetweenFrames, InProbeEnter, InWallEnter };
// The plain forms wait for the end of the frame and the Immediate ones act inside the call.
// DestroyWallCollider removes just the component, leaving the wall's object and its recorder alive
// to hear anything sent by mistake.
enum class What { DestroyWall, DestroyImmediateWall, DestroyWallCollider, DestroyProbe, DestroyImmediateProbe };

struct DestroyCase {
  const char* name;
  bool probeFirst;  // the older collider's side hears an event first
  When when;
  What what;
  // Enters expected over the whole test, including those heard before the destruction.
  int wallEnters, probeEnters;
};

class Destroyed : public PhysicsTest, public ::testing::WithParamInterface<DestroyCase> {
 protected:
  // Creation order decides which side is told of a contact first, so probeFirst chooses whether
  // the destroying callback runs before or after the other side's turn.
  void Make(bool probeFirst) {
    auto wallBox = [&] { wall = Box("wall", {0, 0, 5}, {1, 1, 1}); };
    auto probeBox = [&] {
      probe = Box("probe", {0, 0, 5.2f}, {0.4f, 0.4f, 0.4f});
      Body(probe, false)->isKinematic = true;
    };
    if (probeFirst) {
      probeBox();
      wallBox();
    } else {
      wallBox();
      probeBox();
    }
  }
  void Do(What what) {
    switch (what) {
      case What::DestroyWall: world.Destroy(&wall->gameObject()); break;
      case What::DestroyImmediateWall: world.DestroyImmediate(&wall->gameObject()); break;
      case What::DestroyWallCollider: world.Destroy(wall); break;
      case What::DestroyProbe: world.Destroy(&probe->gameObject()); break;
      case What::DestroyImmediateProbe: world.DestroyImmediate(&probe->gameObject()); break;
    }
  }
  BoxCollider* wall = nullptr;
  BoxCollider* probe = nullptr;
};

TEST_P(Destroyed, GetsNoMoreEventsAndNothingIsTouchedAfter) {
  const DestroyCase& c = GetParam();
  Make(c.probeFirst);
  Recorder* wallEars = wall->GetComponent<Recorder>();
  Recorder* probeEars = probe->GetComponent<Recorder>();
  // The hook runs after its event is logged, so the enter that triggers the destruction still
  // counts for the side that heard it.
  if (c.when == When::InProbeEnter) probeEars->then = [&](Recorder&, const test::Heard&) { Do(c.what); };
  if (c.when == When::InWallEnter) wallEars->then = [&](Recorder&, const test::Heard&) { Do(c.what); };

  Step();
  // In the callback cases the destruction has already happened inside this step, so the log must
  // not grow from here.
  std::size_t heardBefore = Log().size();
  if (c.when == When::BetweenFrames) {
    Do(c.what);
    // Read again after the destruction, so the size check covers the later steps; an exit logged
    // by the destruction itself would still fail the check on event names below.
    heardBefore = Log().size();
  }
  Step(5);
  EXPECT_EQ(Count("wall", "CollisionEnter"), c.wallEnters);
  EXPECT_EQ(Count("probe", "CollisionEnter"), c.probeEnters);
  EXPECT_EQ(Log().size(), heardBefore) << "nothing after the step it went in";
  for (auto& h : Log()) EXPECT_EQ(h.what, "CollisionEnter") << h.who << " heard " << h.what;
  // Each case removes one of the two colliders, whether at once or at the end of the frame.
  EXPECT_EQ(physics.colliderCount(), 1);
}

// A side destroyed before its turn hears nothing, even when the destruction is merely pending:
// both InProbeEnter rows expect 0 and 1. A wall that destroys itself in its own enter does not rob
// the survivor, so that row expects 1 and 1.
INSTANTIATE_TEST_SUITE_P(
    Lifetime, Destroyed,
    ::testing::Values(
        DestroyCase{"objectBetweenFrames", true, When::BetweenFrames, What::DestroyWall, 1, 1},
        DestroyCase{"objectAtOnceBetweenFrames", true, When::BetweenFrames, What::DestroyImmediateWall, 1, 1},
        DestroyCase{"colliderOnlyBetweenFrames", true, When::BetweenFrames, What::DestroyWallCollider, 1, 1},
        // The probe's side hears first; the wall is gone before its turn.
        DestroyCase{"atOnceInTheOtherSidesEnter", true, When::InProbeEnter, What::DestroyImmediateWall, 0, 1},
        DestroyCase{"laterInTheOtherSidesEnter", true, When::InProbeEnter, What::DestroyWall, 0, 1},
        // The wall's side hears first.
        DestroyCase{"itselfInItsOwnEnter", false, When::InWallEnter, What::DestroyWall, 1, 1},
        DestroyCase{"theBodyAtOnceInTheWallsEnter", false, When::InWallEnter, What::DestroyImmediateProbe, 1, 0},
        DestroyCase{"theBodyLaterInTheWallsEnter", false, When::InWallEnter, What::DestroyProbe, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The pickup goes inactive before the hero's side has been told, yet the hero must still get its
// enter. The extra steps would bring out a late exit.
TEST_F(PhysicsTest, APickupSwitchedOffInItsEnterStillReachesTheHero) {
  BoxCollider* pickup = Box("pickup", {0, 0, 0}, {1, 1, 1});  // older: heard first
  pickup->isTrigger = true;
  pickup->GetComponent<Recorder>()->then = [](Recorder& r, const test::Heard&) { r.gameObject().SetActive(false); };
  GameObject* hero = world.CreateObject("hero");
  hero->AddComponent<SphereCollider>();
  Listen(hero, "hero");
  hero->AddComponent<Rigidbody>()->useGravity = false;
  Step(3);
  EXPECT_EQ(Count("pickup"), 1);
  EXPECT_EQ(Count("hero", "TriggerEnter"), 1);
  EXPECT_EQ(Count("hero"), 1) << "no exit when it goes off";
}

TEST_F(PhysicsTest, ABodyDestroyedLeavesItsCollidersStatic) {
  Box("ground", {0, 0, 0}, {10, 1, 10});
  // The ground's top is at 0.5, so the box starts 0.2 above it and comes to rest with its centre
  // at 1.0.
  BoxCollider* box = Box("body", {0, 1.2f, 0}, {1, 1, 1});
  Rigidbody* rb = Body(box);
  Step(30);
  ASSERT_EQ(Count("body", "CollisionEnter"), 1);
  // Immediate, so rb is dangling from here and the next steps already treat the box as static.
  world.DestroyImmediate(rb);
  Step(30);
  // Two static colliders: the pair ends, and nothing moves the box any more.
  EXPECT_EQ(Count("body", "CollisionExit"), 1);
  const Vec3 at = box->transform().position();
  Step(10);
  // Compared exactly, because a static box must not drift even by a rounding error.
  EXPECT_EQ(box->transform().position(), at);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
}

// A group gone with its last collider is kept for the next one made: nothing of the old
// anchor's placement, members or entry may show through.
TEST_F(PhysicsTest, TheNextGroupMadeAfterOneWentHasNothingOfTheOld) {
  GameObject* old = world.CreateObject("old chunk");
  old->transform().SetPosition({0, 0, 5});
  // A scale and a second member that the next group lacks, so anything left over would show as a
  // wrong size or an extra hit.
  old->transform().SetLocalScale({3, 3, 3});
  Box("old wall", {0, 0, 5}, {1, 1, 1}, old);
  Box("old post", {2, 0, 5}, {1, 1, 1}, old);
  Step();
  ASSERT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1})->gameObject->name(), "old wall");
  // Destruction waits for the end of the frame; the step after it lets the group go before a new
  // one is made.
  world.Destroy(old);
  Step();

  GameObject* next = world.CreateObject("next chunk");
  next->transform().SetPosition({0, 0, 20});
  next->transform().SetEulerAngles({0, 90, 0});
  BoxCollider* wall = Box("next wall", {0, 0, 20}, {1, 1, 4}, next);  // 4 deep along x once turned
  // The probe spans x 1.6 to 2.0. Turned by 90 degrees the wall reaches x 2 and overlaps it;
  // unturned it would end at 0.5 and miss.
  BoxCollider* probe = Box("probe", {1.8f, 0, 20}, {0.4f, 0.4f, 0.4f});
  Body(probe, false)->isKinematic = true;
  Step();
  // The old post, scaled by 3, stood across x 2 at about z 3.5 to 6.5, within range. The limit of
  // 10 matters, as the new wall also reaches x 2 but starts at z 19.5.
  EXPECT_FALSE(physics.Raycast({2, 0, 0}, {0, 0, 1}, 10)) << "the old post is gone";
  auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "next wall");
  EXPECT_NEAR(hit->point.z, 19.5f, 1e-4f) << "placed by its own anchor, unscaled";
  EXPECT_EQ(Count("probe", "CollisionEnter"), 1) << "the turned wall reaches the probe";
  next->transform().SetPosition({0, 0, 30});
  Step();
  EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->point.z, 29.5f, 1e-4f) << "and moves with it";
  EXPECT_TRUE(wall->Contains({0, 0, 30}));
}

}  // namespace
}  // namespace bw::test
