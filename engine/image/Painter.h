#pragma once
// Anti-aliased shapes painted into an RGBA texture by our own code: the interface's
// panels, buttons, bars and small pictures are made with this at start-up. Coordinates
// run from the top-left corner of the texture, y down, in pixels; colours are straight
// (not premultiplied) alpha, as the renderer blends them.
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/image/Texture.h"

namespace bw {

// A colour at a point of the shape (x, y in pixels); lets fills carry gradients.
using PaintFn = std::function<Color(float x, float y)>;

class Painter {
 public:
  explicit Painter(Texture& target);

  // Where later shapes go: a rectangle of the target (offset and clip), the whole by default.
  void SetArea(int x, int y, int w, int h);

  void RoundRect(float x, float y, float w, float h, float radius, const PaintFn& paint);
  void RoundRect(float x, float y, float w, float h, float radius, Color c);
  // An outline of the given width inside the rounded rectangle's edge.
  void RoundRectOutline(float x, float y, float w, float h, float radius, float width, Color c);
  void Circle(float cx, float cy, float r, const PaintFn& paint);
  void Circle(float cx, float cy, float r, Color c);
  void Ring(float cx, float cy, float r, float width, Color c);
  // A closed polygon (even-odd), edges anti-aliased.
  void Polygon(const std::vector<Vec2>& points, const PaintFn& paint);
  void Polygon(const std::vector<Vec2>& points, Color c);
  // A segment with round ends.
  void Line(Vec2 a, Vec2 b, float width, Color c);
  // A star of `points` tips between the two radii.
  void Star(float cx, float cy, float outer, float inner, int points, Color c);
  // A picture scaled into the rectangle (area-averaged when shrinking).
  void Blit(const Texture& source, float x, float y, float w, float h);

  // A vertical gradient from `top` at y0 to `bottom` at y1.
  static PaintFn Vertical(float y0, Color top, float y1, Color bottom);
  // A radial gradient from `inner` at the centre to `outer` at radius r.
  static PaintFn Radial(float cx, float cy, float r, Color inner, Color outer);

 private:
  // Covers every pixel of the box whose signed distance (negative inside) says it is in.
  void Fill(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& distance,
            const PaintFn& paint);
  void Over(int x, int y, Color c, float coverage);

  Texture& target_;
  int ax_ = 0, ay_ = 0, aw_ = 0, ah_ = 0;
};

// Colour glyphs (emoji) as pictures, from whatever source the program installed (the
// window's FreeType reads them from a colour font). Without one, nothing: the caller
// paints its own.
// The source may keep its font open between calls until it is released.
using ColourGlyphSource = std::shared_ptr<Texture> (*)(char32_t codepoint, int size);
using ColourGlyphRelease = void (*)();
void SetColourGlyphSource(ColourGlyphSource source, ColourGlyphRelease release);
// A size x size RGBA picture of the glyph, or null.
std::shared_ptr<Texture> PaintColourGlyph(char32_t codepoint, int size);
// Done with glyphs for now: the source lets its font go.
void ReleaseColourGlyphs();

}  // namespace bw
