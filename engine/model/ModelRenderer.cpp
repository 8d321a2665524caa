/*
 * Keeps one scene object per model part and answers for their colours and bounds. Entry i of
 * parts_ stands for part i of the model; BuildParts relies on this to find parents, and bounds()
 * to pair shapes with transforms. Assigning model directly builds nothing: the objects follow on
 * Awake, or through SetModel or BuildParts after it.
 */
#include "engine/model/ModelRenderer.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace bw {

BW_REGISTER_COMPONENT(ModelRenderer)

void ModelRenderer::Fields(FieldVisitor& v) {
  v("model", model);
  v("tint", tint);
  v("material", material_.slot());
}

void ModelRenderer::Awake() {
  awake_ = true;
  BuildParts();
}

void ModelRenderer::SetModel(std::shared_ptr<ModelDescription> m) {
  model = std::move(m);
  if (awake_) BuildParts();
}

void ModelRenderer::BuildParts() {
  // Set aside so that the loop at the end can tell objects the new build reused from those to
  // destroy.
  std::vector<Handle<GameObject>> old = std::move(parts_);
  parts_.clear();
  if (model) {
    parts_.reserve(model->parts.size());
    for (std::size_t i = 0; i < model->parts.size(); ++i) {
      const ModelPart& p = model->parts[i];
      const int parentIndex = model->ParentOf(static_cast<int>(i));
      // ParentOf gives only indices below i, so the parent's entry is already in parts_.
      GameObject* parent = parentIndex >= 0 ? parts_[static_cast<std::size_t>(parentIndex)].get() : &gameObject();
      if (!parent) parent = &gameObject();
      GameObject* g = parent->FindChild(p.name);
      // A part a previous build of this model made, or a copy carried over.
      if (g && std::find(parts_.begin(), parts_.end(), Handle<GameObject>(g)) != parts_.end()) g = nullptr;
      // Also reached when sibling parts share a name: the object found was claimed by an earlier
      // part, so this one gets its own.
      if (!g) g = world().CreateObject(p.name, parent);
      g->transform().SetLocalPosition(p.position);
      g->transform().SetLocalEulerAngles(p.rotation);
      g->transform().SetLocalScale(p.scale);
      parts_.emplace_back(g);
    }
  }
  // With no model parts_ is empty here, so every old object still alive is destroyed.
  for (auto& h : old) {
    GameObject* g = h.get();
    if (!g || g->isDestroying()) continue;
    if (std::find(parts_.begin(), parts_.end(), h) == parts_.end()) world().Destroy(g);
  }
}

GameObject* ModelRenderer::GetPart(int index) const {
  if (index < 0 || index >= partCount()) return nullptr;
  return parts_[static_cast<std::size_t>(index)].get();
}

GameObject* ModelRenderer::GetPart(std::string_view name) const {
  if (!model) return nullptr;
  const int i = model->FindPart(name);
  // An unknown name gives -1, which passes this test and becomes null in GetPart(int).
  return i < partCount() ? GetPart(i) : nullptr;
}

Color ModelRenderer::PartColor(int index) const {
  if (!model || index < 0 || index >= static_cast<int>(model->parts.size())) return tint;
  const Color& c = model->parts[static_cast<std::size_t>(index)].color;
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
}

Bounds ModelRenderer::localBounds() const { return model ? model->LocalBounds() : Bounds{}; }

Bounds ModelRenderer::bounds() const {
  if (!model || model->parts.empty()) return {transform().position(), Vec3(0)};
  bool built = partCount() == static_cast<int>(model->parts.size());
  // One missing or dying part object is enough to fall back to the described model, which ignores
  // any pose.
  for (auto& h : parts_) built = built && h && !h->isDestroying();
  if (!built) return model->LocalBounds().Transformed(transform().localToWorldMatrix());
  Bounds out;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const Bounds b = PrimitiveBounds(model->parts[i].shape).Transformed(parts_[i]->transform().localToWorldMatrix());
    if (i == 0)
      out = b;
    else
      out.Encapsulate(b);
  }
  return out;
}

}  // namespace bw
