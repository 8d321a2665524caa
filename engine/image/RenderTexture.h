#pragma once
// An RGBA8 target a renderer draws into (or the headless path writes), rows
// bottom-up like Texture, read back with ReadPixels.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"
#include "engine/image/Texture.h"

namespace bw {

class RenderTexture : public Asset {
 public:
  // Negative sizes count as 0. Starts transparent black.
  RenderTexture(int width, int height);
  static constexpr const char* kAssetKind = "RenderTexture";
  const char* AssetKind() const override { return kAssetKind; }

  int Width() const { return width_; }
  int Height() const { return height_; }

  // 4 bytes a pixel, bottom row first, no padding.
  std::vector<std::uint8_t>& Pixels() { return pixels_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  void Clear(Color c);
  Color GetPixel(int x, int y) const;    // outside: transparent black
  void SetPixel(int x, int y, Color c);  // outside: ignored

  // A copy of the rectangle, clamped to the target, as an RGBA8 texture.
  std::shared_ptr<Texture> ReadPixels(PixelRect rect) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace bw
