#pragma once
// Draws what the world's cameras see with OpenGL: primitive models (uploaded once)
// with their materials and one directional light, transparency, linear fog and the
// curved-world bend, blob shadows and particle systems; cameras with a target
// texture draw into it and their picture is read back into the RenderTexture.
// Buffers grow to the largest frame seen and are then reused.
#include <memory>

#include "engine/image/Texture.h"

namespace bw {

class World;
class GlTextureCache;
class UiSystem;

struct SceneStats {
  int drawCalls = 0;
  int instances = 0;
  int particles = 0;
};

class SceneRenderer {
 public:
  // Needs a current GL context; throws std::runtime_error when the shaders fail.
  SceneRenderer(bool es, GlTextureCache& textures);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws every enabled camera by depth. Cameras without a target draw into `screen`
  // (pixels of the default framebuffer, the letterboxed game area).
  void Draw(World& world, PixelRect screen);
  // After Draw and the interface: the models that stand in interface elements (a hero on
  // his page's card), over the interface in their element's rectangle, lit but without
  // fog or bend; hidden with their element, and when a scroll view has moved it out.
  void DrawInterfaceModels(World& world, const UiSystem& ui, PixelRect screen);
  const SceneStats& stats() const { return stats_; }
  // Where cameras without a target draw (0: the window's own framebuffer).
  void SetScreenFramebuffer(unsigned fbo) { screenFbo_ = fbo; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SceneStats stats_;
  unsigned screenFbo_ = 0;
};

}  // namespace bw
