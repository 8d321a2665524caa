// The guided first run's arrow ("Sprite:guide_arrow"): a white arrow on a clear ground,
// pointing left as the first step asks; "guide_arrow_up", "_right" and "_down" are the same
// arrow turned, for the other steps.
#include "game/pages/GuideArrow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/AssetRegistry.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"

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

// The picture names by quarter turns counter-clockwise (z = 0, 90, 180, 270 degrees).
constexpr const char* kNames[] = {"guide_arrow", "guide_arrow_down", "guide_arrow_right", "guide_arrow_up"};

// The arrow turned by `quarters` quarter turns counter-clockwise (texture rows grow upwards).
std::shared_ptr<bw::Sprite> MakeGuideArrow(int quarters) {
  auto tex = std::make_shared<bw::Texture>(kSide, kSide, bw::PixelFormat::RGBA8);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Turn the pixel back onto the left-pointing arrow.
      int u = x, v = y;
      for (int q = 0; q < quarters; ++q) {
        const int t = u;
        u = v;
        v = kSide - 1 - t;
      }
      tex->SetPixel(x, y, bw::Color{1, 1, 1, Coverage(u + 0.5f, v + 0.5f)});
    }
  auto sprite = bw::Sprite::Create(tex, bw::PixelRect{0, 0, kSide, kSide});
  sprite->name = kNames[quarters];
  return sprite;
}

const bool kRegistered = [] {
  bw::AssetRegistry::Get().AddLoader(bw::Sprite::kAssetKind,
                                     [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
                                       for (int q = 0; q < 4; ++q)
                                         if (name == kNames[q]) return MakeGuideArrow(q);
                                       error = "no picture of that name";
                                       return nullptr;
                                     });
  return true;
}();

}  // namespace

void GuideArrow::OnEnable() {
  shown_ = -1;
  Show();
}

void GuideArrow::Update() { Show(); }

void GuideArrow::Show() {
  const float z = transform().localEulerAngles().z;
  const int quarters = ((static_cast<int>(std::lround(z / 90.0f)) % 4) + 4) % 4;
  if (quarters == shown_) return;
  auto* image = GetComponent<bw::Image>();
  if (!image) return;
  auto sprite = std::dynamic_pointer_cast<bw::Sprite>(bw::AssetRegistry::Get().Find(bw::Sprite::kAssetKind, kNames[quarters]));
  if (!sprite) return;
  image->sprite = std::move(sprite);
  shown_ = quarters;
}

BW_REGISTER_COMPONENT(GuideArrow)
