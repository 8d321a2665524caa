#include "game/art/WorldArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/image/Painter.h"
#include "engine/image/Texture.h"

namespace WorldArt {
namespace {

using bw::Color;

constexpr int kTile = 256;

// A repeatable hash of a lattice point and a seed, 0..1.
float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

// Value noise over a lattice of `cells` across the tile, wrapping at its edges so the
// tile repeats without a seam.
float Noise(float x, float y, int cells, std::uint32_t seed) {
  const float fx = x / kTile * static_cast<float>(cells), fy = y / kTile * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int i, int j) { return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Octaves of noise from coarse to fine, 0..1.
float Fbm(float x, float y, std::uint32_t seed) {
  float sum = 0, weight = 0, amp = 1;
  for (int cells = 4; cells <= 64; cells *= 2) {
    sum += Noise(x, y, cells, seed + static_cast<std::uint32_t>(cells)) * amp;
    weight += amp;
    amp *= 0.55f;
  }
  return sum / weight;
}

std::shared_ptr<bw::Texture> NewTile(std::string_view name) {
  auto t = std::make_shared<bw::Texture>(kTile, kTile, bw::PixelFormat::RGB8);
  t->name = std::string(name);
  t->repeat = true;
  return t;
}

Color Scale(Color c, float k) { return Color{c.r * k, c.g * k, c.b * k, 1}; }
Color Clamp(Color c) {
  return Color{std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), 1};
}

// Crushed stone under the rails: irregular stones (the cells around scattered points,
// each its own shade, darker into the gaps between them) over grey noise.
std::shared_ptr<bw::Texture> Ballast() {
  auto t = NewTile("art_ballast");
  constexpr int kCells = 40;  // stones across the tile
  constexpr float kCell = static_cast<float>(kTile) / kCells;
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const int cx = static_cast<int>(fx / kCell), cy = static_cast<int>(fy / kCell);
      float nearest = 1e9f, second = 1e9f;
      int stone = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          const int gx = ((cx + i) % kCells + kCells) % kCells, gy = ((cy + j) % kCells + kCells) % kCells;
          const float px = (static_cast<float>(cx + i) + 0.15f + 0.7f * Hash(gx, gy, 3)) * kCell;
          const float py = (static_cast<float>(cy + j) + 0.15f + 0.7f * Hash(gx, gy, 7)) * kCell;
          const float d = std::hypot(fx - px, fy - py);
          if (d < nearest) {
            second = nearest;
            nearest = d;
            stone = gy * kCells + gx;
          } else if (d < second) {
            second = d;
          }
        }
      const float gap = std::clamp((second - nearest) / 2.5f, 0.0f, 1.0f);  // 0 on the line between two stones
      float v = (0.72f + 0.28f * Hash(stone, 0, 11)) * (0.9f + 0.1f * Fbm(fx, fy, 13));
      v *= 0.62f + 0.38f * gap;
      v *= 1.0f - 0.12f * std::clamp(nearest / kCell, 0.0f, 1.0f);  // stones round off towards their edges
      const float warm = 0.04f * (Hash(stone, 1, 19) - 0.5f);
      t->SetPixel(x, y, Clamp(Color{v + warm, v, v - warm, 1}));
    }
  return t;
}

// Bricks in courses, every other course moved by half a brick, mortar between.
std::shared_ptr<bw::Texture> Bricks() {
  auto t = NewTile("art_bricks");
  constexpr int kCourse = 32, kBrick = 64, kMortar = 3;  // 8 courses and 4 bricks a tile
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const int course = y / kCourse;
      const int shifted = x + ((course & 1) ? kBrick / 2 : 0);
      const int brick = (shifted / kBrick) % (kTile / kBrick);
      const bool mortar = (y % kCourse) < kMortar || (shifted % kBrick) < kMortar;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float grain = Fbm(fx, fy, 31);
      Color c;
      if (mortar) {
        c = Scale(Color{0.95f, 0.94f, 0.9f, 1}, 0.9f + 0.1f * grain);
      } else {
        const float shade = 0.72f + 0.22f * Hash(brick, course, 17);
        c = Scale(Color{1.0f, 0.8f, 0.68f, 1}, shade * (0.85f + 0.2f * grain));
        // The lower edge of a brick in its own shadow, the upper one catching light.
        const int inCourse = y % kCourse;
        if (inCourse < kMortar + 2) c = Scale(c, 0.85f);
        if (inCourse > kCourse - 3) c = Scale(c, 1.08f);
      }
      t->SetPixel(x, y, Clamp(c));
    }
  return t;
}

