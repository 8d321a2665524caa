#pragma once
// PNG and JPEG to and from Texture. Input is untrusted: sizes are checked from
// the file header before any pixel is decoded, and bad data is an error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/image/Texture.h"

namespace bw {

struct ImageLimits {
  std::size_t maxBytes = 8 * 1024 * 1024;  // of the encoded file
  int maxWidth = 4096;
  int maxHeight = 4096;
  std::size_t maxPixels = 16 * 1024 * 1024;  // width * height
};

enum class ImageFileType { Unknown, Png, Jpeg };

// By signature only.
ImageFileType DetectImageType(std::span<const std::uint8_t> bytes);

struct ImageResult {
  std::shared_ptr<Texture> texture;  // null on error
  std::string error;
  explicit operator bool() const { return texture != nullptr; }
};

// PNG of any colour type and depth becomes RGB8, or RGBA8 when it has alpha
// or a transparent colour; JPEG becomes RGB8. Rows come out bottom-up.
// JPEG warnings (for instance a cut-off file) count as errors.
ImageResult DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});

// Empty on failure or for an empty texture. The alpha of RGBA8 is dropped;
// quality is clamped to 1..100.
std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality = 90);
// 8-bit RGB or RGBA like the texture.
std::vector<std::uint8_t> EncodePng(const Texture& texture);

}  // namespace bw
