#pragma once
// The local date and time, with a provider tests can replace.
#include <functional>

namespace bw {

struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Days in a month of the Gregorian calendar; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
bool IsValidDateTime(const DateTime& d);

DateTime LocalNow();
// Replaces where LocalNow reads from; an empty function restores the system clock.
void SetLocalNowProvider(std::function<DateTime()> provider);
// The provider in force (empty: the system clock), to put it back after a while.
const std::function<DateTime()>& LocalNowProvider();

}  // namespace bw
