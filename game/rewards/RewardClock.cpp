/*
 * Supplies the present time in whole UTC seconds, from a replaceable provider or the system clock,
 * and converts local calendar times to the same scale.
 */
#include "game/rewards/RewardClock.h"

#include <ctime>

namespace rewards {
namespace {
std::function<UtcSeconds()>& Provider() {
  // Being local to the function, the provider is built on first use, even by a call during static
  // initialisation.
  static std::function<UtcSeconds()> provider;
  return provider;
}
}  // namespace

UtcSeconds UtcNow() {
  if (Provider()) return Provider()();
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

void SetUtcNowProvider(std::function<UtcSeconds()> provider) { Provider() = std::move(provider); }

std::optional<UtcSeconds> LocalToUtc(const bw::DateTime& local) {
  if (!bw::IsValidDateTime(local)) return std::nullopt;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so May 2024 becomes 124 and 4.
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the zone's own rule for that date
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return UtcSeconds(std::chrono::seconds(t));
}

}  // namespace rewards
