#pragma once
#include <cmath>

#include "engine/base/Math.h"

// A straight step from `from` towards `to` of at most maxStep that stops on the target.
inline bw::Vec3 MoveTowards(const bw::Vec3& from, const bw::Vec3& to, float maxStep) {
  const bw::Vec3 d = to - from;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len <= maxStep || len == 0) return to;
  return from + d / len * maxStep;
}
