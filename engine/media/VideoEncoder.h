#pragma once
// What the program and the video encoder module share. The encoder (FFmpeg's libraries)
// lives in a module of its own that the recorder opens on the first take: those libraries
// cost a process about 28 MB just by being loaded, and most runs never record. The two
// sides meet through a table of plain functions, so no C++ type information has to
// match across them.
#include <cstdint>

extern "C" {

// One take's file, the module's own.
struct BwVideoEncoder;

struct BwVideoEncoderApi {
  int version;  // bw::kVideoEncoderApiVersion
  // The codec the module uses ("libvpx-vp9", else "libx264", else "mpeg4", whichever the
  // installed libraries can encode) and its container's file extension ("webm", "mp4");
  // null when there is none.
  const char* codec;
  const char* extension;
  // Opens nothing yet; null when there is no codec.
  BwVideoEncoder* (*create)(const char* file, int framesPerSecond);
  // One frame: RGBA8 (4 channels) or RGB8 (3), rows top-down, tightly packed, `pts` in
  // frames of the take's rate. The first frame opens the file and fixes the video's size
  // (sides made even); frames of another size are scaled to it.
  bool (*encode)(BwVideoEncoder* encoder, const std::uint8_t* pixels, int width, int height, int channels,
                 std::int64_t pts);
  // Flushes the encoder and closes the file: false when it is not complete.
  bool (*close)(BwVideoEncoder* encoder);
  // What went wrong first, "" when nothing did; valid until the next call.
  const char* (*error)(const BwVideoEncoder* encoder);
  void (*destroy)(BwVideoEncoder* encoder);
};

// The module's one entry point: its table, alive while the module is loaded.
const BwVideoEncoderApi* BwVideoEncoderModule();
}

namespace bw {
inline constexpr int kVideoEncoderApiVersion = 1;
inline constexpr char kVideoEncoderEntryPoint[] = "BwVideoEncoderModule";
using VideoEncoderEntryPoint = decltype(&BwVideoEncoderModule);
}  // namespace bw
