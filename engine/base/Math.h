/*
 * Short names for glm's vectors, a colour that starts as opaque white, and rounding to whole
 * numbers.
 */
#pragma once
#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace bw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// Nearest integer, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// Takes a double because a float holds whole numbers exactly only up to 2^24.
inline long long RoundToInt64(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace bw
