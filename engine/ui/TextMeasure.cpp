/*
 * Turns a text into a width and height in canvas units. MeasureText asks the installed function
 * and falls back to EstimateTextSize while that function is empty. Both estimates read
 * visibleText() one code point at a time, add up a line until '\n', and close the last line after
 * the loop. They differ in wrapping: EstimateTextSize divides a line by a character count,
 * EstimateTextFit moves whole words. Both use fontSize throughout, so sizes set by markup do not
 * change the result.
 */
#include "engine/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/Utf8.h"
#include "engine/ui/Text.h"

namespace bw {
namespace {
// Half-advances a character takes: East Asian wide characters two, combining marks none.
int HalfAdvances(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x064B && c <= 0x065F)) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

// A character's advance in ems: capitals (Latin, Greek, Cyrillic) are wider than the rest.
float Advance(char32_t c) {
  if (HalfAdvances(c) == 0) return 0;
  const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0x0391 && c <= 0x03A9) || (c >= 0x0410 && c <= 0x042F) ||
                       (c >= 0x00C0 && c <= 0x00DE);
  return capital ? 0.62f : 0.5f;
}

// Built on first use, so a measure can be installed during static initialisation, whatever the
// order of the files.
TextMeasure& Installed() {
  static TextMeasure measure;
  return measure;
}
}  // namespace

void SetTextMeasure(TextMeasure measure) { Installed() = std::move(measure); }
bool TextMeasureInstalled() { return static_cast<bool>(Installed()); }

Vec2 MeasureText(const Text& text, float maxWidth) {
  const TextMeasure& m = Installed();
  return m ? m(text, maxWidth) : EstimateTextSize(text, maxWidth);
}

Vec2 EstimateTextSize(const Text& text, float maxWidth) {
  const float size = static_cast<float>(std::max(text.fontSize, 0));
  // Font size 20 at spacing 1 gives an advance of 10 and a line height of 24. The floor of 0.1
  // keeps the height from reaching zero or below when lineSpacing does.
  const float advance = size * 0.5f, lineHeight = size * 1.2f * std::max(0.1f, text.lineSpacing);
  float widest = 0;
  int lines = 0;
  auto addLine = [&](int chars) {
    float w = static_cast<float>(chars) * advance;
    // A long line wraps into as many lines as it needs.
    int count = 1;
    if (maxWidth > 0 && w > maxWidth && advance > 0) {
      // chars counts half-advances. 25 of them at advance 10 are 250 wide; with maxWidth 100, 10
      // fit a line, so the count is (25 + 9) / 10 = 3 and the width 100. The minimum of 1 prevents
      // a division by zero when maxWidth is narrower than one advance.
      const int perLine = std::max(1, static_cast<int>(maxWidth / advance));
      count = (chars + perLine - 1) / perLine;
      w = static_cast<float>(std::min(chars, perLine)) * advance;
    }
    widest = std::max(widest, w);
    lines += count;
  };
  const std::string shown = text.visibleText();
  int chars = 0;
  std::size_t i = 0;
  char32_t c = 0;
  while (i < shown.size()) {
    NextCodePoint(shown, i, c);
    if (c == '\n') {
      addLine(chars);
      chars = 0;
    } else {
      chars += HalfAdvances(c);
    }
  }
  // No newline ends the last line, so an empty text is still one line high.
  addLine(chars);
  return {widest, static_cast<float>(lines) * lineHeight};
}

Vec2 EstimateTextFit(const Text& text, float maxWidth) {
  const float size = static_cast<float>(std::max(text.fontSize, 0));
  const float lineHeight = size * 1.2f * std::max(0.1f, text.lineSpacing);
  float widest = 0;
  int lines = 0;
  // Greedy wrapping at spaces; an East Asian wide character may break anywhere. A word
  // longer than the width stays whole on its line and makes the text wider than asked.
  float line = 0, word = 0, space = 0;
  bool lineHasWord = false;
  // Places the pending word. With maxWidth 100, a line of 60, a space of 6 and a word of 40 make
  // 106, so the line closes at 60 and the word starts the next one without the space.
  auto endWord = [&] {
    // Returning before space is reset lets several spaces in a row add up.
    if (word <= 0) return;
    if (lineHasWord && maxWidth > 0 && line + space + word > maxWidth) {
      widest = std::max(widest, line);
      ++lines;
      line = word;
    } else {
      line += (lineHasWord ? space : 0) + word;
    }
    lineHasWord = true;
    word = 0;
    space = 0;
  };
  // Spaces at the end of a line add no width, since endWord counts them only in front of a word.
  auto endLine = [&] {
    endWord();
    widest = std::max(widest, line);
    ++lines;
    line = 0;
    space = 0;
    lineHasWord = false;
  };
  const std::string shown = text.visibleText();
  std::size_t i = 0;
  char32_t c = 0;
  while (i < shown.size()) {
    NextCodePoint(shown, i, c);
    if (c == '\n') {
      endLine();
    } else if (c == ' ') {
      endWord();
      space += size * 0.3f;
    } else if (HalfAdvances(c) == 2) {
      // The wide character is placed at once as a word of its own, which allows a break on either
      // side of it.
      endWord();
      word = size;
      endWord();
    } else {
      word += size * Advance(c);
    }
  }
  endLine();
  return {widest, static_cast<float>(lines) * lineHeight};
}

}  // namespace bw
