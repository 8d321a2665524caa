// PNG from servers (avatars, icons): any bytes decode or fail with a reason, within
// the limits, without reserving memory the file does not justify (fuzz.sh caps each
// allocation). What decodes also survives our own encoder unchanged.
#include <vector>

#include "fuzz/ImageDecodeChecks.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bw::ImageLimits limits = bwfuzz::FuzzImageLimits();
  const std::span<const std::uint8_t> bytes(data, size);
  const bw::ImageResult result = bwfuzz::DecodeChecked(bytes, limits);
  if (!result) return 0;
  const bw::Texture& t = *result.texture;
  if (bw::DetectImageType(bytes) == bw::ImageFileType::Png) {
    const std::vector<std::uint8_t> again = bw::EncodePng(t);
    const bw::ImageResult back = bw::DecodeImage(again, limits);
    FuzzCheck(back && back.texture->Format() == t.Format() && back.texture->Data() == t.Data(),
              "a decoded PNG encodes and decodes to the same pixels");
  }
  return 0;
}
