/*
 * Ties fields of Modules to preference keys through one table of entries, each with a function
 * that turns the field into text and one that reads it back. Saving finds the entry by the field's
 * address, encodes the current value and hands it to SaveLoadData; loading walks the table one
 * stage at a time and decodes the stored text or the fallback. The entries refer to the Modules
 * fields themselves, so loading writes straight into game state.
 */
#include "game/core/SavedValues.h"

#include <stdexcept>

#include "engine/base/Math.h"
#include "engine/base/Split.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"

namespace SavedValues {
namespace {

// An empty list gives "", which Load cannot tell from an absent value, so it comes back as the
// entry's fallback. An item holding ';' would come back as several.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ';';
    out += items[i];
  }
  return out;
}

// Widened to double first, so the product is not rounded to float: 12.3456 gives "12346", which
// ParseThousandths reads back as 12.346.
std::string Thousandths(float point) { return std::to_string(bw::RoundToInt64(static_cast<double>(point) * 1000.0)); }

// Takes the sign off, parses the rest and puts the sign back: "-1500" becomes "1500", then 1.5,
// then -1.5.
float ParseThousandths(std::string text) {
  if (text.empty()) text = "0";
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    std::erase(text, '-');
  }
  const float value = static_cast<float>(Modules::IntParseFast(text)) / 1000.0f;
  return negative ? -value : value;
}

// The lambdas refer to the caller's variable, not to a copy, so it must live as long as the entry
// is used; the static fields of Modules do.
Entry Int(const char* key, int& field, const char* fallback, Stage stage) {
  return {key, &field, fallback, true, stage, [&field] { return std::to_string(field); },
          [&field](const std::string& s) { field = Modules::IntParseFast(s); }};
}

Entry Text(const char* key, std::string& field, const char* fallback, Stage stage) {
  return {key, &field, fallback, true, stage, [&field] { return field; },
          [&field](const std::string& s) { field = s; }};
}

Entry List(const char* key, std::vector<std::string>& field, const char* fallback, Stage stage) {
  return {key, &field, fallback, true, stage, [&field] { return Join(field); },
          [&field](const std::string& s) { field = Fields(s); }};
}

Entry Point(const char* key, float& field, Stage stage) {
  return {key, &field, "0", true, stage, [&field] { return Thousandths(field); },
          [&field](const std::string& s) { field = ParseThousandths(s); }};
}

