#pragma once
// Shows a primitive model. On waking it gives each part a child object named as the
// part (found if it is there already, as in a copy), so clips can pose the parts by
// name. Headless it only knows where the model is.
//
// Its material is shared with every renderer that names the same one; swapping it
// (SetSharedMaterial) changes this renderer only, and material() gives this renderer
// a copy of its own to change. A part is drawn in its colour times the tint times the
// material's colour.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/Bounds.h"
#include "engine/graphics/Material.h"
#include "engine/model/ModelDescription.h"
#include "engine/scene/Renderer.h"

namespace bw {

class GameObject;

class ModelRenderer : public Renderer {
  BW_COMPONENT(ModelRenderer, Renderer)

 public:
  std::shared_ptr<ModelDescription> model;
  Color tint;  // multiplies every part's colour

  const std::shared_ptr<Material>& sharedMaterial() const { return material_.shared(); }
  void SetSharedMaterial(std::shared_ptr<Material> m) { material_.SetShared(std::move(m)); }
  // This renderer's own copy, made on first use; changing it leaves the others alone.
  Material& material() { return material_.Own(); }
  bool hasOwnMaterial() const { return material_.owns(); }

  // Takes another model and, once awake, builds its parts.
  void SetModel(std::shared_ptr<ModelDescription> m);
  // Places the part objects as the model describes them (undoing any pose). Part
  // objects of a previous model that the new one lacks are destroyed.
  void BuildParts();

  int partCount() const { return static_cast<int>(parts_.size()); }
  GameObject* GetPart(int index) const;
  GameObject* GetPart(std::string_view name) const;
  // The part's colour times the tint (the material's colour is applied when drawing).
  Color PartColor(int index) const;

  // The model's box in its own space.
  Bounds localBounds() const;
  // The box in world space around the parts as they stand now (posed), or around
  // the described model before the parts exist.
  Bounds bounds() const;

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  MaterialBinding material_;
  std::vector<Handle<GameObject>> parts_;
  bool awake_ = false;
};

}  // namespace bw
