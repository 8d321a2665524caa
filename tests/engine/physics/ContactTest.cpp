// Contacts between a body and static boxes: where they land, how often they are told.
#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {

std::vector<Heard>& Log() {
  static std::vector<Heard> log;
  return log;
}

BW_REGISTER_COMPONENT(Recorder)
BW_REGISTER_COMPONENT(StayRecorder)

void Recorder::Note(const char* what, const Collision& c) {
  test::Heard h{name, what, c.gameObject->name()};
  h.contacts = c.contactCount();
  if (!c.contacts.empty()) {
    h.point = c.contacts[0].point;
    h.normal = c.contacts[0].normal;
    h.separation = c.contacts[0].separation;
  }
  h.relativeVelocity = c.relativeVelocity;
  h.otherPosition = c.gameObject->transform().position();
  Done(h);
}

void Recorder::Note(const char* what, Collider& other) {
  test::Heard h{name, what, other.gameObject().name()};
  h.otherPosition = other.gameObject().transform().position();
  Done(h);
}

void Recorder::Done(const test::Heard& h) {
  Log().push_back(h);
  // The callback may free this recorder: nothing of it is used after.
  if (then) {
    auto f = then;
    f(*this, h);
  }
}

namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tol, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// ---- a box dropped on a box ---------------------------------------------------------------

struct RestCase {
  const char* name;
  Vec3 start;
  Vec3 point;  // where the contact lands on the ground's top face (y = 0.5)
};

class RestingBox : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestingBox, OneEnterOnTheTopFaceRestsWithoutJitterAndOneExitWhenLifted) {
  const RestCase& c = GetParam();
  Box("ground", {0, 0, 0}, {10, 1, 10});
  BoxCollider* box = Box("body", c.start, {1, 1, 1});
  Rigidbody* rb = Body(box);

  Step(100);
  ASSERT_EQ(Count("body", "CollisionEnter"), 1);
  ASSERT_EQ(Count("ground", "CollisionEnter"), 1);
  EXPECT_EQ(Count("body", "CollisionExit"), 0);

  const test::Heard onBody = HeardBy("body", "CollisionEnter")[0];
  const test::Heard onGround = HeardBy("ground", "CollisionEnter")[0];
  EXPECT_EQ(onBody.other, "ground");
  EXPECT_EQ(onBody.contacts, 1);
  ExpectNear(onBody.point, c.point, 2e-3f, "the mean contact lies on the top face");
  ExpectNear(onGround.point, onBody.point, 1e-6f, "both sides see the same point");
  ExpectNear(onBody.normal, {0, 1, 0}, 1e-3f, "the body is pushed up");
  ExpectNear(onGround.normal, {0, -1, 0}, 1e-3f, "the ground is pushed down");
  EXPECT_LT(onBody.relativeVelocity.y, -2.0f) << "it fell onto the ground";

