#pragma once
// How much room a text takes, in canvas units, for layouts that size themselves by
// their texts. The windowed renderer installs a measure that shapes the text with
// its real faces; without one (headless) an estimate stands in: half the font size a
// character (0.62 for capitals, a whole one for East Asian wide characters), 1.2 times
// the font size a line, wrapped at spaces to maxWidth (a longer word keeps its width).
#include <functional>

#include "engine/base/Math.h"

namespace bw {

class Text;

// maxWidth <= 0: no wrapping.
using TextMeasure = std::function<Vec2(const Text& text, float maxWidth)>;

// An empty function puts the estimate back.
void SetTextMeasure(TextMeasure measure);
Vec2 MeasureText(const Text& text, float maxWidth = 0);
// The headless estimate.
Vec2 EstimateTextSize(const Text& text, float maxWidth);

}  // namespace bw
