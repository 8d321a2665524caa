/*
 * Flattens the world's active model renderers and particle systems into draw records, then builds
 * sorted index lists and batches over them. Gather must run first, since both ordering methods
 * only read its records and can run repeatedly on one gather. Models standing under a Graphic go
 * to OrderInterface and the others to OrderFor, so no model lands in both. Records keep plain
 * pointers to materials, systems and objects, and orders keep indices, so neither may be used once
 * those objects die or Gather runs again.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/graphics/Camera.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"

namespace bw {

// One shared instance gives all parts without a material the same address, so they sort and batch
// together.
const Material& DefaultMaterial() {
  static const std::shared_ptr<Material> m = Material::Create("Default");
  return *m;
}

const Material& DefaultParticleMaterial() {
  static const std::shared_ptr<Material> m = [] {
    auto p = Material::Create("Default Particle");
    p->shading = MaterialShading::Unlit;
    p->blend = MaterialBlend::Transparent;
    return p;
  }();
  return *m;
}

void DrawList::Gather(World& world) {
  models_.clear();
  particles_.clear();
  const ComponentType& modelType = ModelRenderer::StaticType();
  const ComponentType& particleType = ParticleSystem::StaticType();
  for (Component* c : world.components()) {
    // The list of components can hold null entries, and one marked for destruction is skipped even
    // while still active.
    if (!c || !c->isActiveAndEnabled() || c->isDestroying()) continue;
    const ComponentType& type = c->type();
    // The type check comes before the static_cast, which verifies nothing itself.
    if (type.IsA(modelType)) {
      auto* r = static_cast<ModelRenderer*>(c);
      if (!r->model) continue;
      const Material* material = r->sharedMaterial() ? r->sharedMaterial().get() : &DefaultMaterial();
      const int layer = r->gameObject().layer();
      // The walk starts at the renderer's own object and stops at the first Graphic: with one on
      // the parent and one on the grandparent, the parent is the anchor.
      const GameObject* anchor = nullptr;
      for (const GameObject* o = &r->gameObject(); o && !anchor; o = o->parent())
        if (o->GetComponent<Graphic>()) anchor = o;
      // The smaller count keeps both lookups in range: 5 built parts against 3 described ones
      // draws 3.
      const int n = std::min(r->partCount(), static_cast<int>(r->model->parts.size()));
      for (int i = 0; i < n; ++i) {
        GameObject* part = r->GetPart(i);
        if (!part || !part->activeInHierarchy()) continue;
        // The matrix and colour are copied here, so a part moved after Gather is drawn where it
        // stood.
        models_.push_back({material, r->model->parts[static_cast<std::size_t>(i)].shape,
                           part->transform().localToWorldMatrix(), r->PartColor(i), layer, anchor});
      }
    } else if (type.IsA(particleType)) {
      auto* p = static_cast<ParticleSystem*>(c);
      if (p->particleCount() == 0) continue;
      const Material* material = p->sharedMaterial() ? p->sharedMaterial().get() : &DefaultParticleMaterial();
      particles_.push_back({p, material, p->gameObject().layer()});
    }
  }
}

// The depth scratch is shared by all calls on this list, so two cameras must not be ordered at the
// same time.
void DrawList::OrderFor(const Camera& camera, CameraOrder& out) const {
  out.models.clear();
  out.opaque.clear();
  out.transparent.clear();
  out.particles.clear();
  const glm::mat4 view = camera.ViewMatrix();
  // Resizing does not clear old values. Skipped models may keep stale depths, which is harmless
  // because only indices put into out.models are looked up.
  depth_.resize(models_.size());
  for (std::uint32_t i = 0; i < models_.size(); ++i) {
    const ModelDraw& d = models_[i];
    if (d.uiAnchor || !camera.DrawsLayer(d.layer)) continue;
    // Column 3 is the part's position. The camera looks along negative z, so a part at view z -5
    // gets depth 5.
    depth_[i] = -(view * d.model[3]).z;
    out.models.push_back(i);
  }
  auto transparent = [&](std::uint32_t i) { return models_[i].material->isTransparent(); };
  // Both halves are sorted fully below, so a partition that needs no buffer will do.
  const auto split = std::partition(out.models.begin(), out.models.end(), [&](auto i) { return !transparent(i); });
  out.opaqueCount = static_cast<std::uint32_t>(split - out.models.begin());
  std::sort(out.models.begin(), split, [&](std::uint32_t a, std::uint32_t b) {
    const ModelDraw &x = models_[a], &y = models_[b];
    if (x.material->renderQueue != y.material->renderQueue) return x.material->renderQueue < y.material->renderQueue;
    // Addresses carry no meaning here; comparing them merely brings equal materials side by side.
    if (x.material != y.material) return x.material < y.material;
    if (x.shape != y.shape) return x.shape < y.shape;
    // Nearer first inside a group too: what they hide fails the depth test unshaded.
    if (depth_[a] != depth_[b]) return depth_[a] < depth_[b];
    // The index settles ties, because std::sort may otherwise swap equal entries from one frame to
    // the next.
    return a < b;
  });
  // Blending needs the farther part drawn first, so depth outranks material here.
  std::sort(split, out.models.end(), [&](std::uint32_t a, std::uint32_t b) {
    const ModelDraw &x = models_[a], &y = models_[b];
    if (x.material->renderQueue != y.material->renderQueue) return x.material->renderQueue < y.material->renderQueue;
    if (depth_[a] != depth_[b]) return depth_[a] > depth_[b];
    return a < b;
  });
  // Merges neighbours only: A, A, B gives {0, 2} and {2, 1}, while A, B, A stays three batches.
  auto batch = [&](std::uint32_t from, std::uint32_t to, std::vector<DrawBatch>& into) {
    for (std::uint32_t i = from; i < to;) {
      std::uint32_t j = i + 1;
      const ModelDraw& first = models_[out.models[i]];
      float nearest = depth_[out.models[i]];
      while (j < to && models_[out.models[j]].material == first.material && models_[out.models[j]].shape == first.shape) {
        nearest = std::min(nearest, depth_[out.models[j]]);
        ++j;
      }
      into.push_back({i, j - i, nearest});
      i = j;
    }
  };
  // Batches refer to positions in out.models, so sorting the batches below leaves that list
  // untouched.
  batch(0, out.opaqueCount, out.opaque);
  // Nearer groups first, so the depth test turns away what they hide before it is shaded.
  std::sort(out.opaque.begin(), out.opaque.end(), [&](const DrawBatch& a, const DrawBatch& b) {
    const int qa = models_[out.models[a.first]].material->renderQueue, qb = models_[out.models[b.first]].material->renderQueue;
    if (qa != qb) return qa < qb;
    return a.nearest != b.nearest ? a.nearest < b.nearest : a.first < b.first;
  });
  // These batches stay unsorted, since moving one would break the back-to-front order.
  batch(out.opaqueCount, static_cast<std::uint32_t>(out.models.size()), out.transparent);

  for (std::uint32_t i = 0; i < particles_.size(); ++i)
    if (camera.DrawsLayer(particles_[i].layer)) out.particles.push_back(i);
  // A whole system is placed by its own position, not by its single particles.
  std::sort(out.particles.begin(), out.particles.end(), [&](std::uint32_t a, std::uint32_t b) {
    const float da = -(view * glm::vec4(particles_[a].system->transform().position(), 1)).z;
    const float db = -(view * glm::vec4(particles_[b].system->transform().position(), 1)).z;
    return da != db ? da > db : a < b;
  });
}

}  // namespace bw

namespace bw {

// No camera takes part, so layers and depth are ignored and each batch has nearest 0. All anchored
// models count as opaque here, whatever their material.
void DrawList::OrderInterface(CameraOrder& out) const {
  out.models.clear();
  out.opaque.clear();
  out.transparent.clear();
  out.particles.clear();
  for (std::uint32_t i = 0; i < models_.size(); ++i)
    if (models_[i].uiAnchor) out.models.push_back(i);
  std::sort(out.models.begin(), out.models.end(), [&](std::uint32_t a, std::uint32_t b) {
    const ModelDraw &x = models_[a], &y = models_[b];
    if (x.material != y.material) return x.material < y.material;
    if (x.shape != y.shape) return x.shape < y.shape;
    return a < b;
  });
  out.opaqueCount = static_cast<std::uint32_t>(out.models.size());
  for (std::uint32_t i = 0; i < out.opaqueCount;) {
    std::uint32_t j = i + 1;
    const ModelDraw& first = models_[out.models[i]];
    while (j < out.opaqueCount && models_[out.models[j]].material == first.material &&
           models_[out.models[j]].shape == first.shape)
      ++j;
    out.opaque.push_back({i, j - i, 0});
    i = j;
  }
}

}  // namespace bw
