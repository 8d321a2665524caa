/*
 * Classifies a contact in two stages: first a side from the contact point's place on the hero,
 * then corrections from the obstacle's own description. Without a contact point the first stage
 * leaves front.
 */
#include "game/runner/ContactSide.h"

#include <cmath>

ContactSide ClassifyContact(const ContactFacts& f) {
  TypeCollider side = TypeCollider::front;
  const bool fromSameLane = std::fabs(f.otherPosition.x - f.laneFromX) < 1.5f;
  if (f.hasPoint) {
    const bw::Vec3& q = f.pointLocal;
    // A rolling hero counts contacts as underfoot from higher up, at -0.1 instead of -0.4.
    const float threshold = f.rolling ? -0.1f : -0.4f;
    if (q.y < threshold) {
      side = TypeCollider::bottom;
      // Low on the body but well below the obstacle's top: the hero ran into its face.
      if (f.info && f.info->typeBarrier != TypeBarrier::neverFall &&
          f.pointWorld.y < f.otherTopY - 1.5f)
        side = TypeCollider::front;
    } else if (q.x < -0.05f || q.x > 0.05f) {
      side = q.x < 0 ? TypeCollider::left : TypeCollider::right;
      // An object in the lane the hero came from is met head on.
      if (fromSameLane) side = TypeCollider::front;
    } else {
      side = TypeCollider::front;
      // A central contact with an object whose position is behind the hero counts as ground.
      if (f.otherPosition.z < f.heroZ) side = TypeCollider::bottom;
      else if (f.info && f.info->typeBarrier == TypeBarrier::neverFall && fromSameLane) side = TypeCollider::bottom;
    }
  }
  ContactSide out;
  // Reads f.info unchecked, so it may be called only where a description exists. A left wall wins
  // over a right one, and neither is stood on.
  auto wallRule = [&] {
    if (f.info->isWallLeft) side = TypeCollider::left;
    else if (f.info->isWallRight) side = TypeCollider::right;
    else if (side == TypeCollider::bottom) out.standsOn = true;
  };
  if (!f.info) {
    if (side == TypeCollider::bottom) out.standsOn = true;
  } else if (f.info->typeBarrier == TypeBarrier::slowSpeed) {
    side = TypeCollider::slower;
  } else if (f.info->typeBarrier == TypeBarrier::alwaysFall) {
    // Setting front first means the wall rule can turn this into a side hit but never into
    // standing.
    side = TypeCollider::front;
    wallRule();
  } else if (side == TypeCollider::bottom || side == TypeCollider::front) {
    wallRule();
  }
  out.side = side;
  return out;
}
