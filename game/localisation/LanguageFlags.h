#pragma once
// The languages' flags, drawn in code and offered as sprites "flag_EN", "flag_RU" ... so
// the scene's resource list can name them like any other sprite.
#include <memory>
#include <string_view>

namespace bw {
class Sprite;
}

inline constexpr int kFlagWidth = 48;
inline constexpr int kFlagHeight = 32;

// The flag of a language code of the table, or null for any other code.
std::shared_ptr<bw::Sprite> MakeLanguageFlag(std::string_view code);
