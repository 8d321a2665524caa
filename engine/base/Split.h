#pragma once
// Splitting texts of fields and rows (board answers, offer records), header-only so the
// servers use it without the engine.
#include <string_view>
#include <vector>

namespace bw {

// Every part between separators, empty ones included: "a;;b" is {"a", "", "b"}.
inline std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace bw