// Two floors of two windows a tile: dark glass with a sky reflection, some lit warm,
// framed by a lighter sill, on a plastered wall.
std::shared_ptr<bw::Texture> Facade() {
  auto t = NewTile("art_facade");
  constexpr int kCell = 128;
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const int cx = x / kCell, cy = y / kCell;
      const int lx = x % kCell, ly = y % kCell;  // y counts up from the bottom
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      Color c = Scale(Color{0.96f, 0.95f, 0.92f, 1}, 0.88f + 0.12f * Fbm(fx, fy, 41));
      const bool frame = lx >= 30 && lx < 98 && ly >= 26 && ly < 110;
      const bool glass = lx >= 35 && lx < 93 && ly >= 32 && ly < 105;
      if (frame) c = Color{1, 1, 1, 1};
      if (glass) {
        const bool lit = Hash(cx, cy, 29) > 0.62f;
        const float up = static_cast<float>(ly - 32) / 73.0f;
        c = lit ? Color{1.0f, 0.9f, 0.55f, 1} : Color{0.28f + 0.25f * up, 0.36f + 0.28f * up, 0.5f + 0.3f * up, 1};
        if (lx == 63 || lx == 64 || ly == 70) c = Color{0.9f, 0.9f, 0.9f, 1};  // the window's cross
      }
      if (ly >= 20 && ly < 26 && lx >= 26 && lx < 102) c = Color{0.7f, 0.7f, 0.72f, 1};  // the sill
      t->SetPixel(x, y, Clamp(c));
    }
  return t;
}

// A carriage's side: riveted panels with a band of windows.
std::shared_ptr<bw::Texture> Panels() {
  auto t = NewTile("art_panels");
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const int lx = x % 64;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      Color c = Scale(Color{1, 1, 1, 1}, 0.88f + 0.1f * Fbm(fx, fy, 53));
      if (lx < 2) c = Scale(c, 0.7f);  // the seam between panels
      if ((lx == 6 || lx == 58) && y % 16 == 8) c = Scale(c, 0.6f);  // rivets
      if (y >= 150 && y < 210 && lx >= 10 && lx < 54) c = Color{0.25f, 0.3f, 0.4f, 1};  // windows
      if (y >= 120 && y < 132) c = Color{1, 0.85f, 0.3f, 1};  // the stripe
      t->SetPixel(x, y, Clamp(c));
    }
  return t;
}

// The pickups' sparkle: a soft glow with a four-pointed star.
std::shared_ptr<bw::Texture> Sparkle() {
  auto t = std::make_shared<bw::Texture>(64, 64, bw::PixelFormat::RGBA8);
  t->name = "art_sparkle";
  bw::Painter p(*t);
  p.Circle(32, 32, 31, bw::Painter::Radial(32, 32, 31, Color{1, 1, 1, 0.8f}, Color{1, 1, 1, 0}));
  p.Star(32, 32, 31, 5, 4, Color{1, 1, 1, 1});
  p.Star(32, 32, 18, 3, 4, Color{1, 1, 0.9f, 1});
  return t;
}

}  // namespace

std::shared_ptr<bw::Texture> Paint(std::string_view name) {
  if (name == "art_ballast") return Ballast();
  if (name == "art_bricks") return Bricks();
  if (name == "art_facade") return Facade();
  if (name == "art_panels") return Panels();
  if (name == "art_sparkle") return Sparkle();
  return nullptr;
}

}  // namespace WorldArt
