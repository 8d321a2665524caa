#pragma once
// The interface's pictures, made by our code at first use and kept in one atlas so the
// interface draws them in few batches: the skin (rounded buttons and panels drawn as
// sliced images, bars, a tiled backdrop, glows, sparkles, the tutorial's arrow) and the
// icons. Icons are the colour emoji of the installed Noto Color Emoji font where the
// program reads it (the window installs its FreeType source first), else a painted
// badge of their own colour (headless play and the content checker show nothing).
// They are assets: "Sprite:skin_*", "Sprite:icon_*", "bonus_*", "mission_*", "avatar_*".
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace bw {
class Sprite;
class Texture;
}  // namespace bw

namespace InterfaceArt {

// The art's sprite of that name, or null.
std::shared_ptr<bw::Sprite> Find(std::string_view name);
// Every name the art answers to.
std::vector<std::string_view> Names();
// The atlas all of them live in.
std::shared_ptr<bw::Texture> Atlas();
// Whether the icons came from the colour font (false: painted badges).
bool IconsFromFont();

// The palette, also written down in docs/look.md.
namespace palette {
inline const bw::Color kSky{0.36f, 0.72f, 0.98f, 1};
inline const bw::Color kPrimary{0.16f, 0.56f, 0.96f, 1};    // ordinary buttons
inline const bw::Color kAction{1.00f, 0.62f, 0.10f, 1};     // play and buy
inline const bw::Color kGood{0.30f, 0.80f, 0.35f, 1};       // unlocked, done, free
inline const bw::Color kPanel{0.10f, 0.16f, 0.32f, 0.92f};  // boxes and pages
inline const bw::Color kGold{1.00f, 0.82f, 0.18f, 1};
inline const bw::Color kLocked{0.55f, 0.58f, 0.66f, 1};
}  // namespace palette

}  // namespace InterfaceArt
