/*
 * Turns a ";"-separated record into a checked offer, or rejects it whole with nullopt. Modules
 * trims the stored text and hands it to ReadMission or ReadChallenge with the current limits: the
 * number of mission kinds, or the letters from LettersWithModels. Both readers pass their numbers
 * through Digits, and no state is kept between calls.
 */
#include "game/core/OfferRecords.h"

#include <algorithm>
#include <charconv>

#include "engine/base/Split.h"
#include "game/core/Modules.h"

namespace OfferRecords {

std::string Trim(const std::string& text) {
  const auto blank = [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::optional<int> Digits(std::string_view field) {
  if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int v = 0;
  // A long run of digits passes the test above, but 99999999999 does not fit an int and is refused
  // here through ec.
  const auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (ec != std::errc{} || p != field.data() + field.size()) return std::nullopt;
  return v;
}

std::optional<MissionOffer> ReadMission(const std::string& record, int missionKinds) {
  const auto f = bw::Split(record, ';');
  // The first two fields must exist but are not read: "a;b;2;10;0;500" means kind 2, count 10,
  // reward 0, amount 500.
  if (f.size() != 6) return std::nullopt;
  const auto kind = Digits(f[2]), count = Digits(f[3]), reward = Digits(f[4]), amount = Digits(f[5]);
  if (!kind || !count || !reward || !amount) return std::nullopt;
  // Only upper bounds are needed for the kinds, since Digits accepts no minus sign.
  if (*kind >= missionKinds || *count < 1 || *reward >= kRewardKinds) return std::nullopt;
  return MissionOffer{*kind, *count, *reward, *amount, std::string(f[3]), std::string(f[5])};
}

std::optional<ChallengeOffer> ReadChallenge(const std::string& record, const std::vector<std::string>& letters) {
  const auto f = bw::Split(record, ';');
  if (f.size() != 5 || f[2].empty()) return std::nullopt;
  for (char c : f[2])
    if (std::find(letters.begin(), letters.end(), std::string(1, c)) == letters.end()) return std::nullopt;
  const auto reward = Digits(f[3]);
  const auto range = bw::Split(f[4], ',');
  if (!reward || *reward >= kRewardKinds || range.size() != 2) return std::nullopt;
  const auto lo = Digits(range[0]), hi = Digits(range[1]);
  if (!lo || !hi || *hi <= *lo) return std::nullopt;
  return ChallengeOffer{std::string(f[2]), *reward, *lo, *hi};
}

std::vector<std::string> LettersWithModels() {
  std::vector<std::string> out;
  // ReadChallenge compares single characters, so a value longer than one character never matches.
  for (const auto& c : Modules::listChallenge)
    if (c.model && !c.value.empty()) out.push_back(c.value);
  return out;
}

}  // namespace OfferRecords
