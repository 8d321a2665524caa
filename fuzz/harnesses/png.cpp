// PNG from servers (avatars, icons): any bytes decode or fail with a reason, within
// the limits, without reserving memory the file does not justify (fuzz.sh caps each
// allocation). What decodes also survives our own encoder unchanged.
#include <vector>

#include "engine/image/ImageCodec.h"
#include "fuzz/FuzzSupport.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bw::ImageLimits limits;
  limits.maxWidth = 1024;
  limits.maxHeight = 1024;
  limits.maxPixels = 1 << 18;
  const std::span<const std::uint8_t> bytes(data, size);
  const bw::ImageResult result = bw::DecodeImage(bytes, limits);
  if (!result) {
    FuzzCheck(!result.error.empty(), "a failed decode says why");
    return 0;
  }
  const bw::Texture& t = *result.texture;
  FuzzCheck(t.Width() > 0 && t.Height() > 0 && t.Width() <= limits.maxWidth && t.Height() <= limits.maxHeight &&
                static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height()) <= limits.maxPixels,
            "a decoded image is within the limits");
  if (bw::DetectImageType(bytes) == bw::ImageFileType::Png) {
    const std::vector<std::uint8_t> again = bw::EncodePng(t);
    const bw::ImageResult back = bw::DecodeImage(again, limits);
    FuzzCheck(back && back.texture->Format() == t.Format() && back.texture->Data() == t.Data(),
              "a decoded PNG encodes and decodes to the same pixels");
  }
  return 0;
}
