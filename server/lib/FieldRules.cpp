#include "server/lib/FieldRules.h"

#include <algorithm>

namespace bws {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Bytes that continue a sequence begun by `lead`: how many, and the range the first one
// must fall in (the ones after it are 80..BF); 0 for a byte no sequence begins with.
struct Lead {
  int more;
  unsigned char low, high;
};
Lead LeadOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c == 0xE0) return {2, 0xA0, 0xBF};  // below A0: overlong
  if (c == 0xED) return {2, 0x80, 0x9F};  // above 9F: a surrogate
  if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF};
  if (c == 0xF0) return {3, 0x90, 0xBF};  // below 90: overlong
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  if (c == 0xF4) return {3, 0x80, 0x8F};  // above 8F: past U+10FFFF
  return {0, 0, 0};
}

}  // namespace

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const Lead lead = LeadOf(c);
    std::size_t end = i + 1;  // past the well-begun part
    bool whole = lead.more > 0;
    for (int k = 0; k < lead.more; ++k, ++end) {
      if (end >= text.size()) {
        whole = false;
        break;
      }
      const auto cc = static_cast<unsigned char>(text[end]);
      const unsigned char low = k == 0 ? lead.low : 0x80, high = k == 0 ? lead.high : 0xBF;
      if (cc < low || cc > high) {
        whole = false;
        break;
      }
    }
    if (whole) {
      out.append(text.substr(i, end - i));
    } else {
      out.append(kReplacement);  // the byte that broke the sequence starts afresh
    }
    i = end;
  }
  return out;
}

std::string CleanText(std::string_view text, std::size_t maxBytes) {
  const std::string repaired = RepairUtf8(text);
  std::string out;
  out.reserve(std::min(repaired.size(), maxBytes));
  for (unsigned char c : repaired) {
    if (c == ';' || c < 0x20 || c == 0x7f) continue;
    out.push_back(static_cast<char>(c));
  }
  if (out.size() <= maxBytes) return out;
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
