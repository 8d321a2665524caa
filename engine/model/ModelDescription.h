#pragma once
// A model made of primitive parts, each placed relative to its parent part.
//
// Unit primitives, centred on their origin: Box 1x1x1; Sphere 1 across; Cylinder
// and Capsule 1 across and 2 tall along y; Plane 10x10 flat in x-z; Quad 1x1 flat
// in x-y.
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"
#include "engine/base/Bounds.h"
#include "engine/scene/Fields.h"

namespace bw {

// Content stores the number.
enum class PrimitiveShape { Box = 0, Cylinder = 1, Sphere = 2, Capsule = 3, Plane = 4, Quad = 5 };

// The unit primitive's own box.
Bounds PrimitiveBounds(PrimitiveShape shape);
// Model-space matrix of a part placed at position, rotation (Euler degrees), scale.
glm::mat4 PartLocalMatrix(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale);

struct ModelPart {
  std::string name;
  PrimitiveShape shape = PrimitiveShape::Box;
  Color color;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // Euler degrees
  Vec3 scale{1, 1, 1};
  // The parent part: by name when set, else by index (-1 for none). A parent must
  // come earlier in the list; any other reference reads as none.
  int parent = -1;
  std::string parentName;

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("shape", shape);
    v("color", color);
    v("position", position);
    v("rotation", rotation);
    v("scale", scale);
    v("parent", parent);
    v("parentName", parentName);
  }
};

class ModelDescription : public Asset {
 public:
  static constexpr const char* kAssetKind = "Model";
  const char* AssetKind() const override { return kAssetKind; }

  static std::shared_ptr<ModelDescription> Create(std::string name);

  std::vector<ModelPart> parts;

  // Adds a part; parent is a part index or -1. The reference lasts until the next add.
  ModelPart& AddPart(std::string name, PrimitiveShape shape, Color color = {}, Vec3 position = Vec3(0),
                     Vec3 rotation = Vec3(0), Vec3 scale = Vec3(1), int parent = -1);
  int FindPart(std::string_view name) const;
  // The parent's index after names are resolved, or -1.
  int ParentOf(int index) const;
  // Part space to model space, through the parents.
  glm::mat4 PartMatrix(int index) const;
  // The box around every part, in model space.
  Bounds LocalBounds() const;

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("parts", parts);
  }
};

}  // namespace bw
