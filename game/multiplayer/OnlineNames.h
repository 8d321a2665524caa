#pragma once
// Online player and room names. They travel in the ";"-joined player list, are saved in
// the save store and are shown on labels, so they keep to the save store's letters
// without its ";" separator, and to a length a label can show.
#include <string>
#include <string_view>
#include <vector>

namespace OnlineNames {

inline constexpr std::size_t kMaxLength = 16;

// Digits, letters and "-.,/", 1 to kMaxLength of them.
bool IsValid(std::string_view name);
// The name's letters that may stand in a name, cut to kMaxLength; "" when none.
std::string Clean(std::string_view name);
// Without leading and trailing white space.
std::string Trim(std::string_view text);

// The items joined by `charSplit`, none after the last; an empty list gives "".
std::string ImportDataArray(const std::vector<std::string>& listInput, std::string_view charSplit);
// Split at any of the characters of `charSplit`; empty parts stay.
std::vector<std::string> ExportDataArray(std::string_view dataInput, std::string_view charSplit);

}  // namespace OnlineNames
