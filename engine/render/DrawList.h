#pragma once
// What the cameras can see this frame, gathered once from the world and then sorted
// for each camera: opaque parts grouped by material and shape (so each group is one
// draw call), then transparent parts from back to front, then particle systems from
// back to front. The storage is kept between frames.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/graphics/Material.h"
#include "engine/model/ModelDescription.h"

namespace bw {

class Camera;
class GameObject;
class ParticleSystem;
class World;

struct ModelDraw {
  const Material* material = nullptr;  // never null: renderers without one get the default
  PrimitiveShape shape = PrimitiveShape::Box;
  glm::mat4 model{1};
  Color color;  // the part's colour times the tint (the material's colour is a uniform)
  int layer = 0;
  // The drawn interface element (the nearest above it with a graphic) the model stands in,
  // a hero on his card, or null: such models are drawn over the interface, in that
  // element's rectangle, not by the cameras.
  const GameObject* uiAnchor = nullptr;
};

struct ParticleDraw {
  const ParticleSystem* system = nullptr;
  const Material* material = nullptr;
  int layer = 0;
};

// A run of draws with one material and shape, [first, first + count) of the order.
struct DrawBatch {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  float nearest = 0;  // distance of its nearest part from the camera
};

// White, lit and opaque: what a renderer without a material shows.
const Material& DefaultMaterial();
// Soft round sprites blended over the scene: particles without a material.
const Material& DefaultParticleMaterial();

class DrawList {
 public:
  void Gather(World& world);

  // Indices into models() the camera sees, in drawing order, and the batches over
  // them; then the particle systems it sees, back to front.
  struct CameraOrder {
    std::vector<std::uint32_t> models;
    std::vector<DrawBatch> opaque;       // batches over models[0, opaqueCount), nearest first
    std::vector<DrawBatch> transparent;  // batches over the rest
    std::uint32_t opaqueCount = 0;
    std::vector<std::uint32_t> particles;
  };
  void OrderFor(const Camera& camera, CameraOrder& out) const;
  // The models that stand in interface elements, grouped by material and shape (no particles).
  void OrderInterface(CameraOrder& out) const;

  const std::vector<ModelDraw>& models() const { return models_; }
  const std::vector<ParticleDraw>& particles() const { return particles_; }

 private:
  std::vector<ModelDraw> models_;
  std::vector<ParticleDraw> particles_;
  mutable std::vector<float> depth_;  // per model, scratch for sorting
};

}  // namespace bw
