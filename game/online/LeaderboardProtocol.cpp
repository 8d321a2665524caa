/*
 * Builds the forms for the leaderboard service and turns its text answers into rows. An answer is
 * split into lines and each line at semicolons into name, picture and score; board rows keep the
 * score as text, while rivals need it as a number. Both readers treat an empty answer and "null"
 * as no board. Nothing is kept between calls.
 */
#include "game/online/LeaderboardProtocol.h"

#include <charconv>
#include <cmath>

#include "engine/base/Split.h"
#include "engine/web/WebClient.h"
#include "game/online/Sha256.h"

namespace online {
namespace {

std::string OrNull(const std::string& text) { return text.empty() ? std::string("Null") : text; }

using bw::Split;

// Lines of an answer; a final line feed ends the last line rather than starting one.
std::vector<std::string_view> Lines(std::string_view text) {
  auto lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool NoBoard(std::string_view answer) { return answer.empty() || answer == "null"; }

}  // namespace

std::string PlayerKey(const std::string& deviceIdentifier) {
  // Keeps 40 of the digest's 64 hex digits, which is 160 bits. The prefix and the length are part
  // of the player's identity: changing either gives each device a new key.
  return Sha256Hex("brindlewick-leaderboard:" + deviceIdentifier).substr(0, 40);
}

// A best score that is not finite goes out as 0. Ties round to even: 2.5 is sent as 2 and 3.5 as
// 4.
bw::FormFields ScorePostFields(const ScorePostForm& form) {
  // Decimal text without a locale: std::to_string of an integer never groups digits.
  long long score = std::isfinite(form.bestScore) ? static_cast<long long>(std::nearbyint(form.bestScore)) : 0;
  return {
      {"table", kScoreTable},
      {"idUser", form.playerKey},
      {"name", OrNull(form.name)},
      {"avatar", OrNull(form.avatar)},
      {"score", std::to_string(score)},
      {"country", OrNull(form.country)},
      {"win", std::to_string(form.races.win)},
      {"lose", std::to_string(form.races.lose)},
      {"fail", std::to_string(form.races.fail)},
  };
}

const char* BoardScript(BoardKind kind) {
  switch (kind) {
    case BoardKind::World: return "GetScoreKx.php";
    case BoardKind::Country: return "GetScoreCountryKx.php";
    case BoardKind::Multiplayer: return "GetDataMultiplayerKx.php";
  }
  // Reached only by a value outside the enumerators, which gets the world board.
  return "GetScoreKx.php";
}

bw::FormFields BoardFields(BoardKind kind, const std::string& country) {
  bw::FormFields fields{{"table", kScoreTable}, {"limit", kBoardLimit}};
  if (kind == BoardKind::Country) fields.emplace_back("country", OrNull(country));
  return fields;
}

bool IsPostConfirmed(std::string_view answer) { return answer == "Done"; }

std::optional<std::vector<BoardRow>> ParseBoard(std::string_view answer) {
  if (NoBoard(answer)) return std::nullopt;
  std::vector<BoardRow> rows;
  auto lines = Lines(answer);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Accepts lines ending in CR LF; otherwise the carriage return would stay in the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    auto fields = Split(line, ';');
    if (fields.size() < 3) continue;
    // The rank comes from the line's index, not from the rows kept: with "a;x;9", an empty line
    // and "b;y;7", the ranks are 1 and 3.
    rows.push_back(BoardRow{static_cast<int>(i) + 1, std::string(fields[0]), std::string(fields[1]),
                            std::string(fields[2])});
  }
  return rows;
}

std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" stops at the "a" and fails, as do "+5", a leading space
  // and a number past 64 bits.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<Rival> ExtractRivals(std::string_view answer, float ownBest) {
  std::vector<Rival> rivals;
  if (NoBoard(answer)) return rivals;
  for (auto line : Lines(answer)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    auto fields = Split(line, ';');
    if (fields.size() < 3) continue;
    auto score = ParseWholeNumber(fields[2]);
    if (!score) continue;
    if (static_cast<float>(*score) >= ownBest) {
      rivals.push_back(Rival{std::string(fields[0]), std::string(fields[1]), *score});
    }
  }
  return rivals;
}

bool IsPictureAddress(std::string_view address) {
  if (address == "Null") return false;
  return bw::IsWebUrl(address);
}

}  // namespace online