  // At rest on the top face, and it stays there.
  const Vec3 rest = box->transform().position();
  EXPECT_NEAR(rest.y, 1.0f, 2e-3f);
  EXPECT_NEAR(rest.x, c.start.x, 1e-6f);
  EXPECT_NEAR(rest.z, c.start.z, 1e-6f);
  Step(200);
  EXPECT_NEAR(box->transform().position().y, rest.y, 1e-5f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
  EXPECT_EQ(Count("body", "CollisionEnter"), 1) << "no jitter";
  EXPECT_EQ(Count("body", "CollisionExit"), 0);
  EXPECT_EQ(Count("body", "CollisionStay"), 0) << "plain recorders do not ask for stays";

  // Lifted off by position.
  box->transform().SetPosition({c.start.x, 3, c.start.z});
  Step();
  EXPECT_EQ(Count("body", "CollisionExit"), 1);
  EXPECT_EQ(Count("ground", "CollisionExit"), 1);
  EXPECT_EQ(HeardBy("body", "CollisionExit")[0].contacts, 0);
}

INSTANTIATE_TEST_SUITE_P(Contacts, RestingBox,
                         ::testing::Values(RestCase{"centre", {0, 2, 0}, {0, 0.5f, 0}},
                                           RestCase{"offCentre", {2, 3, -1}, {2, 0.5f, -1}},
                                           // Over the edge at x = 5 the contact is the middle of the overlap.
                                           RestCase{"overTheEdge", {4.8f, 2, 0}, {4.65f, 0.5f, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, StaysGoOnlyToListenersThatAskForThem) {
  Box("ground", {0, 0, 0}, {10, 1, 10});
  BoxCollider* box = Box("body", {0, 1.2f, 0}, {1, 1, 1});
  Listen(&box->gameObject(), "bodyStays", /*stays=*/true);
  Body(box);
  Step(50);
  EXPECT_EQ(Count("bodyStays", "CollisionEnter"), 1);
  // Every step after the enter.
  const int stays = Count("bodyStays", "CollisionStay");
  EXPECT_GT(stays, 30);
  Step(10);
  EXPECT_EQ(Count("bodyStays", "CollisionStay"), stays + 10);
  EXPECT_EQ(Count("body", "CollisionStay"), 0);
  EXPECT_EQ(Count("ground", "CollisionStay"), 0);
}

// ---- the track coming at the hero ----------------------------------------------------------

enum class Face { Front, Top };

struct HitCase {
  const char* name;
  RigidbodyConstraints constraints;
  Vec3 bodyStart;
  bool gravity;
  Vec3 obstacleSize;
  Face face;
};

class TrackHit : public PhysicsTest, public ::testing::WithParamInterface<HitCase> {};

// The obstacle moves along -z by 0.15 per step; the body waits at z = 0.
TEST_P(TrackHit, ContactLandsOnTheFaceThatWasHit) {
  const HitCase& c = GetParam();
  BoxCollider* box = Box("hero", c.bodyStart, {1, 1, 1});
  Rigidbody* rb = Body(box, c.gravity);
  rb->constraints = c.constraints;
  const float startZ = 0.6f + c.obstacleSize.z * 0.5f + 0.5f;
  BoxCollider* obstacle = Box("obstacle", {0, 0, startZ}, c.obstacleSize);

  for (int i = 0; i < 40 && Count("hero", "CollisionEnter") == 0; ++i) {
    obstacle->transform().Translate({0, 0, -0.15f}, Space::World);
    Step();
  }
  ASSERT_EQ(Count("hero", "CollisionEnter"), 1);
  ASSERT_EQ(Count("obstacle", "CollisionEnter"), 1);
  const test::Heard hit = HeardBy("hero", "CollisionEnter")[0];
  const test::Heard seen = HeardBy("obstacle", "CollisionEnter")[0];
  const Vec3 half = c.obstacleSize * 0.5f;
  if (c.face == Face::Front) {
    EXPECT_NEAR(hit.point.z, hit.otherPosition.z - half.z, 2e-3f) << "on the front face";
    EXPECT_LT(hit.point.y, hit.otherPosition.y + half.y - 0.1f) << "not on the top face";
    ExpectNear(hit.normal, {0, 0, -1}, 1e-3f, "the hero is pushed back");
    // The hero stood still; the obstacle came at 7.5 m/s.
    EXPECT_NEAR(hit.relativeVelocity.z, 7.5f, 0.01f);
    EXPECT_NEAR(seen.relativeVelocity.z, -7.5f, 0.01f);
  } else {
    EXPECT_NEAR(hit.point.y, hit.otherPosition.y + half.y, 2e-3f) << "on the top face";
    EXPECT_GT(hit.point.z, hit.otherPosition.z - half.z + 0.1f) << "not on the front face";
    ExpectNear(hit.normal, {0, 1, 0}, 1e-3f, "the hero is pushed up");
  }
  ExpectNear(seen.point, hit.point, 1e-6f, "the obstacle sees the same point");
  ExpectNear(seen.normal, -hit.normal, 1e-6f, "and the opposite normal");
  if (HasAny(c.constraints, RigidbodyConstraints::FreezePositionZ)) {
    EXPECT_EQ(box->transform().position().z, 0.0f) << "a frozen axis is never pushed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, TrackHit,
    ::testing::Values(HitCase{"frontFree", RigidbodyConstraints::None, {0, 0, 0}, false, {1, 1, 1}, Face::Front},
                      HitCase{"frontFrozenZ", RigidbodyConstraints::FreezePositionZ, {0, 0, 0}, false, {1, 1, 1},
                              Face::Front},
                      HitCase{"frontTallObstacle", RigidbodyConstraints::FreezePositionZ, {0, 0.2f, 0}, false,
                              {1, 3, 1}, Face::Front},
                      // The hero drops onto a long low block as it passes under.
                      HitCase{"topLanding", RigidbodyConstraints::FreezePositionZ, {0, 1.6f, 0}, true,
                              {1, 1, 8}, Face::Top}),
    [](const auto& info) { return std::string(info.param.name); });

// The ground is a row of boxes end to end. Sliding from one to the next, the hero overlaps
// the next one's back face by a sliver before its top: that is still landing on top.
enum class HeroShape { Box, Sphere, Capsule };

struct SeamCase {
  const char* name;
  HeroShape shape;
  float perStep;  // how far the track moves each step
  bool frozenZ;
};

class Seams : public PhysicsTest, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(Seams, CrossingFromPieceToPieceIsAlwaysATopContact) {
  const SeamCase& c = GetParam();
  std::vector<BoxCollider*> tiles;
  for (int i = 0; i < 12; ++i) tiles.push_back(Box("tile", {0, 0, -2.0f + 2.0f * i}, {3, 1, 2}));
  GameObject* hero = world.CreateObject("hero");
  hero->transform().SetPosition({0, 1.0f, 0});
  Collider* col = nullptr;
  switch (c.shape) {
    case HeroShape::Box: col = hero->AddComponent<BoxCollider>(); break;
    case HeroShape::Sphere: col = hero->AddComponent<SphereCollider>(); break;
    case HeroShape::Capsule: col = hero->AddComponent<CapsuleCollider>(); break;  // 2 tall
  }
  if (c.shape == HeroShape::Capsule) hero->transform().SetPosition({0, 1.5f, 0});
  Listen(hero, "hero");
  Rigidbody* rb = Body(col);
  if (c.frozenZ) rb->constraints = RigidbodyConstraints::FreezePositionZ;

  const int steps = static_cast<int>(18.0f / c.perStep);
  for (int s = 0; s < steps; ++s) {
    for (auto* t : tiles) t->transform().Translate({0, 0, -c.perStep}, Space::World);
    Step();
  }
  const auto enters = HeardBy("hero", "CollisionEnter");
  EXPECT_GE(enters.size(), 8u) << "it crossed many seams";
  for (const auto& h : enters) {
    EXPECT_GT(h.normal.y, 0.99f) << "a side hit at z " << h.point.z;
    EXPECT_NEAR(h.point.y, 0.5f, 2e-3f);
  }
  const int standingOn = static_cast<int>(enters.size()) - Count("hero", "CollisionExit");
  EXPECT_GE(standingOn, 1);
  EXPECT_LE(standingOn, 2) << "one piece, or two across a seam";
  EXPECT_NEAR(hero->transform().position().z, 0, 1e-4f) << "never snagged backwards";
}

INSTANTIATE_TEST_SUITE_P(Contacts, Seams,
                         ::testing::Values(SeamCase{"boxSlow", HeroShape::Box, 0.05f, true},
                                           SeamCase{"boxSlowFree", HeroShape::Box, 0.05f, false},
                                           SeamCase{"boxRunning", HeroShape::Box, 0.1537f, true},
                                           SeamCase{"boxFast", HeroShape::Box, 0.31f, false},
                                           SeamCase{"sphereSlow", HeroShape::Sphere, 0.05f, true},
                                           SeamCase{"capsuleRunning", HeroShape::Capsule, 0.1537f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ramp is a rotated box. Coming at the hero (z frozen), it lifts the hero along its
// slope; the push is straight up so the hero keeps its place on the track.
TEST_F(PhysicsTest, ARampLiftsTheHeroAsItPasses) {
  const float slope = glm::radians(20.0f);
  GameObject* ramp = world.CreateObject("ramp");
  ramp->transform().SetPosition({0, 0, 6});
  ramp->transform().SetRotation(glm::angleAxis(-slope, Vec3(1, 0, 0)));  // rises towards +z
  ramp->AddComponent<BoxCollider>()->size = {3, 1, 8};
  Listen(ramp, "ramp");

  GameObject* hero = world.CreateObject("hero");
  hero->transform().SetPosition({0, 0, 0});
  auto* sphere = hero->AddComponent<SphereCollider>();
  sphere->radius = 0.5f;
  Listen(hero, "hero");
  Rigidbody* rb = Body(sphere);
  rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;

  // Nothing under the hero but the ramp: it floats until the ramp arrives.
  physics.SetGravity({0, 0, 0});
  for (int i = 0; i < 60; ++i) {
    ramp->transform().Translate({0, 0, -0.1f}, Space::World);
    Step();
  }
  ASSERT_EQ(Count("hero", "CollisionEnter"), 1);
  // The top face passes through the ramp's top centre with the ramp's up as normal.
  const Vec3 up = ramp->transform().up();
  const Vec3 topCentre = ramp->transform().position() + up * 0.5f;
  // Height of that plane at z = 0, plus the sphere's reach along the vertical.
  const float surfaceY = topCentre.y - (up.z / up.y) * (0 - topCentre.z);
  const Vec3 at = hero->transform().position();
  EXPECT_NEAR(at.y, surfaceY + 0.5f / up.y, 5e-3f);
  EXPECT_EQ(at.z, 0.0f);
  EXPECT_GT(at.y, 0.8f) << "lifted well above where it started";
}

}  // namespace
}  // namespace bw::test
