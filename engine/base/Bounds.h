/*
 * Stores a box as centre and half sizes, and goes through its two corners whenever it has to grow
 * or be rebuilt.
 */
#pragma once
// An axis-aligned box by centre and half sizes.
#include <algorithm>
#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include "engine/base/Math.h"

namespace bw {

struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 extents{0, 0, 0};  // half the size on each axis

  // Corners at 2 and 6 on an axis give centre 4 and half size 2.
  static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }

  // A default box is a point at the origin, so growing it to x = 5 gives 0 to 5, not a point at 5.
  void Encapsulate(const Vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) { *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
  bool Contains(const Vec3& p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
  // Touching counts: centres 3 apart with half sizes 1 and 2 intersect.
  bool Intersects(const Bounds& b) const {
    const Vec3 d = glm::abs(center - b.center), r = extents + b.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
  }
  // The box around this one carried through a matrix (its eight corners).
  Bounds Transformed(const glm::mat4& m) const;
};

inline Bounds Bounds::Transformed(const glm::mat4& m) const {
  const Vec3 lo = min(), hi = max();
  Vec3 outLo(0), outHi(0);
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks one axis: i = 5 takes hi.x, lo.y and hi.z.
    const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    const Vec3 p = Vec3(m * glm::vec4(corner, 1.0f));
    outLo = i == 0 ? p : glm::min(outLo, p);
    outHi = i == 0 ? p : glm::max(outHi, p);
  }
  return FromMinMax(outLo, outHi);
}

}  // namespace bw
