/*
 * Draws a small flag for each language code by computing the colour of every pixel. PainterFor
 * picks a function from flag position to colour, built from bands, discs and stars;
 * MakeLanguageFlag samples it over a texture and wraps the result in a named sprite. All the flags
 * are made and registered once, while the program's static objects are initialised.
 */
#include "game/localisation/LanguageFlags.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "engine/content/AssetRegistry.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "game/localisation/AllLanguages.h"

namespace {

using bw::Color;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{0.80f, 0.10f, 0.15f, 1};
constexpr Color kBlue{0.05f, 0.22f, 0.60f, 1};
constexpr Color kYellow{1.0f, 0.82f, 0.0f, 1};
constexpr Color kGreen{0.0f, 0.45f, 0.25f, 1};
constexpr Color kBlack{0.05f, 0.05f, 0.05f, 1};

// u, v in [0, 1] from the top-left corner; returns the colour there.
using Painter = std::function<Color(float u, float v)>;

// Each pair holds the end of a band and its colour, with the ends in rising order. For ends 1/3,
// 2/3 and 1, t = 0.5 passes the first and takes the second. The last colour also serves t at or
// beyond its end, so the list must not be empty.
Color Bands(float t, std::initializer_list<std::pair<float, Color>> bands) {
  for (const auto& [end, colour] : bands)
    if (t < end) return colour;
  return std::prev(bands.end())->second;
}

// Offsets are turned into pixels first, so the disc stays round on a 48 by 32 flag. The radius
// counts in flag heights: 0.3 gives 9.6 pixels.
bool InDisc(float u, float v, float cu, float cv, float r) {
  const float du = (u - cu) * kFlagWidth, dv = (v - cv) * kFlagHeight;
  return du * du + dv * dv <= r * r * kFlagHeight * kFlagHeight;
}

// A five-pointed star of outer radius r (in flag heights) around (cu, cv).
bool InStar(float u, float v, float cu, float cv, float r) {
  const float x = (u - cu) * kFlagWidth / kFlagHeight, y = (cv - v);
  const float angle = std::atan2(x, y);
  const float dist = std::sqrt(x * x + y * y);
  const float sector = 2.0f * 3.14159265f / 5.0f;
  // fmod keeps the sign of its argument, so two full turns are added to make the angle positive
  // first.
  float a = std::fmod(angle + 10 * sector, sector) - sector / 2;  // -36..36 degrees around a point
  // With r = 0.3 the inner radius is about 0.115, and halfway between point and notch the edge
  // lies at about 0.207.
  const float inner = r * 0.382f;
  // Between a point (at a = 0, radius r) and a notch (at a = +-36, radius inner), linearly.
  const float edge = r + (inner - r) * std::fabs(a) / (sector / 2);
  return dist <= edge;
}

Painter PainterFor(std::string_view code) {
  if (code == "EN")  // a blue field crossed in white and red
    return [](float u, float v) {
      // Distances from the centre lines in pixels. The order of the tests layers the shapes: a
      // pixel 3.5 from a centre line misses the red bar but falls in its white border, and the
      // diagonals show only outside both.
      const float du = std::fabs(u - 0.5f) * kFlagWidth, dv = std::fabs(v - 0.5f) * kFlagHeight;
      if (du < 2.5f || dv < 2.5f) return kRed;
      if (du < 5.5f || dv < 5.5f) return kWhite;
      const float diag = std::fabs(du / kFlagWidth - dv / kFlagHeight);
      if (diag < 0.03f) return kRed;
      if (diag < 0.07f) return kWhite;
      return kBlue;
    };
  if (code == "RU") return [](float, float v) { return Bands(v, {{1 / 3.f, kWhite}, {2 / 3.f, kBlue}, {1, kRed}}); };
  if (code == "FR") return [](float u, float) { return Bands(u, {{1 / 3.f, kBlue}, {2 / 3.f, kWhite}, {1, kRed}}); };
  if (code == "DE") return [](float, float v) { return Bands(v, {{1 / 3.f, kBlack}, {2 / 3.f, kRed}, {1, kYellow}}); };
  if (code == "ES") return [](float, float v) { return Bands(v, {{0.25f, kRed}, {0.75f, kYellow}, {1, kRed}}); };
  if (code == "PT")
    return [](float u, float v) {
      // The disc is tested before the fields because it straddles their seam at u = 0.4.
      if (InDisc(u, v, 0.4f, 0.5f, 0.22f)) return InDisc(u, v, 0.4f, 0.5f, 0.14f) ? kWhite : kYellow;
      return u < 0.4f ? kGreen : kRed;
    };
  if (code == "SA")
    return [](float u, float v) {
      return (v > 0.62f && v < 0.7f && u > 0.25f && u < 0.75f) ? kWhite : kGreen;
    };
  if (code == "JP") return [](float u, float v) { return InDisc(u, v, 0.5f, 0.5f, 0.3f) ? kRed : kWhite; };
  if (code == "KR")
    return [](float u, float v) {
      if (InDisc(u, v, 0.5f, 0.5f, 0.25f)) return v < 0.5f ? kRed : kBlue;
      const float du = std::fabs(u - 0.5f), dv = std::fabs(v - 0.5f);
      // The absolute offsets mirror one block into all four corners; the fmod test cuts it into
      // stripes.
      if (du > 0.3f && du < 0.4f && dv > 0.28f && dv < 0.42f && std::fmod(v * 20, 1.0f) < 0.6f) return kBlack;
      return kWhite;
    };
  if (code == "CN")
    return [](float u, float v) {
      if (InStar(u, v, 0.17f, 0.27f, 0.16f)) return kYellow;
      for (const auto& [cu, cv] : std::array<std::pair<float, float>, 4>{{{0.33f, 0.1f}, {0.4f, 0.2f}, {0.4f, 0.35f}, {0.33f, 0.45f}}})
        if (InStar(u, v, cu, cv, 0.055f)) return kYellow;
      return kRed;
    };
  if (code == "VN") return [](float u, float v) { return InStar(u, v, 0.5f, 0.5f, 0.3f) ? kYellow : kRed; };
  return {};
}

}  // namespace

std::shared_ptr<bw::Sprite> MakeLanguageFlag(std::string_view code) {
  Painter paint = PainterFor(code);
  if (!paint) return nullptr;
  auto texture = std::make_shared<bw::Texture>(kFlagWidth, kFlagHeight, bw::PixelFormat::RGBA8);
  for (int y = 0; y < kFlagHeight; ++y)
    for (int x = 0; x < kFlagWidth; ++x) {
      // Texture rows run bottom-up; the painters think top-down.
      const float u = (static_cast<float>(x) + 0.5f) / kFlagWidth;
      // Row 0 gives v of about 0.98, the bottom edge of the flag.
      const float v = 1.0f - (static_cast<float>(y) + 0.5f) / kFlagHeight;
      texture->SetPixel(x, y, paint(u, v));
    }
  auto sprite = bw::Sprite::Create(texture, bw::PixelRect{0, 0, kFlagWidth, kFlagHeight});
  sprite->name = "flag_" + std::string(code);
  return sprite;
}

namespace {

// A new code needs a branch in PainterFor as well as a place here, or a null sprite would be
// handed to the registry.
const bool kFlagsRegistered = [] {
  for (const char* code : {"EN", "RU", "FR", "DE", "ES", "PT", "SA", "JP", "KR", "CN", "VN"})
    bw::AssetRegistry::Get().Add(MakeLanguageFlag(code));
  return true;
}();

}  // namespace
