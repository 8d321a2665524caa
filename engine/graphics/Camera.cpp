/*
 * Works out where a camera draws, how it projects the world, and in which order cameras take their
 * turn. PixelViewport feeds Aspect, whose result suits ProjectionMatrix; WorldToViewportPoint
 * chains ViewMatrix and ProjectionMatrix. Results are computed from the current fields and
 * transform at each call, so nothing needs refreshing after a change.
 */
#include "engine/graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/EnumNames.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace bw {

BW_REGISTER_COMPONENT(Camera)

namespace {
const bool kEnumNames = [] {
  // These numbers must stay equal to the CameraClear values.
  RegisterEnumNames("Camera", "clearFlags", {{"SolidColor", 0}, {"DepthOnly", 1}, {"Nothing", 2}});
  return true;
}();
}  // namespace

void Camera::Fields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView);
  v("nearClipPlane", nearClipPlane);
  v("farClipPlane", farClipPlane);
  v("orthographic", orthographic);
  v("orthographicSize", orthographicSize);
  v("depth", depth);
  v("clearFlags", clearFlags);
  v("backgroundColor", backgroundColor);
  v("cullingMask", cullingMask);
  v("rect", rect);
  v("targetTexture", targetTexture);
}

PixelRect Camera::PixelViewport(int targetWidth, int targetHeight) const {
  const float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f);
  PixelRect r;
  r.x = static_cast<int>(std::lround(x0 * w));
  r.y = static_cast<int>(std::lround(y0 * h));
  // Both edges are rounded and then subtracted, so neighbouring viewports meet: on 101 pixels, two
  // halves get 51 and 50, where rounding each width by itself would give 51 twice. The max turns a
  // negative width into an empty viewport.
  r.w = std::max(0, static_cast<int>(std::lround(x1 * w)) - r.x);
  r.h = std::max(0, static_cast<int>(std::lround(y1 * h)) - r.y);
  return r;
}

float Camera::Aspect(int targetWidth, int targetHeight) const {
  const PixelRect r = PixelViewport(targetWidth, targetHeight);
  return r.w > 0 && r.h > 0 ? static_cast<float>(r.w) / static_cast<float>(r.h) : 1.0f;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  // Planes too close together or reversed would make a matrix of infinities.
  const float n = std::max(nearClipPlane, 1e-4f);
  // A near plane of 0.3 with a far plane of 0.1 gives 0.301 here.
  const float f = std::max(farClipPlane, n + 1e-3f);
  const float a = aspect > 0 ? aspect : 1.0f;
  if (orthographic) {
    const float h = orthographicSize, w = h * a;
    return glm::ortho(-w, w, -h, h, n, f);
  }
  const float fov = std::clamp(fieldOfView, 1e-2f, 179.0f);
  return glm::perspective(glm::radians(fov), a, n, f);
}

glm::mat4 Camera::ViewMatrix() const {
  // The placement without scale, then +z forward turned into -z forward.
  const Transform& t = transform();
  glm::mat4 placed = glm::mat4_cast(t.rotation());
  placed[3] = glm::vec4(t.position(), 1);
  // The flip is applied after the inverse, so it changes eye space only: a point 10 units ahead
  // goes from z = 10 to z = -10.
  return glm::scale(glm::mat4(1), Vec3(1, 1, -1)) * glm::inverse(placed);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world, float aspect) const {
  const glm::vec4 eye = ViewMatrix() * glm::vec4(world, 1);
  const glm::vec4 clip = ProjectionMatrix(aspect) * eye;
  // In perspective, w is 0 for a point in the camera's own plane; the small substitute avoids a
  // division by zero. Behind the camera w is negative and x and y come out mirrored, so callers
  // need the sign of z.
  const float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
  return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, -eye.z};
}

bool Camera::DrawsLayer(int layer) const {
  // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such layers
  // are refused first.
  if (layer < 0 || layer > 31) return false;
  return (static_cast<unsigned>(cullingMask) >> static_cast<unsigned>(layer)) & 1u;
}

std::vector<Camera*> Camera::AllByDepth(World& world) {
  std::vector<Camera*> out;
  AllByDepth(world, out);
  return out;
}

void Camera::AllByDepth(World& world, std::vector<Camera*>& out) {
  out.clear();
  const ComponentType& type = StaticType();
  for (Component* c : world.components())
    if (c && c->isActiveAndEnabled() && !c->isDestroying() && c->type().IsA(type)) out.push_back(static_cast<Camera*>(c));
  // Insertion keeps equal depths in creation order and, unlike a stable sort, needs
  // no buffer (this runs every frame, over a handful of cameras).
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

Camera* Camera::Main(World& world) {
  // The list is already sorted, so among several tagged cameras the lowest depth wins.
  for (Camera* c : AllByDepth(world))
    if (c->gameObject().tag() == "MainCamera") return c;
  return nullptr;
}

}  // namespace bw
