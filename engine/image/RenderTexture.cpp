/*
 * Holds its pixels as RGBA8 bytes in ordinary memory and converts to and from float colours with
 * ToByte and FromByte. Offsets are computed from width_, so pixels_ has to keep its width * height
 * * 4 bytes even when a caller writes through Pixels().
 */
#include "engine/image/RenderTexture.h"

#include <algorithm>
#include <cstring>

namespace bw {

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

void RenderTexture::Clear(Color c) {
  const std::uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (std::size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

Color RenderTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
  // y is widened to size_t before the multiply, so the offset is not computed in int. With width
  // 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return Color{FromByte(p[0]), FromByte(p[1]), FromByte(p[2]), FromByte(p[3])};
}

void RenderTexture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> RenderTexture::ReadPixels(PixelRect rect) const {
  const PixelRect r = ClampRect(rect, width_, height_);
  auto out = std::make_shared<Texture>(r.w, r.h, PixelFormat::RGBA8);
  const std::size_t rowBytes = static_cast<std::size_t>(r.w) * 4;
  // An empty rectangle has r.h == 0, so no offset into pixels_ is formed for it.
  for (int row = 0; row < r.h; ++row) {
    const std::size_t from = (static_cast<std::size_t>(r.y + row) * width_ + r.x) * 4;
    std::memcpy(out->PixelBytes(0, row), &pixels_[from], rowBytes);
  }
  return out;
}

}  // namespace bw
