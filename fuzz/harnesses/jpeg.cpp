// JPEG from servers (avatars, photos): any bytes decode or fail with a reason,
// within the limits; the decoder never reads or writes outside the file or the
// picture, whatever the markers claim.

#include "fuzz/ImageDecodeChecks.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const bw::ImageResult result = bwfuzz::DecodeChecked(bytes, bwfuzz::FuzzImageLimits());
  if (!result) return 0;
  const bw::Texture& t = *result.texture;
  if (bw::DetectImageType(bytes) == bw::ImageFileType::Jpeg) {
    FuzzCheck(t.Format() == bw::PixelFormat::RGB8 &&
                  t.Data().size() == static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height()) * 3,
              "a JPEG decodes to a whole RGB8 picture");
  }
  return 0;
}
