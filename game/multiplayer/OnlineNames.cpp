/*
 * Checks, repairs, joins and splits the names used in online play. IsValid and Clean share one
 * character rule, which keeps ";" out of names so that a list joined with it splits back into the
 * same names.
 */
#include "game/multiplayer/OnlineNames.h"

#include "game/core/SaveLoadData.h"

namespace OnlineNames {

bool IsValid(std::string_view name) {
  if (name.empty() || name.size() > kMaxLength) return false;
  for (char c : name) {
    if (c == ';' || SaveLoadData::AlphabetIndex(c) < 0) return false;
  }
  return true;
}

std::string Clean(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (out.size() >= kMaxLength) break;
    if (c != ';' && SaveLoadData::AlphabetIndex(c) >= 0) out += c;
  }
  return out;
}

std::string Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string ImportDataArray(const std::vector<std::string>& listInput, std::string_view charSplit) {
  std::string out;
  for (std::size_t i = 0; i < listInput.size(); ++i) {
    if (i) out += charSplit;
    out += listInput[i];
  }
  return out;
}

std::vector<std::string> ExportDataArray(std::string_view dataInput, std::string_view charSplit) {
  std::vector<std::string> out;
  std::string part;
  for (char c : dataInput) {
    if (charSplit.find(c) != std::string_view::npos) {
      // A moved-from string has no specified content, so it is cleared before the next part is
      // collected.
      out.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part is added even when empty: "a;" gives "a" and "", and an empty input gives one
  // empty part, not an empty list.
  out.push_back(std::move(part));
  return out;
}

}  // namespace OnlineNames
