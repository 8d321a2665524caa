#pragma once
// Mission and challenge records as the web service sends them and the save store keeps
// them: ";"-separated fields. Reading checks every field the game relies on, so a record
// that would index past a list, count to nothing or spell a letter without a model is
// simply "no offer".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MissionOffer {
  int itemKind = 0;     // index into Modules::listMissions
  int itemCount = 0;    // items to collect in one run, at least 1
  int rewardKind = 0;   // 0 coins, 1 keys, 2 hoverboards, 3 head starts, 4 score boosters
  int rewardAmount = 0;
  std::string countText, amountText;  // the fields as shown after "x"
};

struct ChallengeOffer {
  std::string word;  // every letter has a model
  int rewardKind = 0;
  int rewardMin = 0, rewardMax = 0;  // the amount is drawn from [min, max)
};

namespace OfferRecords {
inline constexpr int kRewardKinds = 5;
// The text without the line ends and spaces a web answer may carry around it.
std::string Trim(const std::string& text);
// Digits only (at least one, no sign), within int.
std::optional<int> Digits(std::string_view field);
// Exactly 6 fields; the kind within `missionKinds`; a count of at least 1.
std::optional<MissionOffer> ReadMission(const std::string& record, int missionKinds);
// Exactly 5 fields; a non-empty word whose letters are all in `letters`; min < max.
std::optional<ChallengeOffer> ReadChallenge(const std::string& record, const std::vector<std::string>& letters);
// The letters that have a model in Modules::listChallenge.
std::vector<std::string> LettersWithModels();
}  // namespace OfferRecords
