#pragma once
// A rectangle of a texture drawn as a picture in the world.
#include <memory>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"
#include "engine/image/Texture.h"

namespace bw {

class Sprite : public Asset {
 public:
  static constexpr const char* kAssetKind = "Sprite";
  const char* AssetKind() const override { return kAssetKind; }

  // rect is clamped to the texture (the whole texture if it ends up empty);
  // pivot is clamped to 0..1; a non-positive pixelsPerUnit becomes 100.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, PixelRect rect,
                                        Vec2 pivot = Vec2(0.5f, 0.5f), float pixelsPerUnit = 100.0f);

  // Size in world units: rect / pixelsPerUnit.
  Vec2 Size() const;

  std::shared_ptr<Texture> texture;
  PixelRect rect;          // in texture pixels, lower-left origin
  Vec2 pivot{0.5f, 0.5f};  // 0..1 within rect, (0,0) the lower-left corner
  float pixelsPerUnit = 100.0f;
  // Sliced and tiled images keep these edges (pixels: left, bottom, right, top) at their
  // size and stretch or repeat only the middle.
  Vec4 border{0, 0, 0, 0};
  bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

}  // namespace bw
