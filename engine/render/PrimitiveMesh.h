#pragma once
// Triangles of the unit primitives (see ModelDescription.h for their sizes), with
// normals and texture coordinates. Triangles wind counter-clockwise seen from
// outside (right-hand rule on world axes); Plane and Quad are one-sided, facing +y
// and -z.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/model/ModelDescription.h"

namespace bw {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

MeshData BuildPrimitiveMesh(PrimitiveShape shape);

}  // namespace bw
