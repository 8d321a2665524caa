// Thin obstacles and pickups coming at the hero faster than its own depth per step: met,
// never passed through unseen.
#include <cmath>
#include <string>
#include <vector>
#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

// The track's top speed: 1.5 game speed at about 40 units per second each.
constexpr float kTopSpeed = 1.5f * 40.0f;

struct FastCase {
  const char* name;
  float speed;       // units per second the chunk comes at the hero
  float thickness;   // of the obstacle along the track
  bool trigger;      // a pickup rather than a barrier
  bool heroFrozenZ;  // the hero keeps z = 0 (as in a run); else it can be pushed back
  float laneX;       // where the obstacle stands across the track (0: the hero's lane)
  bool poolUnderARoot = false;  // the pool is not a root itself
};

class FastTrack : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

// 60 Hz frames; the chunk (under a pool) carries the obstacle from z = 30.7 to z = -30
// (from there no step of any case below ends with it inside the hero: only a sweep meets it).
TEST_P(FastTrack, AThinObstacleAtSpeedIsMetOnceOnItsFrontFace) {
  const FastCase& c = GetParam();
  GameObject* pool = world.CreateObject("pool", c.poolUnderARoot ? world.CreateObject("scene") : nullptr);
  GameObject* chunk = world.CreateObject("chunk", pool);
  chunk->transform().SetLocalPosition({0, 0, 30.7f});
  Box("farWall", {0, 1, 200}, {2, 2, 0.1f}, world.CreateObject("farChunk", pool));  // stays where it is
  GameObject* row = world.CreateObject("obstacles", chunk);
  BoxCollider* obstacle = Box("obstacle", {c.laneX, 1, 30.7f}, {2, 2, c.thickness}, row);
  obstacle->isTrigger = c.trigger;

  BoxCollider* hero = Box("hero", {0, 1, 0}, {1, 2, 1});
  Rigidbody* rb = Body(hero, false);
  if (c.heroFrozenZ) rb->constraints = RigidbodyConstraints::FreezePositionZ;

  const float perFrame = c.speed / 60.0f;
  // The least distance, after any step, from the hero's front to the obstacle's face.
  float behindMost = 1e9f;
  while (chunk->transform().position().z > -30) {
    chunk->transform().Translate({0, 0, -perFrame}, Space::World);
    const double stepped = world.time().fixedTime;
    world.Tick(1.0f / 60.0f);
    if (world.time().fixedTime == stepped) continue;
    const float face = obstacle->transform().position().z - c.thickness * 0.5f;
    behindMost = std::min(behindMost, face - (hero->transform().position().z + 0.5f));
  }

  const char* enter = c.trigger ? "TriggerEnter" : "CollisionEnter";
  const char* exit = c.trigger ? "TriggerExit" : "CollisionExit";
  if (c.laneX != 0) {
    EXPECT_TRUE(Log().empty()) << "an obstacle in another lane is never met";
    return;
  }
  ASSERT_EQ(Count("hero", enter), 1) << "met exactly once";
  EXPECT_EQ(Count("obstacle", enter), 1);
  if (!c.trigger) {
    const Heard hit = HeardBy("hero", enter)[0];
    EXPECT_NEAR(hit.point.z, hit.otherPosition.z - c.thickness * 0.5f, 2e-3f) << "on the front face";
    EXPECT_LT(hit.normal.z, -0.99f) << "the hero is pushed back";
    // Measured over the last step, which held one or two 60 Hz frames of motion.
    EXPECT_GT(hit.relativeVelocity.z, 0.8f * c.speed) << "the obstacle came at it";
    EXPECT_LT(hit.relativeVelocity.z, 1.7f * c.speed);
  }
  if (c.heroFrozenZ || c.trigger) {
    EXPECT_EQ(Count("hero", exit), 1) << "and left behind";
    EXPECT_EQ(hero->transform().position().z, 0.0f);
  } else {
    EXPECT_GT(behindMost, -0.02f) << "the obstacle never got into the hero: it pushed it along";
    EXPECT_EQ(Count("hero", exit), 0) << "it is still pushing";
    EXPECT_LT(hero->transform().position().z, -25.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FastMotion, FastTrack,
    ::testing::Values(FastCase{"barrierAtTopSpeed", kTopSpeed, 0.1f, false, true, 0},
                      FastCase{"barrierAtTwiceTopSpeed", 2 * kTopSpeed, 0.1f, false, true, 0},
                      FastCase{"barrierAtBonusSpeed", 10 * 0.75f * 60, 0.1f, false, true, 0},
                      FastCase{"barrierPushesAFreeHeroAtTopSpeed", kTopSpeed, 0.1f, false, false, 0},
                      FastCase{"barrierPushesAFreeHeroAtBonusSpeed", 10 * 0.75f * 60, 0.1f, false, false, 0},
                      FastCase{"coinAtTopSpeed", kTopSpeed, 0.2f, true, true, 0},
                      FastCase{"coinAtBonusSpeed", 10 * 0.75f * 60, 0.2f, true, true, 0},
                      FastCase{"barrierInTheNextLane", 10 * 0.75f * 60, 0.1f, false, true, 5},
                      FastCase{"barrierAtTopSpeedWithThePoolUnderARoot", kTopSpeed, 0.1f, false, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A chunk behind the hero is taken to the far end of the track in one go: what it holds in
// the hero's lane is not swept through the hero on the way.
TEST_F(PhysicsTest, AChunkTakenToTheFarEndIsNotSweptThroughTheHero) {
  GameObject* pool = world.CreateObject("pool");
  GameObject* chunk = world.CreateObject("chunk", pool);
  chunk->transform().SetLocalPosition({0, 0, -20});
  GameObject* items = world.CreateObject("items", chunk);
  Box("coin", {0, 1, -20}, {1, 1, 0.2f}, items)->isTrigger = true;
  Box("barrier", {0, 1, -22}, {2, 2, 0.1f}, items);
  BoxCollider* hero = Box("hero", {0, 1, 0}, {1, 2, 1});
  Body(hero, false)->constraints = RigidbodyConstraints::FreezePositionZ;
  Step(3);
  chunk->transform().SetLocalPosition({0, 0, 400});
  Step(3);
  EXPECT_TRUE(Log().empty());
}

// The ground is a row of pieces that abut; at speed the hero crosses a seam every step or
// so and must keep standing on top, never catch on the next piece's end.
TEST_F(PhysicsTest, AtTopSpeedTheHeroStillSlidesAcrossSeams) {
  GameObject* pool = world.CreateObject("pool");
  GameObject* chunk = world.CreateObject("chunk", pool);
  for (int i = 0; i < 40; ++i) Box("tile", {0, -0.5f, -2.0f + 2.0f * i}, {3, 1, 2}, chunk);
  BoxCollider* hero = Box("hero", {0, 1.0f, 0}, {1, 2, 1});
  Rigidbody* rb = Body(hero);
  rb->constraints = RigidbodyConstraints::FreezePositionX;
  for (int f = 0; f < 60; ++f) {
    chunk->transform().Translate({0, 0, -kTopSpeed / 60.0f}, Space::World);
    world.Tick(1.0f / 60.0f);
  }
  for (const Heard& h : HeardBy("hero", "CollisionEnter"))
    EXPECT_GT(h.normal.y, 0.99f) << "a side hit at " << h.point.z;
  EXPECT_NEAR(hero->transform().position().z, 0, 1e-3f) << "never held back";
  EXPECT_NEAR(hero->transform().position().y, 1.0f, 0.05f);
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

// A body resting on ground one unit thick is pushed straight down, harder than that
// thickness a step, while the ground slides under it as the track does: wherever the
// seam between two pieces is at that moment, the body stays on top.
struct PushCase {
  float pushPerStep;  // units the push would carry the body in one step
  float seamAhead;    // the next piece's near end, from the body's centre (+z ahead)
};

class PushedOntoGround : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushedOntoGround, StaysOnTopWhereverTheSeamIs) {
  const PushCase& c = GetParam();
  GameObject* pool = world.CreateObject("pool");
  GameObject* chunkA = world.CreateObject("chunkA", pool);
  GameObject* chunkB = world.CreateObject("chunkB", pool);
  // Two pieces of 40 that abut at z = seamAhead.
  chunkA->transform().SetPosition({0, 0, c.seamAhead - 20});
  chunkB->transform().SetPosition({0, 0, c.seamAhead + 20});
  Box("groundA", {0, -0.5f, c.seamAhead - 20}, {16, 1, 40}, chunkA);
  Box("groundB", {0, -0.5f, c.seamAhead + 20}, {16, 1, 40}, chunkB);
  // A rolling hero: one unit tall, its bottom on the ground.
  BoxCollider* hero = Box("hero", {0, 0.5f, 0}, {0.9f, 1, 0.9f});
  Rigidbody* rb = Body(hero);
  rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                    RigidbodyConstraints::FreezeRotation;
  const float track = 40;  // units a second
  auto frame = [&] {
    for (GameObject* chunk : {chunkA, chunkB}) chunk->transform().Translate({0, 0, -track / 60}, Space::World);
    world.Tick(1.0f / 60.0f);
  };
  for (int f = 0; f < 6; ++f) frame();
  ASSERT_NEAR(hero->transform().position().y, 0.5f, 0.01f) << "resting before the push";
  rb->SetVelocity({0, 0, 0});
  rb->AddForce({0, -c.pushPerStep / 0.02f, 0}, ForceMode::VelocityChange);
  float lowest = 1e9f;
  for (int f = 0; f < 30; ++f) {
    frame();
    lowest = std::min(lowest, hero->transform().position().y);
  }
  EXPECT_GT(lowest, 0.5f - 0.01f) << "never sank into the ground";
  EXPECT_NEAR(hero->transform().position().y, 0.5f, 0.01f) << "still on top";
}

INSTANTIATE_TEST_SUITE_P(
    FastMotion, PushedOntoGround,
    ::testing::ValuesIn([] {
      std::vector<PushCase> cases;
      // Slower than the ground's thickness, about it, the roll at the start of a run
      // (1.9), and at top speed (3.6) and beyond.
      for (float push : {0.6f, 1.0f, 1.9f, 2.6f, 3.6f, 6.0f})
        // The seam far behind, under the body's back, centre and front, just ahead (the
        // next piece arriving), and far ahead.
        for (float seam : {-10.0f, -0.4f, 0.0f, 0.3f, 0.6f, 1.2f, 10.0f}) cases.push_back({push, seam});
      return cases;
    }()),
    [](const auto& info) {
      auto name = [](float v) {
        std::string s = std::to_string(static_cast<int>(std::lround(v * 10)));
        return s[0] == '-' ? "minus" + s.substr(1) : s;
      };
      return "push" + name(info.param.pushPerStep) + "_seam" + name(info.param.seamAhead);
    });

}  // namespace
}  // namespace bw::test
