#pragma once
// Mission and challenge records the service hands out, one a day from the operator's
// list. The game reads fixed fields of a record, so a record is checked before it is
// stored rather than when a game trips over it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/lib/ScoreStore.h"

namespace bws {

inline constexpr std::size_t kMaxOfferBytes = 200;
inline constexpr int kRewardKinds = 5;  // coins, keys, hoverboards, head starts, boosters

// Empty when the record is sound, otherwise why not.
std::string CheckOffer(OfferKind kind, std::string_view record);

// The record for the given day number (days since 1970-01-01 UTC); empty list -> "null".
std::string OfferForDay(const std::vector<std::string>& records, std::int64_t day);

// Days since 1970-01-01 in UTC for a Unix time in seconds.
std::int64_t DayNumber(std::int64_t unixSeconds);

}  // namespace bws
