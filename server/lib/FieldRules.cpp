/*
 * Filters text and reads numbers one byte at a time, keeping no state between calls.
 */
#include "server/lib/FieldRules.h"

namespace bws {

std::string CleanText(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  for (unsigned char c : text) {
    if (c == ';' || c < 0x20 || c == 0x7f) continue;
    out.push_back(static_cast<char>(c));
  }
  if (out.size() <= maxBytes) return out;
  // Here `out` is longer than `maxBytes`, so `out[cut]` exists. With a limit of 3, "abé" (61 62 C3
  // A9) steps back from A9 to C3 and leaves "ab".
  std::size_t cut = maxBytes;
  // Step back over continuation bytes so the cut lands on a character boundary.
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  return out;
}

std::optional<std::int64_t> ParseCount(std::string_view text, std::int64_t max) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so `value` is within `max` before the next multiplication.
    if (value > max) return std::nullopt;
  }
  return value;
}

bool IsNoValue(std::string_view text) { return text.empty() || text == "Null"; }

}  // namespace bws
