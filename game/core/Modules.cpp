#include "game/core/Modules.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/image/Sprite.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/core/GameSettings.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/LanguageSelection.h"

BW_REGISTER_COMPONENT(ItemAddHero)

void ListMissionsClass::Fields(bw::FieldVisitor& v) {
  v("icon", icon);
  v("model", model);
}

void ListChallengeClass::Fields(bw::FieldVisitor& v) {
  v("value", value);
  v("model", model);
}

void Modules::ResetToDefaults() {
#define BW_RESET_MODULES_FIELD(type, name, ...) name = type{__VA_ARGS__};
  BW_MODULES_FIELDS(BW_RESET_MODULES_FIELD)
#undef BW_RESET_MODULES_FIELD
}

void Modules::ApplySettings() {
  std::string host = GameSettings::LeaderboardHost();
  while (!host.empty() && host.back() == '/') host.pop_back();
  linkPost = host + "/PostScoreKx.php";
  linkGet = host + "/GetScoreKx.php";
  linkGetCountry = host + "/GetScoreCountryKx.php";
  linkGetDataMultiplayer = host + "/GetDataMultiplayerKx.php";
  linkGetMissions = host + "/GetMissions.php";
  linkGetChallenge = host + "/GetChallenge.php";
  linkStoreGame = GameSettings::StoreLink();
  linkIconGame = GameSettings::IconLink();
  linkChange = GameSettings::ChangeLink();
  linkShortFB = GameSettings::ShortLink();
}

// ---- helpers ---------------------------------------------------------------------

bw::Vec2 Modules::GetTimeItemUse(TypeItems codeItem) {
  bw::Vec2 range = timeUseSkis;
  int level = levelUpgradeSkis;
  switch (codeItem) {
    case TypeItems::sneaker: range = timeUsePower; level = levelUpgradePower; break;
    case TypeItems::magnet: range = timeUseMagnet; level = levelUpgradeMagnet; break;
    case TypeItems::jetpack: range = timeUseRocket; level = levelUpgradeRocket; break;
    case TypeItems::xpoint: range = timeUseXPoint; level = levelUpgradeXPoint; break;
    case TypeItems::hoverbike: range = timeUseCable; level = levelUpgradeCable; break;
    default: break;
  }
  const float add = static_cast<float>(level) * timeAddPerLevel;
  return {range.x + add, range.y + add};
}

int Modules::SecondsToTimePerFrame(int seconds) {
  const bw::World* w = bw::World::Current();
  const double step = w ? static_cast<double>(w->time().fixedDeltaTime) : bw::Time::kFixedDeltaTime;
  // The step is a float near 0.02: a whole number of steps must not round up to one more.
  const double steps = static_cast<double>(seconds) / step;
  const double nearest = std::nearbyint(steps);
  if (std::fabs(steps - nearest) < 1e-4) return static_cast<int>(nearest);
  return static_cast<int>(std::ceil(steps));
}

int Modules::IntParseFast(const std::string& value) {
  // Unsigned arithmetic wraps where a signed one would be undefined; for every valid
  // input the result is the same.
  unsigned result = 0;
  for (char c : value) result = result * 10u + static_cast<unsigned>(static_cast<int>(c) - 48);
  return static_cast<int>(result);
}

bw::GameObject* Modules::GetChildGameObject(bw::GameObject* obj, const std::string& name) {
  return obj ? obj->FindDescendant(name) : nullptr;
}

void Modules::SetLayer(bw::GameObject* parent, const std::string& layerName, bool includeChildren) {
  if (!parent) return;
  const int layer = bw::Layers::NameToLayer(layerName);
  if (layer < 0) {
    bw::DebugLog("No layer named '" + layerName + "'");
    return;
  }
  parent->SetLayer(layer);
  if (!includeChildren) return;
  for (auto& child : parent->children()) SetLayer(child.get(), layerName, true);
}

void Modules::SetAllRenderer(bw::Transform* tran, const std::vector<std::string>& nameStop, bool status) {
  if (!tran) return;
  if (auto* r = tran->gameObject().GetComponent<bw::Renderer>()) r->SetEnabled(status);
  for (auto& child : tran->gameObject().children()) {
    bool stop = false;
    for (auto& n : nameStop) stop = stop || child->name() == n;
    if (!stop) SetAllRenderer(&child->transform(), nameStop, status);
  }
}

