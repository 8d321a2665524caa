/*
 * Named property storage for materials, and the copy-on-write step that gives a renderer a look of
 * its own. Setters change the first entry of that name or append one, so names stay unique.
 * MaterialBinding pairs a strong pointer to the drawn material with a weak one marking the copy it
 * made, and compares the two to decide whether a change can go in place.
 */
#include "engine/graphics/Material.h"

#include <algorithm>

namespace bw {

std::shared_ptr<Material> Material::Create(std::string name, Color color) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  return m;
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  m->name = name + " (Instance)";
  return m;
}

namespace {
template <class List>
auto FindNamed(List& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.name == name; });
}
}  // namespace

bool Material::HasFloat(std::string_view property) const { return FindNamed(floats_, property) != floats_.end(); }

float Material::GetFloat(std::string_view property) const {
  auto it = FindNamed(floats_, property);
  return it == floats_.end() ? 0.0f : it->value;
}

void Material::SetFloat(std::string_view property, float value) {
  auto it = FindNamed(floats_, property);
  if (it == floats_.end())
    floats_.push_back({std::string(property), value});
  else
    it->value = value;
}

bool Material::HasColor(std::string_view property) const { return FindNamed(colors_, property) != colors_.end(); }

Color Material::GetColor(std::string_view property) const {
  auto it = FindNamed(colors_, property);
  return it == colors_.end() ? Color{} : it->value;
}

void Material::SetColor(std::string_view property, Color value) {
  auto it = FindNamed(colors_, property);
  if (it == colors_.end())
    colors_.push_back({std::string(property), value});
  else
    it->value = value;
}

void MaterialBinding::SetShared(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  own_.reset();
}

// Comparing owners both ways shows that both pointers share one control block. An outside holder
// of the copy also raises the count above 1, so the next Own() clones again.
bool MaterialBinding::owns() const {
  // A copied renderer holds the same pointer; then neither may change it in place.
  return material_ && !own_.owner_before(material_) && !material_.owner_before(own_) && material_.use_count() == 1;
}

// A later call may replace the material, so fetch the reference anew for each change.
Material& MaterialBinding::Own() {
  if (!owns()) {
    material_ = material_ ? material_->Clone() : Material::Create("Default (Instance)");
    own_ = material_;
  }
  return *material_;
}

}  // namespace bw
