/*
 * Turns a flat list of primitive parts into matrices and a bounding box. ParentOf resolves a
 * part's parent, PartMatrix climbs that chain multiplying in each ancestor, and LocalBounds sends
 * each part's primitive box through its matrix and merges the results. Nothing is cached, so a
 * change to the parts shows in the next call.
 */
#include "engine/model/ModelDescription.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Transform.h"

namespace bw {

Bounds PrimitiveBounds(PrimitiveShape shape) {
  switch (shape) {
    case PrimitiveShape::Box:
    case PrimitiveShape::Sphere:
      return {Vec3(0), Vec3(0.5f)};
    case PrimitiveShape::Cylinder:
    case PrimitiveShape::Capsule:
      return {Vec3(0), Vec3(0.5f, 1.0f, 0.5f)};
    case PrimitiveShape::Plane:
      return {Vec3(0), Vec3(5.0f, 0.0f, 5.0f)};
    case PrimitiveShape::Quad:
      return {Vec3(0), Vec3(0.5f, 0.5f, 0.0f)};
  }
  return {Vec3(0), Vec3(0.5f)};
}

glm::mat4 PartLocalMatrix(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
  // A point is scaled first, then rotated, then moved: with scale 2, no rotation and position (5,
  // 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  m *= glm::mat4_cast(EulerToQuat(eulerDegrees));
  return glm::scale(m, scale);
}

std::shared_ptr<ModelDescription> ModelDescription::Create(std::string name) {
  auto m = std::make_shared<ModelDescription>();
  m->name = std::move(name);
  return m;
}

ModelPart& ModelDescription::AddPart(std::string name, PrimitiveShape shape, Color color, Vec3 position, Vec3 rotation,
                                     Vec3 scale, int parent) {
  ModelPart p;
  p.name = std::move(name);
  p.shape = shape;
  p.color = color;
  p.position = position;
  p.rotation = rotation;
  p.scale = scale;
  p.parent = parent;
  parts.push_back(std::move(p));
  return parts.back();
}

int ModelDescription::FindPart(std::string_view name) const {
  // With duplicate names the lowest index wins.
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i].name == name) return static_cast<int>(i);
  return -1;
}

int ModelDescription::ParentOf(int index) const {
  if (index < 0 || index >= static_cast<int>(parts.size())) return -1;
  const ModelPart& p = parts[static_cast<std::size_t>(index)];
  // A parentName that matches no part gives -1; it does not fall back to the index.
  const int parent = p.parentName.empty() ? p.parent : FindPart(p.parentName);
  // Only earlier parts can be parents, so there are no cycles.
  return parent >= 0 && parent < index ? parent : -1;
}

glm::mat4 ModelDescription::PartMatrix(int index) const {
  glm::mat4 m(1.0f);
  if (index < 0 || index >= static_cast<int>(parts.size())) return m;
  for (int i = index; i >= 0; i = ParentOf(i)) {
    const ModelPart& p = parts[static_cast<std::size_t>(i)];
    // Each ancestor multiplies from the left, so the part's own placement acts first and the
    // root's last.
    m = PartLocalMatrix(p.position, p.rotation, p.scale) * m;
  }
  return m;
}

Bounds ModelDescription::LocalBounds() const {
  Bounds out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Bounds b = PrimitiveBounds(parts[i].shape).Transformed(PartMatrix(static_cast<int>(i)));
    // The first box replaces the default one, which would otherwise be merged into the result.
    if (i == 0)
      out = b;
    else
      out.Encapsulate(b);
  }
  return out;
}

}  // namespace bw
