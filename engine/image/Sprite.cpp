/*
 * Builds sprites whose rect lies inside their texture and whose scale is positive and finite, so
 * Size() can divide by it. The fields are public, so code that changes them later must keep this
 * true.
 */
#include "engine/image/Sprite.h"

#include <algorithm>
#include <cmath>

namespace bw {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, PixelRect rect, Vec2 pivot,
                                       float pixelsPerUnit) {
  auto sprite = std::make_shared<Sprite>();
  if (texture) {
    rect = ClampRect(rect, texture->Width(), texture->Height());
    // A rect at x = 70 on a texture 64 wide clamps to nothing and selects the whole texture.
    if (rect.w == 0 || rect.h == 0) rect = PixelRect{0, 0, texture->Width(), texture->Height()};
  } else {
    rect = PixelRect{};
  }
  // std::clamp would let NaN through, so non-finite values become the centre.
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; };
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = Vec2(unit(pivot.x), unit(pivot.y));
  sprite->pixelsPerUnit = (std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0) ? pixelsPerUnit : 100.0f;
  return sprite;
}

Vec2 Sprite::Size() const {
  return Vec2(static_cast<float>(rect.w) / pixelsPerUnit, static_cast<float>(rect.h) / pixelsPerUnit);
}

}  // namespace bw
