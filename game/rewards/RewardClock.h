#pragma once
// Wall-clock time for the free-reward waits. Stamps are compared as UTC seconds so a
// daylight-saving change or a new time zone does not look like time running backwards.
#include <chrono>
#include <functional>
#include <optional>

#include "engine/time/Calendar.h"

namespace rewards {

using UtcSeconds = std::chrono::sys_seconds;

// The system clock unless a test has set its own.
UtcSeconds UtcNow();
// An empty function restores the system clock.
void SetUtcNowProvider(std::function<UtcSeconds()> provider);

// A local date and time of this machine's time zone as UTC; nullopt for an impossible date.
std::optional<UtcSeconds> LocalToUtc(const bw::DateTime& local);

}  // namespace rewards