bw::GameObject* Modules::SetModelUseItem(bw::Transform* tran, const std::string& codeBody, bw::GameObject* itemAdd,
                                         const std::string& nameItem, bool autoScale) {
  if (!tran || !itemAdd) return nullptr;
  auto* setup = itemAdd->GetComponent<ItemAddHero>();
  if (!setup) return nullptr;
  const SetupItemBody* record = nullptr;
  for (auto& r : setup->setupItem)
    if (r.codeBody == codeBody) {
      record = &r;
      break;
    }
  if (!record) return nullptr;
  bw::GameObject* bone = GetChildGameObject(&tran->gameObject(), record->nameBoneAdd);
  if (!bone) return nullptr;
  bw::GameObject* copy = itemAdd->world().Instantiate(*itemAdd, bone->transform().position(), glm::quat(1, 0, 0, 0));
  copy->SetName(nameItem);
  copy->SetParent(bone, true);
  copy->transform().SetLocalPosition(record->localPoint);
  copy->transform().SetLocalEulerAngles(record->localAngle);
  if (autoScale) copy->transform().SetLocalScale(copy->transform().localScale() * record->localScale);
  return copy;
}

void Modules::RemoveModelUseItem(bw::Transform* tran, const std::string& nameItem) {
  if (!tran) return;
  if (bw::GameObject* item = GetChildGameObject(&tran->gameObject(), nameItem)) item->world().Destroy(item);
}

bw::GameObject* Modules::HideModelUseItem(bw::Transform* tran, const std::string& nameItem) {
  if (!tran) return nullptr;
  bw::GameObject* item = GetChildGameObject(&tran->gameObject(), nameItem);
  if (item) item->SetActive(false);
  return item;
}

// ---- saving operations -----------------------------------------------------------

namespace {
void Save(const char* key, const std::string& text) { SaveLoadData::SaveData(key, text, true); }
void Save(const char* key, int value) { SaveLoadData::SaveData(key, std::to_string(value), true); }

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ';';
    out += items[i];
  }
  return out;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(';', start);
    out.push_back(text.substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::string Thousandths(float point) {
  return std::to_string(bw::RoundToInt64(static_cast<double>(point) * 1000.0));
}

float ParseThousandths(std::string text) {
  if (text.empty()) text = "0";
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    std::erase(text, '-');
  }
  const int parsed = Modules::IntParseFast(text);
  const float value = static_cast<float>(parsed) / 1000.0f;
  return negative ? -value : value;
}

std::string Load(const char* key, const char* fallback) {
  std::string v = SaveLoadData::LoadData(key, true);
  return v.empty() ? std::string(fallback) : v;
}
int LoadInt(const char* key, const char* fallback) { return Modules::IntParseFast(Load(key, fallback)); }

// A field of a ";"-joined record, or 0 when the record is too short.
int FieldOr0(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() ? Modules::IntParseFast(fields[i]) : 0;
}
}  // namespace

void Modules::SaveScore() { Save("SaveScore", bw::RoundToInt(totalScore)); }
void Modules::SaveCoin() { Save("SaveCoin", totalCoin); }
void Modules::SaveKey() { Save("SaveKey", totalKey); }
void Modules::SaveSkis() { Save("SaveSkis", totalSkis); }
void Modules::SaveHeadStart() { Save("SaveHeadStart", totalHeadStart); }
void Modules::SaveScoreBooster() { Save("SaveScoreBooster", totalScoreBooster); }
void Modules::SaveBodyHero() { Save("SaveBodyHero", codeHeroUse); }
void Modules::SaveSkisHero() { Save("SaveSkisHero", codeSkisUse); }
void Modules::SaveLevelRocket() { Save("SaveLevelRocket", levelUpgradeRocket); }
void Modules::SaveLevelPower() { Save("SaveLevelPower", levelUpgradePower); }
void Modules::SaveLevelMagnet() { Save("SaveLevelMagnet", levelUpgradeMagnet); }
void Modules::SaveLevelXPoint() { Save("SaveLevelXPoint", levelUpgradeXPoint); }
void Modules::SaveLevelCable() { Save("SaveLevelCable", levelUpgradeCable); }
void Modules::SaveLevelSkis() { Save("SaveLevelSkis", levelUpgradeSkis); }
void Modules::SaveListHeroUnlock() { Save("SaveHeroUnlock", Join(listHeroUnlock)); }
void Modules::SaveListSkisUnlock() { Save("SaveSkisUnlock", Join(listSkisUnlock)); }
void Modules::SaveBonusFacebook() { Save("SaveBonusFacebook", bonusFacebook); }
void Modules::SaveCheckLanguage() { Save("SaveCheckLanguage", autoCheckLang); }

