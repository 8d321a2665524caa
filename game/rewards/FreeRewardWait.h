#pragma once
// The wait between two free rewards, kept apart from the boxes so it can be judged on
// its own: a stamp of when the wait began, the present time and the cool-down.
#include <optional>
#include <string>

#include "game/rewards/RewardClock.h"

struct FreeRewardWait {
  bool ready = false;    // the wait is over: the video button works
  float fill = 0;        // progress 0..1
  bool restamp = false;  // the stamp is missing, unreadable or ahead of now: start again from now
};

// A stamp ahead of now (the clock was set back) restarts the wait; nothing is taken
// away. A cool-down of zero or less never makes the player wait.
FreeRewardWait JudgeFreeRewardWait(std::optional<rewards::UtcSeconds> stamp, rewards::UtcSeconds now,
                                   int secondsCooldown);

// The stamp of a free reward ("GetKey", "GetSkis"): kept as UTC seconds under
// prefix + "Utc", and as the local date parts the rest of the game reads. A stamp with
// only the local parts (written at first start) is read through the local time zone.
std::optional<rewards::UtcSeconds> LoadFreeRewardStamp(const std::string& prefix);
void SaveFreeRewardStamp(const std::string& prefix, rewards::UtcSeconds now);
// Judges the wait of the stamp under `prefix` at rewards::UtcNow() and writes the stamp
// anew when the wait restarts (or, once, in UTC for a stamp with only local parts).
FreeRewardWait UpdateFreeRewardWait(const std::string& prefix, int secondsCooldown);
