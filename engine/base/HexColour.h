#pragma once
// Colours written as hex digits, read the same way by the content files and the text markup.
#include <string_view>

#include "engine/base/Math.h"
#include "engine/base/Percent.h"

namespace bw {

// "RRGGBB" or "RRGGBBAA" (and, with `shortForms`, "RGB" and "RGBA", each digit doubled);
// alpha is 1 when absent. False leaves `out` alone.
inline bool ParseHexColour(std::string_view hex, Color& out, bool shortForms) {
  const std::size_t n = hex.size();
  const bool isShort = n == 3 || n == 4;
  if (!(n == 6 || n == 8 || (shortForms && isShort))) return false;
  for (char c : hex)
    if (HexDigit(c) < 0) return false;
  float channel[4] = {1, 1, 1, 1};
  const std::size_t count = isShort ? n : n / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const int v = isShort ? HexDigit(hex[i]) * 17 : HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]);
    channel[i] = static_cast<float>(v) / 255.0f;
  }
  out = {channel[0], channel[1], channel[2], channel[3]};
  return true;
}

}  // namespace bw
