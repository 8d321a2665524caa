/*
 * Paints the interface's pictures in code, packs them into one texture and hands them out as named
 * sprites. Two tables describe the pictures: skins carry a paint function, icons a code point with
 * a painted badge to fall back on. The first request for a known kind of name builds the whole
 * atlas once, placing everything before painting anything, and later requests only look up the
 * finished map. Loaders registered during static initialisation connect this lookup, and the world
 * pictures, to the asset registry.
 */
#include "game/art/InterfaceArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/content/AssetRegistry.h"
#include "engine/image/Painter.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "game/art/WorldArt.h"

namespace InterfaceArt {
namespace {

using bw::Color;
using bw::Painter;
using bw::Vec2;

// The width is fixed and the height follows from the content, so a picture must fit in 1024 less
// the left padding.
constexpr int kAtlasWidth = 1024;
// Applied on both sides of a picture, which leaves 4 empty pixels between neighbours, so filtering
// at a sprite's edge does not pick up the next one.
constexpr int kPad = 2;
constexpr int kIcon = 80;   // icons are drawn at this size; the interface shows them at 24-70 px
constexpr int kLarge = 160; // the few shown big (the mystery box, the tutorial's hand)

struct Icon {
  const char* name;
  // Zero means no character is used, and Build goes to PaintOwn instead of the font.
  char32_t glyph;
  Color badge;  // the painted badge's colour, when no colour font can be read
  // Last and defaulted, so only the large icons have to name a size in the table.
  int size = kIcon;
};

// Every icon the interface names: the counters, the items, the buttons and the tabs.
const Icon kIcons[] = {
    {"icon_coin", 0x1FA99, {1.0f, 0.8f, 0.1f, 1}},
    {"icon_key", 0x1F511, {0.95f, 0.7f, 0.2f, 1}},
    {"icon_hoverboard", 0x1F6F9, {0.9f, 0.3f, 0.6f, 1}},
    {"icon_magnet", 0x1F9F2, {0.9f, 0.2f, 0.2f, 1}},
    {"icon_sneaker", 0x1F45F, {0.3f, 0.6f, 0.9f, 1}},
    {"icon_jetpack", 0x1F680, {0.6f, 0.6f, 0.7f, 1}},
    {"icon_hoverbike", 0x1F3CD, {0.2f, 0.7f, 0.4f, 1}},
    {"icon_xpoint", 0x2716, {0.8f, 0.3f, 0.9f, 1}},
    {"icon_headStart", 0x23E9, {0.2f, 0.5f, 1.0f, 1}},
    {"icon_scoreBooster", 0x1F31F, {1.0f, 0.9f, 0.2f, 1}},
    {"icon_trampoline", 0x1F938, {0.3f, 0.8f, 0.8f, 1}},
    {"icon_mysteryBox", 0x1F381, {0.9f, 0.3f, 0.3f, 1}},
    {"icon_play", 0, {0.3f, 0.8f, 0.3f, 1}},
    {"icon_shop", 0x1F6D2, {0.9f, 0.5f, 0.1f, 1}},
    {"icon_heroes", 0x1F9B8, {0.9f, 0.2f, 0.3f, 1}},
    {"icon_boards", 0x1F6F9, {0.9f, 0.3f, 0.6f, 1}},
    {"icon_missions", 0x1F4CB, {0.6f, 0.5f, 0.3f, 1}},
    {"icon_challenge", 0x1F3C6, {1.0f, 0.8f, 0.1f, 1}},
    {"icon_ranking", 0x1F4CA, {0.3f, 0.5f, 0.9f, 1}},
    {"icon_friends", 0x1F46B, {0.3f, 0.4f, 0.8f, 1}},
    {"icon_country", 0x1F6A9, {0.9f, 0.2f, 0.2f, 1}},
    {"icon_world", 0x1F30D, {0.2f, 0.6f, 0.9f, 1}},
    {"icon_multiplayer", 0x1F3C1, {0.2f, 0.2f, 0.2f, 1}},
    {"icon_settings", 0x2699, {0.6f, 0.6f, 0.6f, 1}},
    {"icon_share", 0x1F4E4, {0.3f, 0.6f, 0.9f, 1}},
    {"icon_invite", 0x1F48C, {0.9f, 0.4f, 0.6f, 1}},
    {"icon_video", 0x1F3AC, {0.3f, 0.3f, 0.3f, 1}},
    {"icon_record", 0x1F3A5, {0.4f, 0.4f, 0.4f, 1}},
    {"icon_rate", 0x2B50, {1.0f, 0.8f, 0.1f, 1}},
    {"icon_online", 0x1F4F6, {0.2f, 0.5f, 0.9f, 1}},
    {"icon_pause", 0x23F8, {0.3f, 0.4f, 0.9f, 1}},
    {"icon_sound", 0x1F50A, {0.3f, 0.4f, 0.9f, 1}},
    {"icon_soundOff", 0x1F507, {0.5f, 0.5f, 0.5f, 1}},
    {"icon_music", 0x1F3A7, {0.5f, 0.3f, 0.9f, 1}},
    {"icon_home", 0x1F3E0, {0.9f, 0.5f, 0.3f, 1}},
    {"icon_close", 0x274C, {0.9f, 0.2f, 0.2f, 1}},
    {"icon_language", 0x1F5E3, {0.4f, 0.5f, 0.8f, 1}},
    {"icon_login", 0x1F44B, {0.3f, 0.4f, 0.8f, 1}},
    {"icon_doubleCoin", 0x1F4B0, {1.0f, 0.8f, 0.2f, 1}},
    {"icon_score", 0x1F3C3, {0.9f, 0.5f, 0.2f, 1}},
    {"icon_free", 0x1F193, {0.3f, 0.6f, 0.9f, 1}},
    {"icon_lock", 0x1F512, {0.6f, 0.6f, 0.6f, 1}},
    {"icon_check", 0x2705, {0.3f, 0.8f, 0.3f, 1}},
    {"icon_exit", 0x1F6AA, {0.6f, 0.4f, 0.3f, 1}},
    {"icon_effects", 0x2728, {1.0f, 0.9f, 0.4f, 1}},
    {"icon_upgrade", 0x23EB, {0.3f, 0.7f, 0.9f, 1}},
    {"icon_continue", 0x1F496, {0.9f, 0.3f, 0.5f, 1}},
    {"icon_tap", 0x1F446, {1.0f, 0.8f, 0.6f, 1}, kLarge},
    {"icon_bigBox", 0x1F381, {0.9f, 0.3f, 0.3f, 1}, kLarge},
    {"icon_celebrate", 0x1F389, {0.9f, 0.6f, 0.2f, 1}, kLarge},
    {"mission_0", 0x1F3AF, {0.9f, 0.3f, 0.3f, 1}},
    {"mission_1", 0x1F4B0, {1.0f, 0.8f, 0.2f, 1}},
    {"mission_2", 0x1F3C3, {0.9f, 0.5f, 0.2f, 1}},
    {"mission_3", 0x1F998, {0.6f, 0.4f, 0.2f, 1}},
    {"mission_4", 0x1F6F9, {0.9f, 0.3f, 0.6f, 1}},
    {"mission_5", 0x1F3C5, {1.0f, 0.7f, 0.2f, 1}},
    {"bonus_coins", 0x1F4B0, {1.0f, 0.8f, 0.2f, 1}},
    {"bonus_keys", 0x1F511, {0.95f, 0.7f, 0.2f, 1}},
    {"bonus_hoverboards", 0x1F6F9, {0.9f, 0.3f, 0.6f, 1}},
    {"bonus_headStarts", 0x23E9, {0.2f, 0.5f, 1.0f, 1}},
    {"bonus_scoreBoosters", 0x1F31F, {1.0f, 0.9f, 0.2f, 1}},
    {"avatar_null", 0x1F464, {0.5f, 0.55f, 0.7f, 1}},
};

// Equal channels keep a tint's hue: the image's colour is only darkened by v.
Color Grey(float v, float a = 1) { return Color{v, v, v, a}; }

// Paint functions work in the picture's own pixels, with the origin at its top left and y growing
// downwards. Build sets the painter's area first, so they never need to know where in the atlas
// they are.
struct Skin {
  const char* name;
  int w, h;
  bw::Vec4 border;  // left, bottom, right, top
  std::function<void(Painter&, int w, int h)> paint;
};

// White and grey pictures: an image's colour tints them, so one button serves every colour.
const std::vector<Skin>& Skins() {
  // Built on the first call and kept, so the Skin pointers that Build stores in its places stay
  // valid.
  static const std::vector<Skin> skins = {
      {"skin_button", 72, 72, {26, 28, 26, 24},
       [](Painter& p, int, int) {
         // Later shapes cover earlier ones, so the order matters. The face ends at y 62, the lip
         // at 68 and the shadow at 71, which leaves 6 rows of lip and 3 of shadow showing below.
         p.RoundRect(1, 4, 70, 67, 22, Color{0, 0, 0, 0.35f});                      // drop shadow
         p.RoundRect(2, 2, 68, 66, 22, Grey(0.62f));                                // lip
         p.RoundRect(2, 2, 68, 60, 22, Painter::Vertical(2, Grey(1), 62, Grey(0.84f)));  // face
         p.RoundRect(9, 6, 54, 20, 10, Color{1, 1, 1, 0.35f});                      // gloss
         p.RoundRectOutline(2, 2, 68, 66, 22, 2, Grey(0.35f, 0.55f));
       }},
      {"skin_circle", 72, 72, {0, 0, 0, 0},
       [](Painter& p, int, int) {
         p.Circle(36, 38, 34, Color{0, 0, 0, 0.35f});
         p.Circle(36, 36, 33, Grey(0.62f));
         // Centred 3 pixels above the grey disc, so the face ends at y 64 while the disc reaches
         // 69 and shows as a lip.
         p.Circle(36, 33, 31, Painter::Vertical(2, Grey(1), 64, Grey(0.84f)));
         p.Ring(36, 36, 33, 2, Grey(0.35f, 0.55f));
       }},
      {"skin_panel", 96, 96, {34, 34, 34, 34},
       [](Painter& p, int, int) {
         p.RoundRect(0, 2, 96, 94, 30, Color{0, 0, 0, 0.3f});
         p.RoundRect(3, 3, 90, 88, 27, Painter::Vertical(3, Grey(1), 91, Grey(0.8f)));
         p.RoundRectOutline(3, 3, 90, 88, 27, 3, Grey(1, 0.9f));
         p.RoundRectOutline(6, 6, 84, 82, 24, 1.5f, Grey(0.6f, 0.5f));
       }},
      {"skin_card", 96, 96, {30, 30, 30, 30},
       [](Painter& p, int, int) {
         p.RoundRect(2, 4, 92, 90, 20, Color{0, 0, 0, 0.3f});
         p.RoundRect(3, 3, 90, 88, 18, Painter::Vertical(3, Grey(1), 91, Grey(0.78f)));
         p.RoundRectOutline(3, 3, 90, 88, 18, 4, Grey(1, 0.95f));
       }},
      {"skin_bar", 40, 24, {12, 12, 12, 12},
       [](Painter& p, int, int) {
         // The radius of 12 is half the height, so the ends are half circles, and the 12 pixel
         // border keeps each of them whole.
         p.RoundRect(0, 0, 40, 24, 12, Grey(0.08f, 0.75f));
         p.RoundRectOutline(0, 0, 40, 24, 12, 2, Grey(1, 0.6f));
       }},
      {"skin_barFill", 40, 24, {12, 12, 12, 12},
       [](Painter& p, int, int) {
         // Same picture size and border as skin_bar, but inset by 2 pixels, so a fill laid over
         // the bar leaves its rim visible.
         p.RoundRect(2, 2, 36, 20, 10, Painter::Vertical(2, Grey(1), 22, Grey(0.7f)));
         p.RoundRect(6, 4, 28, 6, 3, Color{1, 1, 1, 0.5f});
       }},
      {"skin_tile", 48, 48, {0, 0, 0, 0},
       [](Painter& p, int w, int h) {
         p.RoundRect(0, 0, static_cast<float>(w), static_cast<float>(h), 0, Grey(1, 0.9f));
         // Soft diagonal stripes that repeat across tile edges.
         for (int k = -2; k <= 2; ++k) {
           // Stripes are 24 apart, half the tile's 48, so one leaving an edge continues at the
           // opposite edge of the next tile. The outer offsets, -48 and 48, fill the corners.
           // Changing the tile size means changing this step too.
           const float o = static_cast<float>(k * 24);
           p.Line(Vec2(o - 4, -4), Vec2(o + 52, 52), 7, Grey(0.9f, 0.9f));
         }
       }},
      {"skin_glow", 128, 128, {0, 0, 0, 0},
       [](Painter& p, int, int) { p.Circle(64, 64, 63, Painter::Radial(64, 64, 63, Grey(1, 0.9f), Grey(1, 0))); }},
      {"skin_rays", 128, 128, {0, 0, 0, 0},
       [](Painter& p, int, int) {
         for (int i = 0; i < 12; ++i) {
           // 0.5236 radians is 30 degrees, so twelve rays fill the circle, each about 12.6 degrees
           // wide. The gradient reaches zero alpha at radius 64, which hides the straight outer
           // edge of each triangle.
           const float a0 = static_cast<float>(i) * 0.5236f, a1 = a0 + 0.22f;
           p.Polygon({Vec2(64, 64), Vec2(64 + 64 * std::cos(a0), 64 + 64 * std::sin(a0)),
                      Vec2(64 + 64 * std::cos(a1), 64 + 64 * std::sin(a1))},
                     Painter::Radial(64, 64, 64, Grey(1, 0.7f), Grey(1, 0)));
         }
       }},
      {"skin_sparkle", 64, 64, {0, 0, 0, 0},
       [](Painter& p, int, int) {
         p.Circle(32, 32, 30, Painter::Radial(32, 32, 30, Grey(1, 0.7f), Grey(1, 0)));
         p.Star(32, 32, 30, 6, 4, Grey(1));
         p.Star(32, 32, 16, 4, 4, Color{1, 1, 0.85f, 1});
       }},
      {"skin_arrow", 96, 96, {0, 0, 0, 0},
       [](Painter& p, int, int) {
         // Pointing down, at what the tutorial asks for.
         const std::vector<Vec2> arrow = {Vec2(34, 6),  Vec2(62, 6),  Vec2(62, 50), Vec2(86, 50),
                                          Vec2(48, 90), Vec2(10, 50), Vec2(34, 50)};
         std::vector<Vec2> shadow;
         // Moved down by 4, the tip goes from y 90 to 94, still inside the 96 pixel picture.
         for (Vec2 v : arrow) shadow.push_back(v + Vec2(2, 4));
         p.Polygon(shadow, Color{0, 0, 0, 0.35f});
         p.Polygon(arrow, Color{0.2f, 0.1f, 0.0f, 1});
         std::vector<Vec2> inner = {Vec2(38, 10), Vec2(58, 10), Vec2(58, 54), Vec2(77, 54),
                                    Vec2(48, 84), Vec2(19, 54), Vec2(38, 54)};
         // The gradient runs from 10 to 84, the top and bottom of the inner outline. Unlike the
         // grey skins, this one brings its own colours.
         p.Polygon(inner, Painter::Vertical(10, Color{1, 0.93f, 0.3f, 1}, 84, Color{1, 0.6f, 0.05f, 1}));
       }},
      {"skin_shine", 64, 64, {0, 0, 0, 0},
       [](Painter& p, int, int) { p.Circle(32, 32, 31, Painter::Radial(32, 32, 31, Grey(1, 1), Grey(1, 0))); }},
      {"skin_record", 64, 64, {0, 0, 0, 0},
       [](Painter& p, int, int) {
         // White, so the page's start and stop colours show through.
         p.Ring(32, 32, 28, 5, Grey(1));
         p.Circle(32, 32, 17, Grey(1));
       }},
      {"skin_white", 8, 8, {3, 3, 3, 3}, [](Painter& p, int, int) { p.RoundRect(0, 0, 8, 8, 0, Grey(1)); }},
  };
  return skins;
}

// The result of one build. The sprites all refer to the same atlas texture.
struct Built {
  std::shared_ptr<bw::Texture> atlas;
  std::unordered_map<std::string, std::shared_ptr<bw::Sprite>> sprites;
  // True as soon as one icon came from the colour font, even if others fell back to badges.
  bool fromFont = false;
};

// Icons no emoji says well, painted: a white play triangle that shows on any button colour.
bool PaintOwn(Painter& p, const Icon& icon, int size) {
  const float s = static_cast<float>(size);
  // Compared as a string_view because comparing two char pointers would compare addresses, not
  // text.
  if (std::string_view(icon.name) == "icon_play") {
    // Points are fractions of the size, so the shape scales: at 80 pixels the tip lies at 68.8,
    // 40.
    const std::vector<Vec2> tri = {Vec2(s * 0.28f, s * 0.16f), Vec2(s * 0.86f, s * 0.5f), Vec2(s * 0.28f, s * 0.84f)};
    std::vector<Vec2> shadow;
    for (Vec2 v : tri) shadow.push_back(v + Vec2(s * 0.03f, s * 0.05f));
    p.Polygon(shadow, Color{0, 0, 0, 0.35f});
    p.Polygon(tri, Painter::Vertical(s * 0.16f, Grey(1), s * 0.84f, Grey(0.88f)));
    return true;
  }
  // Nothing has been drawn at this point, so the caller can still paint a badge.
  return false;
}

// Every badge carries the same star, so only the colour tells icons apart. At size 80 the shadow
// is centred at y 42 with radius 38 and ends exactly at the lower edge.
void PaintBadge(Painter& p, const Icon& icon, int size) {
  const float s = static_cast<float>(size), c = s * 0.5f;
  p.Circle(c, c + 2, c - 2, Color{0, 0, 0, 0.3f});
  p.Circle(c, c, c - 3, Painter::Vertical(0, icon.badge, s, Color{icon.badge.r * 0.7f, icon.badge.g * 0.7f,
                                                                     icon.badge.b * 0.7f, 1}));
  p.Ring(c, c, c - 3, s * 0.06f, Grey(1, 0.9f));
  p.Star(c, c, s * 0.26f, s * 0.11f, 5, Grey(1, 0.95f));
}

// Works in two passes because the texture's height is known only after everything has a place. The
// second pass paints each place and cuts its sprite.
Built Build() {
  Built b;
  struct Place {
    std::string name;
    int x, y, w, h;
    bw::Vec4 border;
    // Exactly one of icon and skin is set, and Build chooses how to paint by testing skin. Both
    // point into static tables, which outlive the places.
    const Icon* icon;
    const Skin* skin;
  };
  std::vector<Place> places;
  // Shelves, left to right, top to bottom (y down while placing).
  int x = 0, y = 0, shelf = 0;
  auto place = [&](std::string name, int w, int h, bw::Vec4 border, const Icon* icon, const Skin* skin) {
    // Starts a new shelf when the picture's right edge would pass the atlas. For skin_record x is
    // 992, and 992 + 64 + 2 = 1058 exceeds 1024, so it opens the next shelf at y = 130 + 2 = 132.
    if (x + w + kPad > kAtlasWidth) {
      x = 0;
      y += shelf + kPad;
      shelf = 0;
    }
    places.push_back({std::move(name), x + kPad, y + kPad, w, h, border, icon, skin});
    x += w + 2 * kPad;
    // The tallest picture sets the shelf's height, so one large icon makes the whole shelf 162
    // high and the small ones beside it leave space unused.
    shelf = std::max(shelf, h + kPad);
  };
  for (const Skin& s : Skins()) place(s.name, s.w, s.h, s.border, nullptr, &s);
  for (const Icon& i : kIcons) place(i.name, i.size, i.size, {0, 0, 0, 0}, &i, nullptr);
  // Rounds up to a multiple of 4: 716 stays 716, 717 becomes 720. The sprite rectangles below are
  // flipped with this rounded height, not the raw sum.
  const int height = (y + shelf + kPad + 3) / 4 * 4;
  b.atlas = std::make_shared<bw::Texture>(kAtlasWidth, height, bw::PixelFormat::RGBA8);
  b.atlas->name = "InterfaceArt";
  Painter painter(*b.atlas);
  int fromFont = 0;
  for (const Place& pl : places) {
    painter.SetArea(pl.x, pl.y, pl.w, pl.h);
    if (pl.skin) {
      pl.skin->paint(painter, pl.w, pl.h);
    } else if (pl.icon->glyph == 0) {
      // An icon without a character that PaintOwn does not know still gets a picture.
      if (!PaintOwn(painter, *pl.icon, pl.w)) PaintBadge(painter, *pl.icon, pl.w);
    } else if (auto glyph = bw::PaintColourGlyph(pl.icon->glyph, pl.w)) {
      painter.Blit(*glyph, 0, 0, static_cast<float>(pl.w), static_cast<float>(pl.h));
      ++fromFont;
    } else {
      // Reached when no colour glyph could be had for this character, so each icon falls back on
      // its own.
      PaintBadge(painter, *pl.icon, pl.w);
    }
    // Sprite rectangles count from the lower-left corner.
    const bw::PixelRect rect{pl.x, height - pl.y - pl.h, pl.w, pl.h};
    auto sprite = bw::Sprite::Create(b.atlas, rect);
    sprite->name = pl.name;
    sprite->border = pl.border;
    // The emplace call keeps the first entry, so a name repeated in the tables would be painted
    // but never found.
    b.sprites.emplace(pl.name, std::move(sprite));
  }
  // Comes after the loop, when every glyph needed has already been copied into the atlas.
  bw::ReleaseColourGlyphs();
  b.fromFont = fromFont > 0;
  return b;
}

// The language runs this initialisation once, even when several threads ask first at the same
// moment; the others wait for it. The atlas then stays until the program ends.
const Built& Art() {
  static const Built built = Build();
  return built;
}

// The value is unused; initialising it is what registers the loaders. They only call Paint or Find
// when an asset is requested, so nothing is painted here.
const bool kRegistered = [] {
  bw::AssetRegistry::Get().AddLoader(bw::Texture::kAssetKind,
                                     [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
                                       // Texture names go to WorldArt. The atlas built here is
                                       // reached through its sprites or through Atlas.
                                       auto t = WorldArt::Paint(name);
                                       if (!t) error = "no picture of that name";
                                       return t;
                                     });
  bw::AssetRegistry::Get().AddLoader(bw::Sprite::kAssetKind,
                                     [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
                                       auto s = Find(name);
                                       if (!s) error = "no interface picture of that name";
                                       return s;
                                     });
  return true;
}();

}  // namespace

// Returns null for a foreign prefix and for an unknown name alike. A name such as "icon_nope"
// still builds the atlas before it is refused.
std::shared_ptr<bw::Sprite> Find(std::string_view name) {
  // Only names of ours build the atlas, so other sprite kinds cost nothing.
  bool ours = false;
  // A picture with a new kind of prefix must have it added here, or Names would list it while Find
  // refuses it.
  for (std::string_view prefix : {"skin_", "icon_", "bonus_", "mission_", "avatar_"})
    ours = ours || name.starts_with(prefix);
  if (!ours) return nullptr;
  const auto& sprites = Art().sprites;
  // The map is keyed by std::string and has no lookup by view, hence the copy.
  auto it = sprites.find(std::string(name));
  return it == sprites.end() ? nullptr : it->second;
}

// Reads only the tables, so listing names does not build the atlas. The views point at string
// literals and stay valid for the whole run.
std::vector<std::string_view> Names() {
  std::vector<std::string_view> names;
  for (const Skin& s : Skins()) names.emplace_back(s.name);
  for (const Icon& i : kIcons) names.emplace_back(i.name);
  return names;
}

std::shared_ptr<bw::Texture> Atlas() { return Art().atlas; }
// Like Atlas, this triggers the build if nothing has yet, because the answer is known only once
// the glyphs have been tried.
bool IconsFromFont() { return Art().fromFont; }

}  // namespace InterfaceArt
