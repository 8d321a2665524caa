#pragma once
// Where the game draws in a window. A desktop window keeps the reference shape (480 x 800):
// the largest rectangle of that aspect centred in it, with bars on the sides or above and
// below. A phone's screen is filled whatever its portrait shape, from the reference's 3:5
// to 9:21 (the interface follows its canvas rules there); only a screen wider or taller
// than that gets bars, down to the nearest shape of the range.
#include "engine/base/Math.h"
#include "engine/image/Texture.h"

namespace bw {

inline constexpr int kReferenceWidth = 480;
inline constexpr int kReferenceHeight = 800;
// The tallest portrait screen filled: 9 wide for 21 high.
inline constexpr int kTallestWidth = 9;
inline constexpr int kTallestHeight = 21;

enum class ScreenFit {
  Reference,  // the reference shape only
  Portrait,   // any shape from the reference's to the tallest
};

PixelRect LetterboxRect(int windowWidth, int windowHeight);
PixelRect GameArea(int windowWidth, int windowHeight, ScreenFit fit);
// A window pixel (origin bottom-left) to game-area pixels; points outside are
// clamped to the area's edge.
Vec2 WindowToGame(const PixelRect& area, Vec2 windowPoint);

}  // namespace bw
