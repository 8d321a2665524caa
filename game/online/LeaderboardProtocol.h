#pragma once
// The wire format of the leaderboard service: the forms the game posts and how it
// reads the answers. No state and no web calls here; LeaderboardClient sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/web/WebRequest.h"

namespace online {

inline constexpr const char* kScoreTable = "useBrindlewick";
inline constexpr const char* kBoardLimit = "30";

// Races counted since the last confirmed post.
struct RaceCounts {
  int win = 0;
  int lose = 0;
  int fail = 0;
};

struct ScorePostForm {
  std::string playerKey;  // PlayerKey() of the device identifier
  std::string name;
  std::string avatar;
  float bestScore = 0;
  std::string country;
  RaceCounts races;
};

// What the service sees instead of the device identifier: a one-way hash, so the
// identifier (which also keys the save store) never leaves the device.
std::string PlayerKey(const std::string& deviceIdentifier);

// The post's fields in their fixed order; empty name, picture and country go as "Null",
// the score as the nearest integer (half to even).
bw::FormFields ScorePostFields(const ScorePostForm& form);

enum class BoardKind { World, Country, Multiplayer };
const char* BoardScript(BoardKind kind);
bw::FormFields BoardFields(BoardKind kind, const std::string& country);

// The exact text the service answers a stored post with.
bool IsPostConfirmed(std::string_view answer);

struct BoardRow {
  int rank = 0;  // line number + 1; an empty line still takes its number
  std::string name;
  std::string avatar;
  std::string score;  // shown as received
};

// Rows of a board answer; nullopt for "null" or an empty answer. Lines with fewer than
// three fields are outside the format and skipped (their number stays taken).
std::optional<std::vector<BoardRow>> ParseBoard(std::string_view answer);

struct Rival {
  std::string name;
  std::string avatar;
  std::int64_t score = 0;  // the service keeps scores past 2^31
};

// The rows whose score, a whole number, is at least `ownBest`, in answer order. Rows
// whose score is not a whole number are skipped.
std::vector<Rival> ExtractRivals(std::string_view answer, float ownBest);

// A whole decimal number, optionally negative, that fits 64 bits.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);

// Picture addresses worth fetching: http:// or https:// (any case), not "Null".
bool IsPictureAddress(std::string_view address);

}  // namespace online
