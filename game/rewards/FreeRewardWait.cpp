/*
 * Works out how far a free-reward wait has come and keeps its starting stamp in the preferences.
 * UpdateFreeRewardWait reads the clock once, loads the stamp and passes both to a judging function
 * that touches no storage. It writes back only when the wait restarts or the stamp has no UTC
 * entry yet.
 */
#include "game/rewards/FreeRewardWait.h"

#include <charconv>
#include <cstdint>

#include "engine/prefs/PrefStore.h"
#include "game/core/Modules.h"

FreeRewardWait JudgeFreeRewardWait(std::optional<rewards::UtcSeconds> stamp, rewards::UtcSeconds now,
                                   int secondsCooldown) {
  FreeRewardWait w;
  // From here on the stamp holds a value, so the subtraction below is valid; a restarted wait has
  // zero elapsed seconds and a fill of 0.
  if (!stamp || *stamp > now) {
    w.restamp = true;
    stamp = now;
  }
  if (secondsCooldown <= 0) {
    w.ready = true;
    w.fill = 1;
    return w;
  }
  const auto elapsed = (now - *stamp).count();
  if (elapsed >= secondsCooldown) {
    w.ready = true;
    w.fill = 1;
  } else {
    // With a cool-down of 15 and 6 seconds elapsed the fill is 0.4.
    w.fill = static_cast<float>(static_cast<double>(elapsed) / secondsCooldown);
  }
  return w;
}

std::optional<rewards::UtcSeconds> LoadFreeRewardStamp(const std::string& prefix) {
  const bw::PrefStore& store = bw::Prefs();
  if (auto text = store.GetString(prefix + "Utc")) {
    std::int64_t seconds = 0;
    const char* end = text->data() + text->size();
    auto [p, ec] = std::from_chars(text->data(), end, seconds);
    // The whole text must be a number: "12x" stops before the end and counts as no stamp, without
    // falling back to the local parts.
    if (ec == std::errc() && p == end && seconds >= 0) return rewards::UtcSeconds(std::chrono::seconds(seconds));
    return std::nullopt;
  }
  if (!store.HasKey(prefix + "Year")) return std::nullopt;
  return rewards::LocalToUtc(Modules::LoadOldDateTime(prefix));
}

void SaveFreeRewardStamp(const std::string& prefix, rewards::UtcSeconds now) {
  bw::PrefStore& store = bw::Prefs();
  bw::PrefTransaction batch(store);
  Modules::SaveNewDateTime(prefix);
  store.SetString(prefix + "Utc", std::to_string(now.time_since_epoch().count()));
  batch.Commit();
}

FreeRewardWait UpdateFreeRewardWait(const std::string& prefix, int secondsCooldown) {
  const rewards::UtcSeconds now = rewards::UtcNow();
  const std::optional<rewards::UtcSeconds> stamp = LoadFreeRewardStamp(prefix);
  const FreeRewardWait w = JudgeFreeRewardWait(stamp, now, secondsCooldown);
  // A missing stamp sets restamp, so the other branch can read the stamp without checking it.
  if (w.restamp) {
    SaveFreeRewardStamp(prefix, now);
  } else if (!bw::Prefs().HasKey(prefix + "Utc")) {
    // The first-start stamp keeps its wait, from now on in UTC.
    bw::Prefs().SetString(prefix + "Utc", std::to_string(stamp->time_since_epoch().count()));
  }
  return w;
}
