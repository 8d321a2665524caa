/*
 * Looks up each setting in the process environment and falls back to a built-in default, with no
 * caching between calls.
 */
#include "game/core/GameSettings.h"

#include <cstdlib>

namespace {
// A variable that is set but empty counts as unset, so it gives the fallback. The result is a
// copy, independent of the buffer getenv returns.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}
}  // namespace

std::string GameSettings::LeaderboardHost() { return Env("BRINDLEWICK_HOST", "http://127.0.0.1:8765"); }
std::string GameSettings::StoreLink() { return Env("BRINDLEWICK_STORE_LINK", "http://127.0.0.1:8765/store/brindlewick"); }
std::string GameSettings::IconLink() { return Env("BRINDLEWICK_ICON_LINK", "http://127.0.0.1:8765/static/icon.png"); }
std::string GameSettings::ChangeLink() { return Env("BRINDLEWICK_CHANGE_LINK", "http://127.0.0.1:8765/go.php?to="); }
std::string GameSettings::ShortLink() { return Env("BRINDLEWICK_SHORT_LINK", "http://127.0.0.1:8765/page"); }
std::string GameSettings::PrivacyPolicyLink() { return Env("BRINDLEWICK_PRIVACY_LINK", "http://127.0.0.1:8765/privacy"); }
std::string GameSettings::InitialSaveKey() { return Env("BRINDLEWICK_SAVE_KEY", "b7w2k9"); }
