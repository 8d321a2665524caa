#pragma once
// A typeface as content names it. Glyphs are the renderer's business; the UI model
// only needs to know which face a text asks for.
#include "engine/base/Asset.h"

namespace bw {

class Font : public Asset {
 public:
  static constexpr const char* kAssetKind = "Font";
  const char* AssetKind() const override { return kAssetKind; }

  int sizeHint = 0;  // the size the face was made for; 0 when it scales freely
};

}  // namespace bw
