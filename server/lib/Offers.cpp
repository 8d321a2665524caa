/*
 * Checks mission and challenge records and picks one from a list by day number. CheckOffer stops
 * at the first problem and returns its text, so each later check can rely on the earlier ones.
 * DayNumber feeds OfferForDay, which walks the list in order and starts over after the last
 * record.
 */
#include "server/lib/Offers.h"

#include <optional>

#include "engine/base/Split.h"
#include "server/lib/FieldRules.h"

namespace bws {
namespace {

using bw::Split;

bool IsDigits(std::string_view text, std::int64_t max = 1'000'000'000) {
  return ParseCount(text, max).has_value();
}

}  // namespace

std::vector<std::string> DefaultOffers(OfferKind kind) {
  if (kind == OfferKind::Missions) {
    return {"1;Coin hunter;0;100;0;500", "2;Key keeper;1;3;1;2", "3;Sneaker run;2;5;3;1",
            "4;Magnet day;3;4;2;1"};
  }
  return {"1;Word of the day;RUN;0;100,200", "2;Word of the day;JUMP;1;1,3",
          "3;Word of the day;SKATE;4;1,2"};
}

std::string CheckOffer(OfferKind kind, std::string_view record) {
  if (record.empty()) return "the record is empty";
  if (record.size() > kMaxOfferBytes) return "the record is longer than 200 bytes";
  // Unsigned, so UTF-8 bytes from 0x80 up are not taken for negative values below 0x20.
  for (unsigned char c : record) {
    if (c < 0x20 || c == 0x7f) return "the record holds a control character";
  }
  auto fields = Split(record, ';');
  if (kind == OfferKind::Missions) {
    if (fields.size() != 6) return "a mission has exactly 6 fields";
    for (int i : {2, 3, 5}) {
      if (!IsDigits(fields[i])) return "fields 3, 4 and 6 of a mission are whole numbers";
    }
    auto reward = ParseCount(fields[4], kRewardKinds - 1);
    if (!reward) return "field 5 of a mission is a reward kind from 0 to 4";
    // The dereference relies on the loop above having parsed this field with the same maximum.
    if (*ParseCount(fields[3], 1'000'000'000) == 0) return "a mission asks for at least one item";
    return {};
  }
  if (fields.size() != 5) return "a challenge has exactly 5 fields";
  if (fields[2].empty()) return "field 3 of a challenge is the word to collect";
  for (char c : fields[2]) {
    if (c < 'A' || c > 'Z') return "the word of a challenge is made of the letters A to Z";
  }
  if (!ParseCount(fields[3], kRewardKinds - 1)) return "field 4 of a challenge is a reward kind from 0 to 4";
  auto range = Split(fields[4], ',');
  if (range.size() != 2 || !IsDigits(range[0]) || !IsDigits(range[1])) {
    return "field 5 of a challenge is min,max";
  }
  // Equal bounds are refused too: "1,3" passes and "3,3" doesn't.
  if (*ParseCount(range[0], 1'000'000'000) >= *ParseCount(range[1], 1'000'000'000)) {
    return "the reward's min must be below its max";
  }
  return {};
}

std::string OfferForDay(const std::vector<std::string>& records, std::int64_t day) {
  if (records.empty()) return "null";
  auto n = static_cast<std::int64_t>(records.size());
  // The remainder of a negative day is negative, hence the added n: day -1 of 4 records gives -1,
  // then 3, the last record.
  return records[static_cast<std::size_t>(((day % n) + n) % n)];
}

std::int64_t DayNumber(std::int64_t unixSeconds) {
  std::int64_t day = unixSeconds / 86400;
  // Division truncates toward zero, so times before 1970 need rounding down: -1 second gives 0
  // with remainder -1, hence day -1.
  if (unixSeconds % 86400 < 0) --day;
  return day;
}

}  // namespace bws
