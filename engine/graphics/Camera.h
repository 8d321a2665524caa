#pragma once
// A view of the world. Cameras draw in order of depth (lowest first) into the screen
// or into their target texture, inside their viewport (a rectangle in 0..1 of the
// target). The camera looks along its object's forward (+z) with +y up; the matrices
// map to a right-handed clip space with depth -1..1, as OpenGL wants.
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/base/Math.h"
#include "engine/image/RenderTexture.h"
#include "engine/image/Texture.h"
#include "engine/scene/Component.h"

namespace bw {

// Content writes the names or the numbers.
enum class CameraClear { SolidColor = 0, DepthOnly = 1, Nothing = 2 };

class Camera : public Component {
  BW_COMPONENT(Camera, Component)

 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height, in world units
  float depth = 0;
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  int cullingMask = -1;  // bit i: draws objects on layer i
  Vec4 rect{0, 0, 1, 1};  // x, y, width, height in 0..1 of the target, from the lower left
  std::shared_ptr<RenderTexture> targetTexture;

  // The viewport in pixels of a target of that size, clamped to it.
  PixelRect PixelViewport(int targetWidth, int targetHeight) const;
  // Width over height of the viewport on a target of that size (1 when it is empty).
  float Aspect(int targetWidth, int targetHeight) const;

  glm::mat4 ProjectionMatrix(float aspect) const;
  // World to eye space (looking down -z).
  glm::mat4 ViewMatrix() const;
  // World point to viewport coordinates: x, y in 0..1 from the lower left, z the
  // distance along the view direction (negative behind the camera).
  Vec3 WorldToViewportPoint(const Vec3& world, float aspect) const;
  // Whether the camera draws objects on that layer.
  bool DrawsLayer(int layer) const;

  // The enabled cameras of the world on active objects, by depth (ties keep creation order).
  static std::vector<Camera*> AllByDepth(World& world);
  // The same into `out` (cleared first), for a caller that keeps the list between frames.
  static void AllByDepth(World& world, std::vector<Camera*>& out);
  // The first of those tagged "MainCamera", or null.
  static Camera* Main(World& world);

  void Fields(FieldVisitor& v) override;
};

}  // namespace bw
