#pragma once
// Which side of the hero a solid contact hit, from the contact alone and the obstacle's
// own description. Pure, so that the whole table of cases can be checked without physics.
#include <optional>

#include "engine/base/Math.h"
#include "game/core/GameTypes.h"

// What the obstacle says about itself (its BarrierInformation), when it has one.
struct ObstacleDescription {
  TypeBarrier typeBarrier = TypeBarrier::normal;
  bool isWallLeft = false;
  bool isWallRight = false;
};

struct ContactFacts {
  bool hasPoint = false;
  bw::Vec3 pointWorld{0, 0, 0};  // the last contact point
  bw::Vec3 pointLocal{0, 0, 0};  // the same point in the hero collider's local space
  bool rolling = false;
  bw::Vec3 otherPosition{0, 0, 0};  // the other object's world position
  float otherTopY = 0.5f;           // the height of the other object's top
  float heroZ = 0;
  float laneFromX = 0;  // x of the lane the hero came from
  std::optional<ObstacleDescription> info;
};

struct ContactSide {
  TypeCollider side = TypeCollider::front;
  bool standsOn = false;  // the hero stands on the object from now on
};

ContactSide ClassifyContact(const ContactFacts& f);
