#include "engine/render/PrimitiveMesh.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace bw {
namespace {

constexpr int kSegments = 24;  // around
constexpr int kRings = 12;     // pole to pole

std::uint16_t Index(const MeshData& m) { return static_cast<std::uint16_t>(m.vertices.size()); }

// A rectangle: corner + u * s + v * t, facing u x v.
void AddFace(MeshData& m, Vec3 corner, Vec3 u, Vec3 v) {
  const Vec3 n = glm::normalize(glm::cross(u, v));
  const std::uint16_t b = Index(m);
  m.vertices.push_back({corner, n, {0, 0}});
  m.vertices.push_back({corner + u, n, {1, 0}});
  m.vertices.push_back({corner + u + v, n, {1, 1}});
  m.vertices.push_back({corner + v, n, {0, 1}});
  for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(b + i));
}

void Box(MeshData& m) {
  const float h = 0.5f;
  AddFace(m, {h, -h, -h}, {0, 1, 0}, {0, 0, 1});   // +x
  AddFace(m, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0});  // -x
  AddFace(m, {-h, h, -h}, {0, 0, 1}, {1, 0, 0});   // +y
  AddFace(m, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1});  // -y
  AddFace(m, {-h, -h, h}, {1, 0, 0}, {0, 1, 0});   // +z
  AddFace(m, {-h, -h, -h}, {0, 1, 0}, {1, 0, 0});  // -z
}

// A surface of revolution about y: profile points (radius, y) from bottom to top,
// with the normal of each profile point.
void Revolve(MeshData& m, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals) {
  const std::uint16_t b = Index(m);
  const int rows = static_cast<int>(profile.size());
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s <= kSegments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
      const float c = std::cos(a), sn = std::sin(a);
      m.vertices.push_back({{profile[r].x * c, profile[r].y, profile[r].x * sn},
                            glm::normalize(Vec3(normals[r].x * c, normals[r].y, normals[r].x * sn)),
                            {static_cast<float>(s) / kSegments, static_cast<float>(r) / (rows - 1)}});
    }
  const int w = kSegments + 1;
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const auto i0 = static_cast<std::uint16_t>(b + r * w + s), i1 = static_cast<std::uint16_t>(i0 + 1);
      const auto j0 = static_cast<std::uint16_t>(i0 + w), j1 = static_cast<std::uint16_t>(j0 + 1);
      // Angle grows from +x towards +z, so (i0, j0, i1) faces outwards.
      for (std::uint16_t i : {i0, j0, i1, i1, j0, j1}) m.indices.push_back(i);
    }
}

// A flat disc at height y facing up or down.
void Disc(MeshData& m, float y, float radius, bool up) {
  const std::uint16_t centre = Index(m);
  const Vec3 n(0, up ? 1.0f : -1.0f, 0);
  m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int s = 0; s <= kSegments; ++s) {
    const float a = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
    m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n,
                          {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
  }
  for (int s = 0; s < kSegments; ++s) {
    const auto a = static_cast<std::uint16_t>(centre + 1 + s), b = static_cast<std::uint16_t>(a + 1);
    if (up)
      for (std::uint16_t i : {centre, b, a}) m.indices.push_back(i);
    else
      for (std::uint16_t i : {centre, a, b}) m.indices.push_back(i);
  }
}

void Sphere(MeshData& m, float radius, float lowerCentre, float upperCentre) {
  // Lower half-sphere, then the upper; a capsule's centres sit apart.
  std::vector<Vec2> profile, normals;
  for (int r = 0; r <= kRings; ++r) {
    const float t = -glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(r) / kRings;
    // The poles sit exactly on the axis: a radius a hair below zero would turn
    // their triangles inside out.
    const bool pole = r == 0 || r == kRings;
    const float y = pole ? (r == 0 ? -1.0f : 1.0f) : std::sin(t), x = pole ? 0.0f : std::cos(t);
    if (r * 2 == kRings && upperCentre != lowerCentre) {
      profile.push_back({radius, lowerCentre});
      normals.push_back({1, 0});
      profile.push_back({radius, upperCentre});
      normals.push_back({1, 0});
      continue;
    }
    const float centre = r * 2 < kRings ? lowerCentre : upperCentre;
    profile.push_back({radius * x, centre + radius * y});
    normals.push_back({x, y});
  }
  Revolve(m, profile, normals);
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveShape shape) {
  MeshData m;
  switch (shape) {
    case PrimitiveShape::Box:
      Box(m);
      break;
    case PrimitiveShape::Sphere:
      Sphere(m, 0.5f, 0, 0);
      break;
    case PrimitiveShape::Capsule:
      Sphere(m, 0.5f, -0.5f, 0.5f);
      break;
    case PrimitiveShape::Cylinder:
      Revolve(m, {{0.5f, -1}, {0.5f, 1}}, {{1, 0}, {1, 0}});
      Disc(m, 1, 0.5f, true);
      Disc(m, -1, 0.5f, false);
      break;
    case PrimitiveShape::Plane:
      AddFace(m, {-5, 0, -5}, {0, 0, 10}, {10, 0, 0});
      break;
    case PrimitiveShape::Quad:
      // Facing -z, towards a camera that looks along +z; the picture reads left to right.
      AddFace(m, {0.5f, -0.5f, 0}, {-1, 0, 0}, {0, 1, 0});
      for (MeshVertex& v : m.vertices) v.uv.x = 1 - v.uv.x;
      break;
  }
  return m;
}

}  // namespace bw
