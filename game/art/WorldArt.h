#pragma once
// The world's surfaces, painted by our code at first use: tiles that repeat across the
// track, the walls and the buildings (a material's "_Tile" says how many metres one
// repeat covers). Light, mostly grey patterns: the model's own colour tints them, so one
// brick wall serves a beige wall and a red one. Assets "Texture:art_*".
#include <memory>
#include <string_view>

namespace bw {
class Texture;
}

namespace WorldArt {

// The picture of that name, or null: art_ballast (the track bed), art_bricks,
// art_facade (a building's floors of windows), art_panels (a carriage's side) and
// art_sparkle (the pickups' star).
std::shared_ptr<bw::Texture> Paint(std::string_view name);

}  // namespace WorldArt
