// The leaderboard service's field checks on posted form bodies: every field of any body
// is cleaned to its limit and to well-formed UTF-8, and counts stay within theirs. (The
// handlers' own reading of a request lives behind the HTTP server; this covers the rules
// they apply.)
#include <string>
#include <string_view>

#include "engine/base/Utf8.h"
#include "fuzz/FuzzSupport.h"
#include "server/lib/FieldRules.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = bwfuzz::AsText(data, size);
  const std::size_t limits[] = {bws::kMaxIdBytes, bws::kMaxNameBytes, bws::kMaxAvatarBytes, bws::kMaxCountryBytes};
  const std::int64_t counts[] = {bws::kMaxScore, bws::kMaxRacesPerPost, bws::kMaxBoardRows};
  std::size_t field = 0;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view value = eq == std::string_view::npos ? pair : pair.substr(eq + 1);

    const std::size_t limit = limits[field % 4];
    const std::string clean = bws::CleanText(value, limit);
    FuzzCheck(clean.size() <= limit, "a cleaned field keeps its limit");
    FuzzCheck(bws::CleanText(clean, limit) == clean, "cleaning twice changes nothing");
    FuzzCheck(bw::IsValidUtf8(clean), "a cleaned field is well-formed UTF-8");
    FuzzCheck(bws::RepairUtf8(value) == value || !bw::IsValidUtf8(value), "well-formed text is left alone");
    const std::int64_t max = counts[field % 3];
    if (const auto n = bws::ParseCount(value, max)) FuzzCheck(*n >= 0 && *n <= max, "a count is within its limit");
    (void)bws::IsNoValue(value);
    ++field;
  }
  return 0;
}
