/*
 * Builds the mesh of each primitive shape and checks it as a renderer would use it: whole
 * triangles, wound to agree with their normals, normals of unit length, and an extent equal to the
 * bounds stated for the shape.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/PrimitiveMesh.h"

namespace {

using bw::PrimitiveShape;

// The renderer culls back faces, so a triangle wound the wrong way is a hole.
TEST(PrimitiveMeshTest, TrianglesFaceOutwardsAndFillTheUnitBounds) {
  const struct {
    PrimitiveShape shape;
    const char* name;
  } shapes[] = {{PrimitiveShape::Box, "box"},         {PrimitiveShape::Cylinder, "cylinder"},
                {PrimitiveShape::Sphere, "sphere"},   {PrimitiveShape::Capsule, "capsule"},
                {PrimitiveShape::Plane, "plane"},     {PrimitiveShape::Quad, "quad"}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    const bw::MeshData m = bw::BuildPrimitiveMesh(s.shape);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    int wrong = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& c = m.vertices[m.indices[i + 2]];
      // The cross product follows the winding: swapping b and c would flip its sign. Its dot
      // product with the summed vertex normals is therefore positive only when the triangle faces
      // the way its normals do.
      const bw::Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
      // A triangle with two corners on one point has no area, so it has no direction to compare.
      if (glm::length(face) < 1e-9f) continue;  // the pole's slivers
      if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Starts inside out, so the first vertex replaces both corners.
    bw::Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    const bw::Bounds want = bw::PrimitiveBounds(s.shape);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lo[k], want.min()[k], 1e-4f);
      EXPECT_NEAR(hi[k], want.max()[k], 1e-4f);
    }
  }
  // The one-sided shapes face where their description says.
  EXPECT_EQ(bw::BuildPrimitiveMesh(PrimitiveShape::Plane).vertices[0].normal, bw::Vec3(0, 1, 0));
  EXPECT_EQ(bw::BuildPrimitiveMesh(PrimitiveShape::Quad).vertices[0].normal, bw::Vec3(0, 0, -1));
}

}  // namespace
