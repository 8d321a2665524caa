#pragma once
// What every image harness checks: any bytes decode or fail with a reason, and a decoded
// picture is within the limits. The picture (null when the decode failed) and the
// limits are handed back for the format's own checks.
#include <cstdint>
#include <span>

#include "engine/image/ImageCodec.h"
#include "fuzz/FuzzSupport.h"

namespace bwfuzz {

inline bw::ImageLimits FuzzImageLimits() {
  bw::ImageLimits limits;
  limits.maxWidth = 1024;
  limits.maxHeight = 1024;
  limits.maxPixels = 1 << 18;
  return limits;
}

inline bw::ImageResult DecodeChecked(std::span<const std::uint8_t> bytes, const bw::ImageLimits& limits) {
  bw::ImageResult result = bw::DecodeImage(bytes, limits);
  if (!result) {
    FuzzCheck(!result.error.empty(), "a failed decode says why");
    return result;
  }
  const bw::Texture& t = *result.texture;
  FuzzCheck(t.Width() > 0 && t.Height() > 0 && t.Width() <= limits.maxWidth && t.Height() <= limits.maxHeight &&
                static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height()) <= limits.maxPixels,
            "a decoded image is within the limits");
  return result;
}

}  // namespace bwfuzz
