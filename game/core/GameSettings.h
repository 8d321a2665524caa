#pragma once
// Settings the operator supplies: where the services live and the store links.
// Each can be moved with an environment variable (named beside it).
#include <string>

struct GameSettings {
  // BRINDLEWICK_HOST: the leaderboard, missions and challenges web service.
  static std::string LeaderboardHost();
  // BRINDLEWICK_STORE_LINK, BRINDLEWICK_ICON_LINK, BRINDLEWICK_CHANGE_LINK, BRINDLEWICK_SHORT_LINK.
  static std::string StoreLink();
  static std::string IconLink();
  static std::string ChangeLink();
  static std::string ShortLink();
  // BRINDLEWICK_PRIVACY_LINK: the privacy-policy page the settings box opens.
  static std::string PrivacyPolicyLink();
  // BRINDLEWICK_SAVE_KEY: the save-store key used until the device's key is known, and
  // for devices without an identifier. Changing it makes such devices' saves unreadable.
  static std::string InitialSaveKey();
};
