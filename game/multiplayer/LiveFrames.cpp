/*
 * Turns a rectangle of a render target into a size-capped JPEG and turns such a JPEG back into a
 * texture; both directions work in RGB textures that the caller provides and keeps.
 */
#include "game/multiplayer/LiveFrames.h"

#include "engine/image/ImageCodec.h"
#include "engine/image/RenderTexture.h"

namespace LiveFrames {

std::vector<std::uint8_t> Capture(const bw::RenderTexture& source, bw::PixelRect rect, bw::Texture& buffer) {
  const auto captured = source.ReadPixels(rect);
  if (!captured || captured->Width() != buffer.Width() || captured->Height() != buffer.Height() ||
      buffer.Format() != bw::PixelFormat::RGB8)
    return {};
  const auto& from = captured->Data();
  auto& to = buffer.Data();
  // Goes from four bytes a pixel to three, dropping the last: pixel 2 is read from bytes 8 to 10
  // and written to bytes 6 to 8.
  for (std::size_t p = 0, n = to.size() / 3; p < n; ++p) {
    to[p * 3] = from[p * 4];
    to[p * 3 + 1] = from[p * 4 + 1];
    to[p * 3 + 2] = from[p * 4 + 2];
  }
  auto jpeg = bw::EncodeJpeg(buffer, kJpegQuality);
  if (jpeg.size() > kMaxFrameBytes) return {};
  return jpeg;
}

bool Decode(const std::vector<std::uint8_t>& bytes, bw::Texture& into) {
  if (bytes.empty() || bytes.size() > kMaxFrameBytes || into.Format() != bw::PixelFormat::RGB8) return false;
  bw::ImageLimits limits;
  limits.maxBytes = kMaxFrameBytes;
  limits.maxWidth = into.Width();
  limits.maxHeight = into.Height();
  limits.maxPixels = static_cast<std::size_t>(into.Width()) * into.Height();
  const bw::ImageResult decoded = bw::DecodeImage(bytes, limits);
  // The limits above are only upper bounds, so a smaller picture would pass them; the exact size
  // is required before the target is overwritten.
  if (!decoded || decoded.texture->Width() != into.Width() || decoded.texture->Height() != into.Height() ||
      decoded.texture->Format() != bw::PixelFormat::RGB8)
    return false;
  into.Data() = decoded.texture->Data();
  return true;
}

}  // namespace LiveFrames
