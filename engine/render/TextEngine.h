#pragma once
// Text as pictures of glyphs: faces found through fontconfig (Noto Sans, then the
// Arabic and CJK Noto faces, then whatever fontconfig offers for a character none of
// them has), shaped with HarfBuzz, put in reading order with FriBidi (so Arabic reads
// right to left, numbers inside it left to right), wrapped to the box where the Unicode
// line breaking rules allow (libunibreak), shrunk when it does not fit, and aligned in it. Glyphs are drawn into one coverage atlas; the renderer uploads the
// atlas when it changed. No GL here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

namespace bw {

struct GlyphQuad {
  float x0, y0, x1, y1;  // pixels, origin bottom-left
  float u0, v0, u1, v1;  // in the atlas
  Color color;
};

struct TextStyle {
  float pixelSize = 14;    // the text's size in pixels
  float scale = 1;         // pixels per unit of a run's own <size=N>
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool italic = false;
  bool wrap = true;
};

// How a text fits its box once laid out: the size it is drawn at (shrunk when needed),
// its lines, whether a word longer than a line had to be cut, and whether it fits.
struct TextFit {
  float pixelSize = 0;
  int lines = 0;
  bool cutWord = false;
  bool fits = false;
};

class TextEngine {
 public:
  static constexpr int kAtlasSize = 1024;
  // Layout shrinks a text that does not fit its box down to this part of its size
  // (never below kShrinkMinPixels).
  static constexpr float kShrinkFloor = kTextShrinkFloor;
  static constexpr float kShrinkMinPixels = kTextShrinkMinPixels;

  // Throws std::runtime_error when FreeType or fontconfig cannot start or no face is found.
  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Appends the glyphs of the runs laid out in the box (pixels); a text taller than the
  // box, or with a word longer than a line, is drawn smaller (see kShrinkFloor).
  void Layout(const std::vector<TextRun>& runs, const TextStyle& style, const UiRect& box, std::vector<GlyphQuad>& out);
  // How the runs fit the box (pixels), as Layout draws them.
  TextFit Fit(const std::vector<TextRun>& runs, const TextStyle& style, const UiRect& box);
  // Width and height the runs take, wrapped to maxWidth (unwrapped when <= 0).
  Vec2 Measure(const std::vector<TextRun>& runs, const TextStyle& style, float maxWidth);

  // Coverage, one byte a pixel, rows bottom-up as GL reads them.
  const std::vector<std::uint8_t>& atlas() const;
  // Counts changes to the atlas pixels; a clear (atlas full) also drops every glyph
  // placed before, so layouts made earlier must be made again.
  std::uint64_t atlasVersion() const;
  std::uint64_t atlasGeneration() const;
  // The files of the faces found, primary first (for diagnostics).
  std::vector<std::string> FaceFiles() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
