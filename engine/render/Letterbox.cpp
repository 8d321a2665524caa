#include "engine/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

// The largest rectangle centred in the window whose width over height lies between
// minW/minH and maxW/maxH, in whole pixels.
PixelRect Fit(int windowWidth, int windowHeight, int minW, int minH, int maxW, int maxH) {
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  int w = windowWidth, h = windowHeight;
  // Wider than the widest: as wide as the height allows. Taller than the tallest: as high
  // as the width allows. (Compared in integers, so the reference size itself fits exactly.)
  if (static_cast<long long>(w) * maxH > static_cast<long long>(h) * maxW)
    w = static_cast<int>(std::lround(static_cast<double>(h) * maxW / maxH));
  else if (static_cast<long long>(w) * minH < static_cast<long long>(h) * minW)
    h = static_cast<int>(std::lround(static_cast<double>(w) * minH / minW));
  w = std::clamp(w, 1, windowWidth);
  h = std::clamp(h, 1, windowHeight);
  return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

}  // namespace

PixelRect LetterboxRect(int windowWidth, int windowHeight) {
  return Fit(windowWidth, windowHeight, kReferenceWidth, kReferenceHeight, kReferenceWidth, kReferenceHeight);
}

PixelRect GameArea(int windowWidth, int windowHeight, ScreenFit fit) {
  if (fit == ScreenFit::Reference) return LetterboxRect(windowWidth, windowHeight);
  return Fit(windowWidth, windowHeight, kTallestWidth, kTallestHeight, kReferenceWidth, kReferenceHeight);
}

Vec2 WindowToGame(const PixelRect& area, Vec2 p) {
  return {std::clamp(p.x - static_cast<float>(area.x), 0.0f, static_cast<float>(area.w)),
          std::clamp(p.y - static_cast<float>(area.y), 0.0f, static_cast<float>(area.h))};
}

}  // namespace bw
