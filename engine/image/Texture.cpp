/*
 * Stores pixels as packed bytes and reads, writes and copies them with bounds checks. GetPixel,
 * SetPixel and Crop find bytes through PixelBytes, which relies on the layout fixed in the
 * constructor: RowBytes() for each row, Channels() for each pixel.
 */
#include "engine/image/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bw {

// With a 10 x 10 area, {-5, 2, 20, 4} gives x from 0 to min(15, 10) and y from 2 to 6, so {0, 2,
// 10, 4}. A negative w or h counts as 0.
PixelRect ClampRect(PixelRect r, int width, int height) {
  // 64-bit so that x + w cannot overflow.
  const long long x0 = std::clamp<long long>(r.x, 0, std::max(0, width));
  const long long y0 = std::clamp<long long>(r.y, 0, std::max(0, height));
  const long long x1 =
      std::clamp<long long>(static_cast<long long>(r.x) + std::max(0, r.w), 0, std::max(0, width));
  const long long y1 =
      std::clamp<long long>(static_cast<long long>(r.y) + std::max(0, r.h), 0, std::max(0, height));
  if (x1 <= x0 || y1 <= y0) return {static_cast<int>(x0), static_cast<int>(y0), 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

std::uint8_t ToByte(float channel) {
  if (!(channel > 0)) return 0;  // also NaN
  if (channel >= 1) return 255;
  // 0.5 gives 127.5, which rounds to 128; FromByte then returns about 0.502, so a round trip is
  // not exact.
  return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}

Texture::Texture(int width, int height, PixelFormat format)
    : width_(std::max(0, width)), height_(std::max(0, height)), format_(format) {
  // RowBytes() reads width_ and format_, so both must be set before this runs.
  pixels_.assign(RowBytes() * static_cast<std::size_t>(height_), 0);
}

std::uint8_t* Texture::PixelBytes(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
  return pixels_.data() + static_cast<std::size_t>(y) * RowBytes() + static_cast<std::size_t>(x) * Channels();
}

const std::uint8_t* Texture::PixelBytes(int x, int y) const {
  // The other overload only computes an address and writes nothing, so dropping const here changes
  // no pixel.
  return const_cast<Texture*>(this)->PixelBytes(x, y);
}

Color Texture::GetPixel(int x, int y) const {
  const std::uint8_t* p = PixelBytes(x, y);
  if (!p) return Color{0, 0, 0, 0};
  return Color{FromByte(p[0]), FromByte(p[1]), FromByte(p[2]),
               format_ == PixelFormat::RGBA8 ? FromByte(p[3]) : 1.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  std::uint8_t* p = PixelBytes(x, y);
  if (!p) return;
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  if (format_ == PixelFormat::RGBA8) p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> Texture::Crop(int x, int y, int w, int h) const {
  const PixelRect r = ClampRect({x, y, w, h}, width_, height_);
  auto out = std::make_shared<Texture>(r.w, r.h, format_);
  // Rows are r.w pixels long in the copy but width_ apart in the source, so each is copied on its
  // own.
  const std::size_t rowBytes = out->RowBytes();
  for (int row = 0; row < r.h; ++row) {
    if (rowBytes) std::memcpy(out->PixelBytes(0, row), PixelBytes(r.x, r.y + row), rowBytes);
  }
  return out;
}

}  // namespace bw
