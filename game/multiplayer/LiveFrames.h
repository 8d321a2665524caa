#pragma once
// The live picture's frames: captured from the race camera's target into a buffer kept
// for every frame, sent as JPEG, and taken in only as a JPEG of exactly the agreed size
// and at most kMaxFrameBytes.
#include <cstdint>
#include <vector>

#include "engine/image/Texture.h"

namespace bw {
class RenderTexture;
}

namespace LiveFrames {

inline constexpr std::size_t kMaxFrameBytes = 32 * 1024;
inline constexpr int kJpegQuality = 75;

// The rectangle of `source` into `buffer` (RGB, the rectangle's size), then its JPEG;
// empty when the sizes do not match or the JPEG would be too large.
std::vector<std::uint8_t> Capture(const bw::RenderTexture& source, bw::PixelRect rect, bw::Texture& buffer);
// Decodes into `into` (RGB, the agreed size); false, leaving `into` as it was, for
// anything else.
bool Decode(const std::vector<std::uint8_t>& bytes, bw::Texture& into);

}  // namespace LiveFrames
