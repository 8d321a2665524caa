/*
 * Checks how a contact is turned into the side that was hit and whether the hero stands on the
 * other object. Each table row builds a set of facts with the small helpers, and one loop hands it
 * to ClassifyContact and compares both results. No world or physics is needed, because the facts
 * are plain values.
 */
#include <gtest/gtest.h>

#include "game/runner/ContactSide.h"

namespace {

// The name is printed when a row fails, which is the only way to tell the rows apart in the shared
// loop.
struct Case {
  const char* name;
  ContactFacts facts;
  TypeCollider side;
  bool standsOn;
};

// The hero stays at z 0, so the z of other reads directly as the distance ahead, and negative
// means behind. The defaults describe a standing hero in lane 0 against an object whose top is at
// 0.5.
ContactFacts Facts(bw::Vec3 local, bw::Vec3 world, bw::Vec3 other, std::optional<ObstacleDescription> info,
                   float laneFromX = 0, bool rolling = false, float otherTopY = 0.5f) {
  ContactFacts f;
  f.hasPoint = true;
  f.pointLocal = local;
  f.pointWorld = world;
  f.otherPosition = other;
  f.otherTopY = otherTopY;
  f.heroZ = 0;
  f.laneFromX = laneFromX;
  f.rolling = rolling;
  f.info = info;
  return f;
}

ObstacleDescription Kind(TypeBarrier t, bool wallLeft = false, bool wallRight = false) { return {t, wallLeft, wallRight}; }

TEST(ContactSideTest, ClassifiesByTheTable) {
  const auto normal = Kind(TypeBarrier::normal);
  const auto never = Kind(TypeBarrier::neverFall);
  // Many rows come in pairs that differ in one fact. Against a normal obstacle with its top at 4,
  // a low hit at 2.5 is 1.5 below and lands, while one at 0.2 is 3.8 below and counts as front. A
  // hit on the right gives right for an object at x 5 but front at x 1, close to laneFromX 0. A
  // wall flag turns a front hit or a landing into that wall's side, and standsOn is then false.
  const Case cases[] = {
      {"landing on plain ground", Facts({0, -0.5f, 0}, {0, 0, 0}, {0, -0.5f, 3}, std::nullopt), TypeCollider::bottom, true},
      {"landing on top of an obstacle", Facts({0, -0.5f, 0}, {0, 2, 0}, {0, 1, 3}, normal, 0, false, 2),
       TypeCollider::bottom, true},
      {"low hit far below a normal obstacle's top is a front hit",
       Facts({0, -0.5f, 0}, {0, 0.2f, 0}, {0, 2, 3}, normal, 0, false, 4), TypeCollider::front, false},
      {"exactly 1.5 below the top still counts as a landing",
       Facts({0, -0.5f, 0}, {0, 2.5f, 0}, {0, 2, 3}, normal, 0, false, 4), TypeCollider::bottom, true},
      {"the same low hit on a never-fall obstacle is a landing",
       Facts({0, -0.5f, 0}, {0, 0.2f, 0}, {0, 2, 3}, never, 0, false, 4), TypeCollider::bottom, true},
      {"while rolling the low band is narrower", Facts({0, -0.2f, 0}, {0, 0.2f, 0}, {0, 0, 3}, std::nullopt, 0, true),
       TypeCollider::bottom, true},
      {"standing, the same point is not low", Facts({0, -0.2f, 0}, {0, 0.2f, 0}, {0, 0, 3}, std::nullopt),
       TypeCollider::front, false},
      {"side hit on the left", Facts({-0.4f, 0, 0}, {-0.5f, 1, 0}, {-5, 1, 0}, normal, 0), TypeCollider::left, false},
      {"side hit on the right", Facts({0.4f, 0, 0}, {0.5f, 1, 0}, {5, 1, 0}, normal, 0), TypeCollider::right, false},
      {"side hit by an object in the lane the hero came from is a front hit",
       Facts({0.4f, 0, 0}, {0.5f, 1, 0}, {1, 1, 0}, normal, 0), TypeCollider::front, false},
      {"straight ahead", Facts({0, 0, 0.5f}, {0, 1, 0.5f}, {0, 1, 3}, normal), TypeCollider::front, false},
      {"straight ahead but already behind the hero", Facts({0, 0, 0.5f}, {0, 1, 0.5f}, {0, 1, -1}, normal),
       TypeCollider::bottom, true},
      {"never-fall obstacle ahead in the hero's lane", Facts({0, 0, 0.5f}, {0, 1, 0.5f}, {0.5f, 1, 3}, never),
       TypeCollider::bottom, true},
      {"never-fall obstacle ahead in another lane", Facts({0, 0, 0.5f}, {0, 1, 0.5f}, {5, 1, 3}, never),
       TypeCollider::front, false},
      {"slow-down obstacle on any side", Facts({-0.4f, 0, 0}, {0, 1, 0}, {-5, 1, 0}, Kind(TypeBarrier::slowSpeed)),
       TypeCollider::slower, false},
      {"always-fall obstacle even from above", Facts({0, -0.5f, 0}, {0, 2, 0}, {0, 1, 3}, Kind(TypeBarrier::alwaysFall)),
       TypeCollider::front, false},
      {"always-fall wall on the right", Facts({0, 0, 0.5f}, {0, 1, 0}, {0, 1, 3}, Kind(TypeBarrier::alwaysFall, false, true)),
       TypeCollider::right, false},
      {"front hit on a left wall counts as the left side",
       Facts({0, 0, 0.5f}, {0, 1, 0}, {0, 1, 3}, Kind(TypeBarrier::normal, true)), TypeCollider::left, false},
      {"landing on a wall's top counts as its side",
       Facts({0, -0.5f, 0}, {0, 2, 0}, {0, 1, 3}, Kind(TypeBarrier::normal, false, true), 0, false, 2),
       TypeCollider::right, false},
      {"no contact point, no description: front", ContactFacts{}, TypeCollider::front, false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure.
  for (const auto& c : cases) {
    const ContactSide r = ClassifyContact(c.facts);
    EXPECT_EQ(r.side, c.side) << c.name;
    EXPECT_EQ(r.standsOn, c.standsOn) << c.name;
  }
}

}  // namespace