// Entries of one stage load in the order they stand here. Of returns the first entry with a
// matching address, so a second entry for the same field would not be reached through Save.
std::vector<Entry> Build() {
  using M = Modules;
  using S = Stage;
  std::vector<Entry> t;
  // The best score is saved rounded; absent, the program's own default stays.
  t.push_back({"SaveScore", &M::totalScore, "", true, S::Totals,
               [] { return std::to_string(bw::RoundToInt(M::totalScore)); },
               [](const std::string& s) {
                 // The empty fallback arrives here as "", which tells an absent score from a saved
                 // "0".
                 if (!s.empty()) M::totalScore = static_cast<float>(M::IntParseFast(s));
               }});
  // Renaming a key makes values already stored under the old name read as absent, so the player
  // would fall back to the defaults.
  t.push_back(Int("SaveCoin", M::totalCoin, "0", S::Totals));
  t.push_back(Int("SaveKey", M::totalKey, "0", S::Totals));
  t.push_back(Int("SaveSkis", M::totalSkis, "5", S::Totals));
  t.push_back(Int("SaveHeadStart", M::totalHeadStart, "3", S::Totals));
  t.push_back(Int("SaveScoreBooster", M::totalScoreBooster, "0", S::Totals));
  t.push_back(Text("SaveBodyHero", M::codeHeroUse, "001", S::Totals));
  t.push_back(Text("SaveSkisHero", M::codeSkisUse, "001", S::Totals));
  t.push_back(Int("SaveLevelRocket", M::levelUpgradeRocket, "0", S::Totals));
  t.push_back(Int("SaveLevelPower", M::levelUpgradePower, "0", S::Totals));
  t.push_back(Int("SaveLevelMagnet", M::levelUpgradeMagnet, "0", S::Totals));
  t.push_back(Int("SaveLevelXPoint", M::levelUpgradeXPoint, "0", S::Totals));
  t.push_back(Int("SaveLevelCable", M::levelUpgradeCable, "0", S::Totals));
  t.push_back(Int("SaveLevelSkis", M::levelUpgradeSkis, "0", S::Totals));
  t.push_back(List("SaveHeroUnlock", M::listHeroUnlock, "001", S::Totals));
  t.push_back(List("SaveSkisUnlock", M::listSkisUnlock, "001", S::Totals));
  t.push_back(Text("SaveBonusFacebook", M::bonusFacebook, "No", S::Totals));
  t.push_back(Int("SaveCheckLanguage", M::autoCheckLang, "1", S::Totals));

  // The language is chosen from its code by the language rules at loading.
  t.push_back({"SaveSetLanguage", &M::indexLanguage, "", true, S::Manual,
               [] {
                 // The list of codes is empty until the language table is loaded; without this
                 // call a save could write "EN" whatever the language.
                 AllLanguages::EnsureLoaded();
                 const auto& codes = AllLanguages::listLangShort;
                 const int i = M::indexLanguage;
                 return i >= 0 && i < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(i)]
                                                                      : std::string("EN");
               },
               [](const std::string&) {}});
  t.push_back(Int("SaveSetVolumeBG", M::volumeBackground, "1", S::Settings));
  t.push_back(Int("SaveSetVolumeAT", M::volumeAction, "1", S::Settings));
  t.push_back(Int("SaveReducedEffect", M::reducedEffect, "0", S::Settings));
  t.push_back(Int("SaveSkyEffect", M::skyEffect, "0", S::Manual));
  t.push_back(Int("SaveSensitivity", M::valueSensitivity, "60", S::Settings));
  t.push_back(Int("SaveCountryEnemy", M::countryEnemy, "1", S::Settings));
  t.push_back(Int("SaveCurvedWorld", M::curvedWorld, "1", S::Settings));
  t.push_back(Int("SaveRateGame", M::clickRate, "0", S::Settings));
  t.push_back(Int("SaveCheckInviteFB", M::coinMaxInvite, "5000", S::Settings));

  t.push_back(Int("SaveIndexTypeTerrain", M::indexTypeTerrain, "0", S::Track));
  t.push_back(Int("SaveIndexRunTerrain", M::indexRunTerrain, "0", S::Track));
  t.push_back(Point("SavePointRunTerrain", M::pointRunTerrain, S::Track));
  t.push_back(Point("SavePointHeroTerrain", M::pointHeroTerrain, S::Track));
  t.push_back(Text("SaveCodeRunTerrain", M::listCodeTerrain, "", S::Track));

  t.push_back(Text("SaveGameGuide", M::gameGuide, "YES", S::Guide));

  // Unlike the score, these decode their empty fallback too, so a missing record clears the field.
  t.push_back(Text("SaveDataMissions", M::dataMissionsUse, "", S::Missions));
  t.push_back(Text("SaveDataChallenge", M::dataChallengeUse, "", S::Missions));
  t.push_back(Text("SaveDataMissionsOld", M::dataMissionsOld, "", S::Missions));
  t.push_back(Text("SaveDataChallengeOld", M::dataChallengeOld, "", S::Missions));

  // Online names: loaded by hand (a missing one is generated, not saved).
  t.push_back(Text("NetworkNamePlay", M::namePlayOnline, "", S::Manual));
  t.push_back(Text("NetworkNameRoom", M::nameRoomOnline, "", S::Manual));

  // The calendar day of the last start (day;month;year), read and written by the new-day rule.
  t.push_back({"SaveOldDay", nullptr, "1;1;2000", true, S::Manual, [] { return std::string(); },
               [](const std::string&) {}});
  // Three counters share one record: "2;0;5" sets bonusFirst 2, bonusWin 0 and totalWin 5. Only
  // the address of bonusFirst finds it, so a change to either of the others is saved through
  // bonusFirst; Save with their own address throws.
  t.push_back({"SaveBonusWinFirst", &M::bonusFirst, "0;0;0", true, S::Bonus,
               [] {
                 return std::to_string(M::bonusFirst) + ";" + std::to_string(M::bonusWin) + ";" +
                        std::to_string(M::totalWin);
               },
               [](const std::string& s) {
                 const auto f = Fields(s);
                 M::bonusFirst = FieldOr0(f, 0);
                 M::bonusWin = FieldOr0(f, 1);
                 M::totalWin = FieldOr0(f, 2);
               }});
  return t;
}

}  // namespace

// Built on the first call and not changed afterwards, so references to its entries stay valid.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = Build();
  return table;
}

// The null check matters because "SaveOldDay" has a null field: without it Of(nullptr) would
// return that entry instead of throwing.
const Entry& Of(const void* field) {
  for (const Entry& e : Table())
    if (field && e.field == field) return e;
  throw std::logic_error("no saved value for this field");
}

const Entry& OfKey(const std::string& key) {
  for (const Entry& e : Table())
    if (key == e.key) return e;
  throw std::logic_error("no saved value named " + key);
}

// Encodes the field as it is now, so assign the new value before calling.
void Save(const void* field) {
  const Entry& e = Of(field);
  SaveLoadData::SaveData(e.key, e.encode(), e.scrambled);
}

// A fallback goes only into the field; nothing is written to the store until the next Save.
void Load(const Entry& e) {
  std::string v = SaveLoadData::LoadData(e.key, e.scrambled);
  if (v.empty()) v = e.fallback;
  e.decode(v);
}

void LoadStage(Stage stage) {
  for (const Entry& e : Table())
    if (e.stage == stage) Load(e);
}

std::vector<std::string> Fields(const std::string& record) {
  std::vector<std::string> out;
  for (std::string_view part : bw::Split(record, ';')) out.emplace_back(part);
  return out;
}

// The index is checked before the read, so "4;1" gives 0 for index 2.
int FieldOr0(const std::vector<std::string>& fields, std::size_t index) {
  return index < fields.size() ? Modules::IntParseFast(fields[index]) : 0;
}

}  // namespace SavedValues
