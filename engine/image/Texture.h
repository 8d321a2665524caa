#pragma once
// A picture in memory. Rows are stored bottom-up: pixel (0,0) is the lower-left
// corner, as the renderer and sprite rectangles count.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"

namespace bw {

enum class PixelFormat { RGB8, RGBA8 };

inline int ChannelCount(PixelFormat format) { return format == PixelFormat::RGBA8 ? 4 : 3; }

// A rectangle of pixels, (x, y) its lower-left corner.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// r intersected with the rectangle (0, 0, width, height); empty rectangles
// come back with w == h == 0.
PixelRect ClampRect(PixelRect r, int width, int height);

class Texture : public Asset {
 public:
  // Negative sizes count as 0. Pixels start transparent black.
  Texture(int width, int height, PixelFormat format);
  static constexpr const char* kAssetKind = "Texture";
  const char* AssetKind() const override { return kAssetKind; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  int Channels() const { return ChannelCount(format_); }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * Channels(); }

  // Bottom row first, rows packed with no padding.
  std::vector<std::uint8_t>& Data() { return pixels_; }
  const std::vector<std::uint8_t>& Data() const { return pixels_; }
  // The Channels() bytes of a pixel; nullptr outside the texture.
  std::uint8_t* PixelBytes(int x, int y);
  const std::uint8_t* PixelBytes(int x, int y) const;

  // Channels as 0..1; alpha is 1 for RGB8. Outside: transparent black.
  Color GetPixel(int x, int y) const;
  // Rounds to the nearest byte; alpha is dropped for RGB8. Outside: ignored.
  void SetPixel(int x, int y, Color c);

  // Drawn repeating across a surface (a tiled wall, a road), with smaller copies for the
  // distance; otherwise clamped at its edges, full size only.
  bool repeat = false;

  // A copy of the rectangle, clamped to the texture, same format.
  std::shared_ptr<Texture> Crop(int x, int y, int w, int h) const;

 private:
  int width_;
  int height_;
  PixelFormat format_;
  std::vector<std::uint8_t> pixels_;
};

std::uint8_t ToByte(float channel);
inline float FromByte(std::uint8_t b) { return static_cast<float>(b) / 255.0f; }

}  // namespace bw
