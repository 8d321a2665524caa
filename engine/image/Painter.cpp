/*
 * Draws anti-aliased shapes and scaled images on the CPU into a four-channel texture. Each shape
 * method describes its outline as a signed distance in pixels, negative inside, and hands it with
 * a bounding box to Fill, which turns distance into coverage and has Over blend each touched
 * pixel. Blit skips the distance step and sends averaged source pixels straight to Over.
 * Coordinates are relative to the area given to SetArea, with y running down. The glyph functions
 * at the end only forward to program-wide hooks.
 */
#include "engine/image/Painter.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace bw {
namespace {

// Shrinks the box by r, measures the distance to that inner box, then takes r off again, which
// rounds the corners. For a 10 by 10 box at the origin with r 2, the edge point (10, 5) gives 2 -
// 2 = 0, while the corner (10, 10) gives 2.83 - 2 = 0.83, so it lies outside.
float RoundRectDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::abs(px - cx) - (hw - r), qy = std::abs(py - cy) - (hh - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = p - a, ba = b - a;
  const float len = glm::dot(ba, ba);
  // Clamping keeps the nearest point between the ends; a segment of zero length is measured as the
  // point a.
  const float h = len > 0 ? std::clamp(glm::dot(pa, ba) / len, 0.0f, 1.0f) : 0.0f;
  return glm::length(pa - ba * h);
}

ColourGlyphSource& GlyphSource() {
  static ColourGlyphSource source = nullptr;
  return source;
}

ColourGlyphRelease& GlyphRelease() {
  static ColourGlyphRelease release = nullptr;
  return release;
}

}  // namespace

Painter::Painter(Texture& target) : target_(target), aw_(target.Width()), ah_(target.Height()) {}

void Painter::SetArea(int x, int y, int w, int h) {
  ax_ = x;
  ay_ = y;
  aw_ = w;
  ah_ = h;
}

void Painter::Over(int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= aw_ || y >= ah_) return;
  // Texture rows are stored bottom-up, so y is flipped here: in a target 100 high with the area at
  // 0, y 0 lands in row 99.
  const int tx = ax_ + x, ty = target_.Height() - 1 - (ay_ + y);
  std::uint8_t* px = target_.PixelBytes(tx, ty);
  if (!px || target_.Channels() != 4) return;
  const float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
  if (sa <= 0) return;
  const float da = FromByte(px[3]);
  // Source-over blending with colour not premultiplied by alpha, hence the division by the
  // resulting alpha. Half-opaque paint over a half-opaque pixel gives alpha 0.75, with the colours
  // weighted 0.5 / 0.75 and 0.25 / 0.75.
  const float oa = sa + da * (1 - sa);
  const float src[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    const float d = FromByte(px[i]);
    px[i] = ToByte(oa > 0 ? (src[i] * sa + d * da * (1 - sa)) / oa : 0);
  }
  px[3] = ToByte(oa);
}

void Painter::Fill(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& distance,
                   const PaintFn& paint) {
  // The box is widened by a pixel because coverage reaches half a pixel beyond the outline, then
  // cut to the area.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  const int ix1 = std::min(aw_, static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(ah_, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Measured at the pixel's centre: half a pixel or more inside gives 1, on the outline 0.5,
      // half a pixel or more outside 0.
      const float coverage = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
      if (coverage > 0) Over(x, y, paint(px, py), coverage);
    }
}

void Painter::RoundRect(float x, float y, float w, float h, float radius, const PaintFn& paint) {
  const float r = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
  const float cx = x + w * 0.5f, cy = y + h * 0.5f;
  Fill(x, y, x + w, y + h, [=](float px, float py) { return RoundRectDistance(px, py, cx, cy, w * 0.5f, h * 0.5f, r); },
       paint);
}

void Painter::RoundRect(float x, float y, float w, float h, float radius, Color c) {
  RoundRect(x, y, w, h, radius, [c](float, float) { return c; });
}

void Painter::RoundRectOutline(float x, float y, float w, float h, float radius, float width, Color c) {
  const float r = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
  const float cx = x + w * 0.5f, cy = y + h * 0.5f;
  Fill(x, y, x + w, y + h,
       [=](float px, float py) {
         const float d = RoundRectDistance(px, py, cx, cy, w * 0.5f, h * 0.5f, r);
         // Keeps the band from the outline to `width` inward. With width 3, d = -1 stays inside at
         // -1, but d = -5 becomes 2, outside.
         return std::max(d, -(d + width));
       },
       [c](float, float) { return c; });
}

void Painter::Circle(float cx, float cy, float r, const PaintFn& paint) {
  Fill(cx - r, cy - r, cx + r, cy + r, [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; }, paint);
}

void Painter::Circle(float cx, float cy, float r, Color c) {
  Circle(cx, cy, r, [c](float, float) { return c; });
}

void Painter::Ring(float cx, float cy, float r, float width, Color c) {
  Fill(cx - r, cy - r, cx + r, cy + r,
       [=](float px, float py) {
         const float d = std::hypot(px - cx, py - cy) - r;
         return std::max(d, -(d + width));
       },
       [c](float, float) { return c; });
}