void Modules::SaveSettingValue() {
  AllLanguages::EnsureLoaded();
  const auto& codes = AllLanguages::listLangShort;
  const std::string code =
      indexLanguage >= 0 && indexLanguage < static_cast<int>(codes.size()) ? codes[indexLanguage] : "EN";
  Save("SaveSetLanguage", code);
  Save("SaveSetVolumeBG", volumeBackground);
  Save("SaveSetVolumeAT", volumeAction);
  Save("SaveReducedEffect", reducedEffect);
  Save("SaveSkyEffect", skyEffect);
  Save("SaveSensitivity", valueSensitivity);
  Save("SaveCountryEnemy", countryEnemy);
  Save("SaveCurvedWorld", curvedWorld);
}

void Modules::SaveRateGame() { Save("SaveRateGame", clickRate); }
void Modules::SaveCheckInviteFB() { Save("SaveCheckInviteFB", coinMaxInvite); }
void Modules::SaveIndexTypeTerrain() { Save("SaveIndexTypeTerrain", indexTypeTerrain); }
void Modules::SaveIndexRunTerrain() { Save("SaveIndexRunTerrain", indexRunTerrain); }
void Modules::SavePointRunTerrain() { Save("SavePointRunTerrain", Thousandths(pointRunTerrain)); }
void Modules::SavePointHeroTerrain() { Save("SavePointHeroTerrain", Thousandths(pointHeroTerrain)); }
void Modules::SaveCodeRunTerrain() { Save("SaveCodeRunTerrain", listCodeTerrain); }
void Modules::SaveGameGuide() { Save("SaveGameGuide", gameGuide); }
void Modules::SaveDataMissions() { Save("SaveDataMissions", dataMissionsUse); }
void Modules::SaveDataChallenge() { Save("SaveDataChallenge", dataChallengeUse); }
void Modules::SaveDataMissionsOld() { Save("SaveDataMissionsOld", dataMissionsOld); }
void Modules::SaveDataChallengeOld() { Save("SaveDataChallengeOld", dataChallengeOld); }
void Modules::SaveNetworkNamePlay() { Save("NetworkNamePlay", namePlayOnline); }
void Modules::SaveNetworkNameRoom() { Save("NetworkNameRoom", nameRoomOnline); }
void Modules::SaveBonusWinFirst() {
  Save("SaveBonusWinFirst", std::to_string(bonusFirst) + ";" + std::to_string(bonusWin) + ";" + std::to_string(totalWin));
}

// ---- date stamps -----------------------------------------------------------------

void Modules::SaveNewDateTime(const std::string& firstSave) {
  const bw::DateTime now = bw::LocalNow();
  bw::PrefStore& store = bw::Prefs();
  store.SetInt(firstSave + "Year", now.year);
  store.SetInt(firstSave + "Month", now.month);
  store.SetInt(firstSave + "Day", now.day);
  store.SetInt(firstSave + "Hour", now.hour);
  store.SetInt(firstSave + "Minute", now.minute);
  store.SetInt(firstSave + "Second", now.second);
  store.Flush();
}

bw::DateTime Modules::LoadOldDateTime(const std::string& firstSave) {
  const bw::DateTime now = bw::LocalNow();
  const bw::PrefStore& store = bw::Prefs();
  bw::DateTime d;
  d.year = store.GetInt(firstSave + "Year", now.year);
  d.month = store.GetInt(firstSave + "Month", now.month);
  d.day = store.GetInt(firstSave + "Day", now.day);
  d.hour = store.GetInt(firstSave + "Hour", now.hour);
  d.minute = store.GetInt(firstSave + "Minute", now.minute);
  d.second = store.GetInt(firstSave + "Second", now.second);
  // A stamp cut short or edited into an impossible date counts as now.
  return bw::IsValidDateTime(d) ? d : now;
}

// ---- loading ---------------------------------------------------------------------

