#pragma once
// Base of shared resources (sprites, clips, fonts, models): owned by shared_ptr,
// referred to by name from content.
#include <string>

namespace bw {

class Asset {
 public:
  virtual ~Asset() = default;
  // The kind name content files use for this asset ("Sprite", "AudioClip"...).
  virtual const char* AssetKind() const = 0;
  std::string name;
};

}  // namespace bw