void Painter::Polygon(const std::vector<Vec2>& points, const PaintFn& paint) {
  if (points.size() < 3) return;
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const Vec2& p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  Fill(x0, y0, x1, y1,
       [&points](float px, float py) {
         const Vec2 p(px, py);
         float d = 1e9f;
         bool inside = false;
         // j trails i and starts at the last point, so the closing edge is included without
         // repeating the first point.
         for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
           const Vec2 a = points[i], b = points[j];
           d = std::min(d, SegmentDistance(p, a, b));
           // Even-odd rule: each edge crossed to the right of the point flips `inside`, so doubly
           // overlapped parts become holes. Comparing both ends with py also skips horizontal
           // edges, which would divide by zero.
           if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
         }
         return inside ? -d : d;
       },
       paint);
}

void Painter::Polygon(const std::vector<Vec2>& points, Color c) {
  Polygon(points, [c](float, float) { return c; });
}

void Painter::Line(Vec2 a, Vec2 b, float width, Color c) {
  const float r = width * 0.5f;
  // The box grows by r on all sides because the ends are round and reach past a and b.
  Fill(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
       [=](float px, float py) { return SegmentDistance(Vec2(px, py), a, b) - r; }, [c](float, float) { return c; });
}

void Painter::Star(float cx, float cy, float outer, float inner, int points, Color c) {
  std::vector<Vec2> pts;
  for (int i = 0; i < points * 2; ++i) {
    // Starts at -90 degrees, the top since y runs down, then alternates outer and inner corners;
    // five points give ten corners 36 degrees apart.
    const float a = static_cast<float>(i) * 3.14159265f / static_cast<float>(points) - 3.14159265f / 2;
    const float r = (i % 2 == 0) ? outer : inner;
    pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  Polygon(pts, c);
}

void Painter::Blit(const Texture& source, float x, float y, float w, float h) {
  if (w <= 0 || h <= 0 || source.Width() <= 0 || source.Height() <= 0) return;
  const float sx = static_cast<float>(source.Width()) / w, sy = static_cast<float>(source.Height()) / h;
  const int ix0 = std::max(0, static_cast<int>(std::floor(x))), iy0 = std::max(0, static_cast<int>(std::floor(y)));
  const int ix1 = std::min(aw_, static_cast<int>(std::ceil(x + w))), iy1 = std::min(ah_, static_cast<int>(std::ceil(y + h)));
  for (int ty = iy0; ty < iy1; ++ty)
    for (int tx = ix0; tx < ix1; ++tx) {
      // The source pixels under this target pixel, averaged with their alpha as weight.
      const float u0 = (static_cast<float>(tx) - x) * sx, v0 = (static_cast<float>(ty) - y) * sy;
      const int su0 = std::max(0, static_cast<int>(std::floor(u0)));
      const int sv0 = std::max(0, static_cast<int>(std::floor(v0)));
      // Takes at least one column even when enlarging; a start past the source's edge leaves the
      // range empty, and the pixel is skipped below.
      const int su1 = std::min(source.Width(), std::max(su0 + 1, static_cast<int>(std::ceil(u0 + sx))));
      const int sv1 = std::min(source.Height(), std::max(sv0 + 1, static_cast<int>(std::ceil(v0 + sy))));
      float r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int sv = sv0; sv < sv1; ++sv)
        for (int su = su0; su < su1; ++su) {
          // Source rows are bottom-up; our y runs down.
          const Color c = source.GetPixel(su, source.Height() - 1 - sv);
          // Weighting by alpha keeps the colour of clear pixels out of the average: one opaque red
          // and one clear pixel give pure red at alpha 0.5.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
          ++n;
        }
      if (n == 0 || a <= 0) continue;
      Over(tx, ty, Color{r / a, g / a, b / a, a / static_cast<float>(n)}, 1.0f);
    }
}

PaintFn Painter::Vertical(float y0, Color top, float y1, Color bottom) {
  return [=](float, float y) {
    // Clamped, so the end colours continue beyond y0 and y1; from 10 to 30, y 15 gives 0.25. If y1
    // is not below y0, everything is `top`.
    const float t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
    return Color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                 top.a + (bottom.a - top.a) * t};
  };
}

PaintFn Painter::Radial(float cx, float cy, float r, Color inner, Color outer) {
  return [=](float x, float y) {
    // A radius of zero or less paints `outer` everywhere.
    const float t = r > 0 ? std::clamp(std::hypot(x - cx, y - cy) / r, 0.0f, 1.0f) : 1.0f;
    return Color{inner.r + (outer.r - inner.r) * t, inner.g + (outer.g - inner.g) * t,
                 inner.b + (outer.b - inner.b) * t, inner.a + (outer.a - inner.a) * t};
  };
}

void SetColourGlyphSource(ColourGlyphSource source, ColourGlyphRelease release) {
  GlyphSource() = source;
  GlyphRelease() = release;
}

// Runs the release hook if one is set; both hooks stay registered, so glyphs can still be
// requested afterwards.
void ReleaseColourGlyphs() {
  if (GlyphRelease()) GlyphRelease()();
}

// Null when no source has been set, so callers must check the result.
std::shared_ptr<Texture> PaintColourGlyph(char32_t codepoint, int size) {
  return GlyphSource() ? GlyphSource()(codepoint, size) : nullptr;
}

}  // namespace bw
