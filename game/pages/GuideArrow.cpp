// The guided first run's arrow ("Sprite:guide_arrow"): a white arrow on a clear ground,
// pointing left as the first step asks; the guide turns it for the other steps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/AssetRegistry.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"

namespace {

constexpr int kSide = 64;

// Coverage of the arrow at a pixel's centre: a head (a triangle with its tip at the left
// edge) and a shaft, with a one-pixel soft edge.
float Coverage(float x, float y) {
  const float c = kSide / 2.0f;
  const float dy = std::fabs(y - c);
  const float head = std::min(x - 4.0f - dy * 0.9f, 30.0f - x);       // inside the triangle
  const float shaft = std::min({x - 26.0f, 60.0f - x, 9.0f - dy});    // inside the bar
  return std::clamp(std::max(head, shaft) + 0.5f, 0.0f, 1.0f);
}

std::shared_ptr<bw::Sprite> MakeGuideArrow() {
  auto tex = std::make_shared<bw::Texture>(kSide, kSide, bw::PixelFormat::RGBA8);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) tex->SetPixel(x, y, bw::Color{1, 1, 1, Coverage(x + 0.5f, y + 0.5f)});
  auto sprite = bw::Sprite::Create(tex, bw::PixelRect{0, 0, kSide, kSide});
  sprite->name = "guide_arrow";
  return sprite;
}

const bool kRegistered = [] {
  bw::AssetRegistry::Get().AddLoader(bw::Sprite::kAssetKind,
                                     [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
                                       if (name != "guide_arrow") {
                                         error = "no picture of that name";
                                         return nullptr;
                                       }
                                       return MakeGuideArrow();
                                     });
  return true;
}();

}  // namespace
