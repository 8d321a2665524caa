#pragma once
// How much room a text takes, in canvas units, for layouts that size themselves by
// their texts. The windowed renderer installs a measure that shapes the text with
// its real faces; without one (headless) an estimate stands in: half the font size
// a character (a whole one for East Asian wide characters), 1.2 times the font size a
// line, wrapped at maxWidth.
#include <functional>

#include "engine/base/Math.h"

namespace bw {

class Text;

// maxWidth <= 0: no wrapping.
using TextMeasure = std::function<Vec2(const Text& text, float maxWidth)>;

// An empty function puts the estimate back.
void SetTextMeasure(TextMeasure measure);
Vec2 MeasureText(const Text& text, float maxWidth = 0);
bool TextMeasureInstalled();
// The headless estimate.
Vec2 EstimateTextSize(const Text& text, float maxWidth);
// A stricter estimate for checking that a text fits: capitals take 0.62 of the font
// size, lines wrap only at spaces (an East Asian wide character anywhere), and a word
// longer than maxWidth keeps its width, so a word that cannot fit shows as too wide.
Vec2 EstimateTextFit(const Text& text, float maxWidth);

}  // namespace bw
