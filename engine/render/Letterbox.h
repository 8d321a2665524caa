#pragma once
// The game keeps its portrait shape in any window: the largest rectangle of the
// reference aspect (480 x 800) centred in the window, with bars on the sides or
// above and below.
#include "engine/base/Math.h"
#include "engine/image/Texture.h"

namespace bw {

inline constexpr int kReferenceWidth = 480;
inline constexpr int kReferenceHeight = 800;

PixelRect LetterboxRect(int windowWidth, int windowHeight);
// A window pixel (origin bottom-left) to game-area pixels; points outside are
// clamped to the area's edge.
Vec2 WindowToGame(const PixelRect& area, Vec2 windowPoint);

}  // namespace bw
