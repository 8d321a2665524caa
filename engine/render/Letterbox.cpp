/*
 * Finds the largest centred rectangle of the reference aspect in a window and turns window points
 * into pixels relative to it.
 */
#include "engine/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace bw {

PixelRect LetterboxRect(int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  // Whole pixels: width from the height unless that is too wide.
  int w = static_cast<int>(std::lround(static_cast<double>(windowHeight) * kReferenceWidth / kReferenceHeight));
  int h = windowHeight;
  // A 1920 x 1080 window gives w = 648 and side bars of 636; a 300 x 800 one would need 480, so w
  // is 300 and h becomes 500.
  if (w > windowWidth) {
    w = windowWidth;
    h = static_cast<int>(std::lround(static_cast<double>(windowWidth) * kReferenceHeight / kReferenceWidth));
  }
  w = std::max(1, w);
  h = std::max(1, h);
  return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

Vec2 WindowToGame(const PixelRect& area, Vec2 p) {
  return {std::clamp(p.x - static_cast<float>(area.x), 0.0f, static_cast<float>(area.w)),
          std::clamp(p.y - static_cast<float>(area.y), 0.0f, static_cast<float>(area.h))};
}

}  // namespace bw
