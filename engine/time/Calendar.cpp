/*
 * Gregorian month lengths and date checks, plus a local clock that asks one replaceable function
 * shared by the whole program and reads the system time while that is empty.
 */
#include "engine/time/Calendar.h"

#include <algorithm>
#include <ctime>

namespace bw {
namespace {
std::function<DateTime()>& Provider() {
  static std::function<DateTime()> provider;
  return provider;
}
}  // namespace

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Century years are leap only when divisible by 400: 2000 gives 29, 1900 gives 28.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

bool IsValidDateTime(const DateTime& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 &&
         d.second >= 0 && d.second < 60;
}

DateTime LocalNow() {
  if (Provider()) return Provider()();
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0; a leap second's 60 becomes 59, which
  // IsValidDateTime accepts.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59)};
}

void SetLocalNowProvider(std::function<DateTime()> provider) { Provider() = std::move(provider); }
const std::function<DateTime()>& LocalNowProvider() { return Provider(); }

}  // namespace bw