void Modules::LoadDataSave() {
  // 1. The key of this device.
  SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(bw::CurrentDevice().UniqueIdentifier());

  // 2. Totals, inventory, upgrades, choices.
  if (std::string s = SaveLoadData::LoadData("SaveScore", true); !s.empty())
    totalScore = static_cast<float>(IntParseFast(s));
  totalCoin = LoadInt("SaveCoin", "0");
  totalKey = LoadInt("SaveKey", "0");
  totalSkis = LoadInt("SaveSkis", "5");
  totalHeadStart = LoadInt("SaveHeadStart", "3");
  totalScoreBooster = LoadInt("SaveScoreBooster", "0");
  codeHeroUse = Load("SaveBodyHero", "001");
  codeSkisUse = Load("SaveSkisHero", "001");
  levelUpgradeRocket = LoadInt("SaveLevelRocket", "0");
  levelUpgradePower = LoadInt("SaveLevelPower", "0");
  levelUpgradeMagnet = LoadInt("SaveLevelMagnet", "0");
  levelUpgradeXPoint = LoadInt("SaveLevelXPoint", "0");
  levelUpgradeCable = LoadInt("SaveLevelCable", "0");
  levelUpgradeSkis = LoadInt("SaveLevelSkis", "0");
  listHeroUnlock = Split(Load("SaveHeroUnlock", "001"));
  listSkisUnlock = Split(Load("SaveSkisUnlock", "001"));
  bonusFacebook = Load("SaveBonusFacebook", "No");
  autoCheckLang = LoadInt("SaveCheckLanguage", "1");

  // 3. Language, and the name of a player who has not logged in.
  const bool adoptedSystemLanguage = ChooseLanguageAtLoading();
  if (fbName == "Null") fbName = AllLanguages::topNoName[indexLanguage];

  // 4. Settings.
  volumeBackground = LoadInt("SaveSetVolumeBG", "1");
  volumeAction = LoadInt("SaveSetVolumeAT", "1");
  reducedEffect = LoadInt("SaveReducedEffect", "0");
  valueSensitivity = LoadInt("SaveSensitivity", "60");
  countryEnemy = LoadInt("SaveCountryEnemy", "1");
  curvedWorld = LoadInt("SaveCurvedWorld", "1");
  clickRate = LoadInt("SaveRateGame", "0");
  coinMaxInvite = LoadInt("SaveCheckInviteFB", "5000");
  if (adoptedSystemLanguage) {
    // The language code first, then the flag that stops the check: a kill between the
    // two writes checks the system language once more instead of losing the choice.
    SaveSettingValue();
    SaveCheckLanguage();
  }

  // 5. A new layout of the saved data discards the saved track position.
  bw::PrefStore& store = bw::Prefs();
  if (store.GetInt("SaveVersionCode", 0) != versionCode) {
    store.SetInt("SaveVersionCode", versionCode);
    SaveLoadData::DeleteVar("SaveIndexTypeTerrain");
    SaveLoadData::DeleteVar("SaveIndexRunTerrain");
    SaveLoadData::DeleteVar("SavePointRunTerrain");
    SaveLoadData::DeleteVar("SaveCodeRunTerrain");
  }

  // 6. The saved track position.
  indexTypeTerrain = LoadInt("SaveIndexTypeTerrain", "0");
  indexRunTerrain = LoadInt("SaveIndexRunTerrain", "0");
  pointRunTerrain = ParseThousandths(SaveLoadData::LoadData("SavePointRunTerrain", true));
  pointHeroTerrain = ParseThousandths(SaveLoadData::LoadData("SavePointHeroTerrain", true));
  listCodeTerrain = SaveLoadData::LoadData("SaveCodeRunTerrain", true);

  // 7. The guided first run.
  gameGuide = Load("SaveGameGuide", "YES");

  // 8. A new calendar day brings new missions and challenges.
  const std::vector<std::string> oldDay = Split(Load("SaveOldDay", "1;1;2000"));
  const bw::DateTime today = bw::LocalNow();
  // A record cut short counts as a new day.
  const bool sameDay = oldDay.size() >= 3 && FieldOr0(oldDay, 0) == today.day && FieldOr0(oldDay, 1) == today.month &&
                       FieldOr0(oldDay, 2) == today.year;
  if (!sameDay) {
    newMissions = true;
    newChallenge = true;
    Save("SaveOldDay", std::to_string(today.day) + ";" + std::to_string(today.month) + ";" + std::to_string(today.year));
    coinMaxInvite = 5000;
    SaveCheckInviteFB();
  } else {
    newMissions = false;
    newChallenge = false;
  }

  // 9. Missions and challenges in force and before.
  dataMissionsUse = SaveLoadData::LoadData("SaveDataMissions", true);
  dataChallengeUse = SaveLoadData::LoadData("SaveDataChallenge", true);
  dataMissionsOld = SaveLoadData::LoadData("SaveDataMissionsOld", true);
  dataChallengeOld = SaveLoadData::LoadData("SaveDataChallengeOld", true);

  // 10. Names in online rooms.
  auto nameOrGenerated = [](const char* key, const char* prefix) {
    std::string name = SaveLoadData::LoadData(key, true);
    std::erase(name, ' ');
    if (name.empty()) name = prefix + std::to_string(bw::Random::Global().Range(0, 1000));
    return name;
  };
  namePlayOnline = nameOrGenerated("NetworkNamePlay", "Play");
  nameRoomOnline = nameOrGenerated("NetworkNameRoom", "Room");

  // 11. First-play bonus and online wins.
  const std::vector<std::string> bonus = Split(Load("SaveBonusWinFirst", "0;0;0"));
  bonusFirst = FieldOr0(bonus, 0);
  bonusWin = FieldOr0(bonus, 1);
  totalWin = FieldOr0(bonus, 2);
}
