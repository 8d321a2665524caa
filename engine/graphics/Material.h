#pragma once
// How a surface looks: a colour with alpha, an optional texture, a shading and blend
// mode, and named float and colour properties ("_Rotation", "_Glow"...) that game code
// drives. Materials are shared assets: every renderer showing "Material:road" holds the
// same one, so changing it changes them all. A renderer that wants its own look asks
// its MaterialBinding for Own(), which copies the shared material the first time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"
#include "engine/image/Texture.h"

namespace bw {

// Content writes the names or the numbers.
enum class MaterialShading { Lit = 0, Unlit = 1, BlobShadow = 2 };
enum class MaterialBlend { Opaque = 0, Transparent = 1, Additive = 2 };

struct MaterialFloat {
  std::string name;
  float value = 0;
};
struct MaterialColor {
  std::string name;
  Color value;
};

class Material : public Asset {
 public:
  static constexpr const char* kAssetKind = "Material";
  const char* AssetKind() const override { return kAssetKind; }

  static std::shared_ptr<Material> Create(std::string name, Color color = {});
  // A copy named "<name> (Instance)" that no one else holds.
  std::shared_ptr<Material> Clone() const;

  Color color;
  std::shared_ptr<Texture> mainTexture;
  MaterialShading shading = MaterialShading::Lit;
  MaterialBlend blend = MaterialBlend::Opaque;
  // Drawing order among materials; transparent ones draw after opaque ones whatever
  // this says, then by this, then back to front.
  int renderQueue = 0;

  bool HasFloat(std::string_view property) const;
  // 0 when the material has no such property.
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  bool HasColor(std::string_view property) const;
  // White when the material has no such property.
  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, Color value);

  const std::vector<MaterialFloat>& floats() const { return floats_; }
  const std::vector<MaterialColor>& colors() const { return colors_; }

  bool isTransparent() const { return blend != MaterialBlend::Opaque; }

 private:
  std::vector<MaterialFloat> floats_;
  std::vector<MaterialColor> colors_;
};

// A renderer's material: the shared one until the renderer asks for its own copy.
class MaterialBinding {
 public:
  // What is drawn (null: the renderer's default look).
  const std::shared_ptr<Material>& shared() const { return material_; }
  Material* get() const { return material_.get(); }
  // Swaps the material; a copy this renderer owned is dropped.
  void SetShared(std::shared_ptr<Material> m);
  // This renderer's own material: on first use a copy of the shared one (or of a
  // plain white material when there is none), which later calls return again.
  Material& Own();
  // The renderer draws a copy of its own.
  bool owns() const;
  // For the Fields visit: content and copies set the shared material here.
  std::shared_ptr<Material>& slot() { return material_; }

 private:
  std::shared_ptr<Material> material_;
  // The copy Own() made (not holding it). A copied renderer starts out holding the
  // same copy; while two hold it, each copies again before its next change.
  std::weak_ptr<Material> own_;
};

}  // namespace bw
