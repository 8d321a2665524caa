#pragma once
// What the leaderboard service accepts from a client. Every text that ends up in a
// board answer is capped and loses the characters that separate rows and fields, so
// one player's name can never split or add a row in another player's answer, and is
// well-formed UTF-8, so one player's name can never spoil the answer for every client.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bws {

// The one table name the game sends with every board and score request.
inline constexpr std::string_view kScoreTable = "useBrindlewick";
inline constexpr std::string_view kMissionsTable = "MissionsQuon";
inline constexpr std::string_view kChallengeTable = "ChallengeQuon";

inline constexpr std::size_t kMaxIdBytes = 128;
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kMaxAvatarBytes = 512;
inline constexpr std::size_t kMaxCountryBytes = 8;
inline constexpr int kMaxBoardRows = 100;
// One post adds at most this many races to a counter; a client holds only the races
// played since its last confirmed post.
inline constexpr std::int64_t kMaxRacesPerPost = 10000;
// Scores above this are not a run of this game (and would not fit a float exactly).
inline constexpr std::int64_t kMaxScore = 1'000'000'000'000LL;

// Replaces each malformed stretch of UTF-8 with U+FFFD, one for each maximal part of a
// sequence that could have begun well (the decoders of web browsers count the same way):
// a lone byte, an overlong form, a surrogate or a sequence cut short.
std::string RepairUtf8(std::string_view text);

// RepairUtf8, then drops ";", CR, LF and other control bytes, then cuts to at most maxBytes
// without splitting a character.
std::string CleanText(std::string_view text, std::size_t maxBytes);

// A whole decimal number in [0, max]: optional leading "+" is refused, so are spaces,
// signs, fractions and overflow.
std::optional<std::int64_t> ParseCount(std::string_view text, std::int64_t max);

// "Null" and the empty text both mean "no value".
bool IsNoValue(std::string_view text);

}  // namespace bws
