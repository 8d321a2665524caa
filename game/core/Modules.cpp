/*
 * Loads and saves the game's shared values, builds the service addresses, and offers helpers for
 * item times and for models attached to a hero's bones. The values are static fields of Modules: a
 * caller changes a field, then calls its Save method, which passes the field's address to
 * SavedValues. LoadDataSave is the way back, and its steps keep a fixed order because the device
 * key, the language and the settings are needed by the steps after them. Values that belong
 * together are written inside one PrefTransaction, ended by Commit.
 */
#include "game/core/Modules.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/image/Sprite.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/time/Time.h"
#include "game/core/GameSettings.h"
#include "game/core/LanguageSelection.h"
#include "game/core/SaveLoadData.h"
#include "game/core/SavedValues.h"
#include "game/localisation/AllLanguages.h"

BW_REGISTER_COMPONENT(ItemAddHero)

void ListMissionsClass::Fields(bw::FieldVisitor& v) {
  v("icon", icon);
  v("model", model);
}

void ListChallengeClass::Fields(bw::FieldVisitor& v) {
  v("value", value);
  v("model", model);
}

// BW_MODULES_FIELDS applies the macro to each field of its list, so a field added to that list is
// reset here without further work. The variadic part lets a default contain commas, as one with
// several components does; an empty default gives type{}, which is 0 for a number.
void Modules::ResetToDefaults() {
#define BW_RESET_MODULES_FIELD(type, name, ...) name = type{__VA_ARGS__};
  BW_MODULES_FIELDS(BW_RESET_MODULES_FIELD)
#undef BW_RESET_MODULES_FIELD
}

void Modules::ApplySettings() {
  // Each path below brings its own slash, so slashes at the end of the host are dropped first: a
  // host ending in one or two slashes gives the same addresses as one without.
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
  // Skis are the starting choice, so the hoverboard and any other item without a case of its own
  // get the skis' range and level.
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
  // Both ends move by the same amount, so an upgrade shifts the range without widening it: 10 to
  // 12 at level 3 with 2 per level becomes 16 to 18.
  const float add = static_cast<float>(level) * timeAddPerLevel;
  return {range.x + add, range.y + add};
}

// Turns seconds into a count of physics steps, rounded up so that the time is never cut short. The
// step comes from the current world, or is the engine's default when there is none. Zero or
// negative seconds give 0.
int Modules::SecondsToTimePerFrame(int seconds) {
  if (seconds <= 0) return 0;
  const bw::World* w = bw::World::Current();
  const double step = w ? static_cast<double>(w->time().fixedDeltaTime) : bw::Time::kFixedDeltaTime;
  // Whole microseconds: the float step near 0.02 is 0.0199999995, and dividing by it
  // would count 4501 steps in 90 s.
  const long long stepMicros = std::max(1LL, bw::RoundToInt64(step * 1e6));
  // Widened before the multiplication: in a 32-bit int the product would overflow from 2148
  // seconds on.
  const long long micros = static_cast<long long>(seconds) * 1000000LL;
  // Adding stepMicros - 1 rounds the division up. With a step of 0.02, 90 s gives 90000000 / 20000
  // = 4500 exactly; with 0.03, 1 s gives 33.3, counted as 34.
  return static_cast<int>((micros + stepMicros - 1) / stepMicros);
}

// Expects decimal digits only and checks nothing: 48 is the code of '0', so "42" runs 4, then 4 *
// 10 + 2. An empty string gives 0.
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
  // An unknown name stops at the first object, before any layer is changed, so it is logged once
  // and the tree stays as it was.
  if (layer < 0) {
    bw::DebugLog("No layer named '" + layerName + "'");
    return;
  }
  parent->SetLayer(layer);
  if (!includeChildren) return;
  for (auto& child : parent->children()) SetLayer(child.get(), layerName, true);
}

// Switches the renderers of a whole subtree. A child named in nameStop is left out together with
// everything below it; the starting object is not compared with the list. An object without a
// renderer is passed over, but its children are still visited.
void Modules::SetAllRenderer(bw::Transform* tran, const std::vector<std::string>& nameStop, bool status) {
  if (!tran) return;
  if (auto* r = tran->gameObject().GetComponent<bw::Renderer>()) r->SetEnabled(status);
  for (auto& child : tran->gameObject().children()) {
    bool stop = false;
    for (auto& n : nameStop) stop = stop || child->name() == n;
    if (!stop) SetAllRenderer(&child->transform(), nameStop, status);
  }
}

// Attaches a copy of itemAdd to the bone that the item's own ItemAddHero record names for this
// body. All lookups come before Instantiate, so a missing component, record or bone returns null
// and leaves no stray copy in the world. If several records share a codeBody, the first one
// counts.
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
  // Position and angles are relative to the parent, so they are set after SetParent; the pose
  // given to Instantiate is only a starting point.
  copy->transform().SetLocalPosition(record->localPoint);
  copy->transform().SetLocalEulerAngles(record->localAngle);
  // Multiplies the scale the copy already has instead of replacing it: 2 with a record of 0.5
  // becomes 1.
  if (autoScale) copy->transform().SetLocalScale(copy->transform().localScale() * record->localScale);
  return copy;
}

// nameItem is the name SetModelUseItem gave the copy, so both calls must use the same one. Finding
// no such item is not an error.
void Modules::RemoveModelUseItem(bw::Transform* tran, const std::string& nameItem) {
  if (!tran) return;
  if (bw::GameObject* item = GetChildGameObject(&tran->gameObject(), nameItem)) item->world().Destroy(item);
}

// The item stays in the tree and is returned, so the caller can activate it again without making a
// new copy; null means there was none.
bw::GameObject* Modules::HideModelUseItem(bw::Transform* tran, const std::string& nameItem) {
  if (!tran) return nullptr;
  bw::GameObject* item = GetChildGameObject(&tran->gameObject(), nameItem);
  if (item) item->SetActive(false);
  return item;
}

// ---- saving operations -----------------------------------------------------------
// Each writes its value through the one table of saved values (SavedValues.cpp).

void Modules::SaveScore() { SavedValues::Save(&totalScore); }
void Modules::SaveCoin() { SavedValues::Save(&totalCoin); }
void Modules::SaveKey() { SavedValues::Save(&totalKey); }
void Modules::SaveSkis() { SavedValues::Save(&totalSkis); }
void Modules::SaveHeadStart() { SavedValues::Save(&totalHeadStart); }
void Modules::SaveScoreBooster() { SavedValues::Save(&totalScoreBooster); }
void Modules::SaveBodyHero() { SavedValues::Save(&codeHeroUse); }
void Modules::SaveSkisHero() { SavedValues::Save(&codeSkisUse); }
void Modules::SaveLevelRocket() { SavedValues::Save(&levelUpgradeRocket); }
void Modules::SaveLevelPower() { SavedValues::Save(&levelUpgradePower); }
void Modules::SaveLevelMagnet() { SavedValues::Save(&levelUpgradeMagnet); }
void Modules::SaveLevelXPoint() { SavedValues::Save(&levelUpgradeXPoint); }
void Modules::SaveLevelCable() { SavedValues::Save(&levelUpgradeCable); }
void Modules::SaveLevelSkis() { SavedValues::Save(&levelUpgradeSkis); }
void Modules::SaveListHeroUnlock() { SavedValues::Save(&listHeroUnlock); }
void Modules::SaveListSkisUnlock() { SavedValues::Save(&listSkisUnlock); }
void Modules::SaveBonusFacebook() { SavedValues::Save(&bonusFacebook); }
void Modules::SaveCheckLanguage() { SavedValues::Save(&autoCheckLang); }

// Writes the settings as one batch. The fields have different types, so their addresses are cast
// to const void* to fit in one list. LoadDataSave calls this inside a batch of its own, so the two
// transactions nest.
void Modules::SaveSettingValue() {
  bw::PrefTransaction batch(bw::Prefs());
  for (const void* field : {static_cast<const void*>(&indexLanguage), static_cast<const void*>(&volumeBackground),
                            static_cast<const void*>(&volumeAction), static_cast<const void*>(&reducedEffect),
                            static_cast<const void*>(&skyEffect), static_cast<const void*>(&valueSensitivity),
                            static_cast<const void*>(&countryEnemy), static_cast<const void*>(&curvedWorld)})
    SavedValues::Save(field);
  batch.Commit();
}

void Modules::SaveRateGame() { SavedValues::Save(&clickRate); }
void Modules::SaveCheckInviteFB() { SavedValues::Save(&coinMaxInvite); }
void Modules::SaveIndexTypeTerrain() { SavedValues::Save(&indexTypeTerrain); }
void Modules::SaveIndexRunTerrain() { SavedValues::Save(&indexRunTerrain); }
void Modules::SavePointRunTerrain() { SavedValues::Save(&pointRunTerrain); }
void Modules::SavePointHeroTerrain() { SavedValues::Save(&pointHeroTerrain); }
void Modules::SaveCodeRunTerrain() { SavedValues::Save(&listCodeTerrain); }
void Modules::SaveGameGuide() { SavedValues::Save(&gameGuide); }
void Modules::SaveDataMissions() { SavedValues::Save(&dataMissionsUse); }
void Modules::SaveDataChallenge() { SavedValues::Save(&dataChallengeUse); }
void Modules::SaveDataMissionsOld() { SavedValues::Save(&dataMissionsOld); }
void Modules::SaveDataChallengeOld() { SavedValues::Save(&dataChallengeOld); }
void Modules::SaveNetworkNamePlay() { SavedValues::Save(&namePlayOnline); }
void Modules::SaveNetworkNameRoom() { SavedValues::Save(&nameRoomOnline); }
void Modules::SaveBonusWinFirst() { SavedValues::Save(&bonusFirst); }

// ---- date stamps -----------------------------------------------------------------

void Modules::SaveNewDateTime(const std::string& firstSave) {
  // Read once, so that the six parts belong to the same moment even if a second or a year ends
  // meanwhile.
  const bw::DateTime now = bw::LocalNow();
  bw::PrefStore& store = bw::Prefs();
  // The six parts together: a kill part-way must not leave a stamp of two dates.
  bw::PrefTransaction batch(store);
  // firstSave is the prefix of the six keys: "Gift" gives "GiftYear" to "GiftSecond".
  // LoadOldDateTime finds the stamp only under the same prefix.
  store.SetInt(firstSave + "Year", now.year);
  store.SetInt(firstSave + "Month", now.month);
  store.SetInt(firstSave + "Day", now.day);
  store.SetInt(firstSave + "Hour", now.hour);
  store.SetInt(firstSave + "Minute", now.minute);
  store.SetInt(firstSave + "Second", now.second);
  batch.Commit();
}

// Each missing part is filled from the present time, so a stamp that was never saved reads as now
// and the time since then comes out as about zero.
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
  SavedValues::LoadStage(SavedValues::Stage::Totals);

  // 3. Language, and the name of a player who has not logged in.
  const bool adoptedSystemLanguage = ChooseLanguageAtLoading();
  if (fbName == "Null") fbName = AllLanguages::topNoName[indexLanguage];

  // 4. Settings.
  SavedValues::LoadStage(SavedValues::Stage::Settings);
  // Saving waits until the settings stage has been loaded: SaveSettingValue writes the volumes and
  // other settings too, and earlier it would store values that had not been read yet.
  if (adoptedSystemLanguage) {
    // The language code first, then the flag that stops the check: a kill between the
    // two writes checks the system language once more instead of losing the choice.
    bw::PrefTransaction batch(bw::Prefs());
    SaveSettingValue();
    SaveCheckLanguage();
    batch.Commit();
  }

  // 5. A new layout of the saved data discards the saved track position.
  bw::PrefStore& store = bw::Prefs();
  // A store without this key reads as 0, so a first start with any other versionCode takes this
  // path as well. It has to come before the Track stage, which would otherwise load the position
  // about to be deleted.
  if (store.GetInt("SaveVersionCode", 0) != versionCode) {
    // The deletes and the new version together: written first, a kill in between would
    // keep the old track position for good.
    bw::PrefTransaction batch(store);
    SaveLoadData::DeleteVar("SaveIndexTypeTerrain");
    SaveLoadData::DeleteVar("SaveIndexRunTerrain");
    SaveLoadData::DeleteVar("SavePointRunTerrain");
    SaveLoadData::DeleteVar("SaveCodeRunTerrain");
    store.SetInt("SaveVersionCode", versionCode);
    batch.Commit();
  }

  // 6. The saved track position. 7. The guided first run.
  SavedValues::LoadStage(SavedValues::Stage::Track);
  SavedValues::LoadStage(SavedValues::Stage::Guide);

  // 8. A new calendar day brings new missions and challenges.
  const SavedValues::Entry& dayEntry = SavedValues::OfKey("SaveOldDay");
  // An empty text means no day was saved yet; the entry's fallback then takes its place, so the
  // comparison below needs no case of its own.
  std::string oldDayText = SaveLoadData::LoadData(dayEntry.key, true);
  const std::vector<std::string> oldDay = SavedValues::Fields(oldDayText.empty() ? std::string(dayEntry.fallback) : oldDayText);
  const bw::DateTime today = bw::LocalNow();
  // A record cut short counts as a new day.
  const bool sameDay = oldDay.size() >= 3 && SavedValues::FieldOr0(oldDay, 0) == today.day && SavedValues::FieldOr0(oldDay, 1) == today.month &&
                       SavedValues::FieldOr0(oldDay, 2) == today.year;
  // The test is for a different day, not a later one, so a clock set back also brings new
  // missions.
  if (!sameDay) {
    newMissions = true;
    newChallenge = true;
    // The day and the invitation allowance of that day together.
    bw::PrefTransaction batch(store);
    // The order day, month, year must match the fields 0, 1 and 2 compared above.
    SaveLoadData::SaveData(dayEntry.key,
                           std::to_string(today.day) + ";" + std::to_string(today.month) + ";" + std::to_string(today.year),
                           true);
    coinMaxInvite = 5000;
    SaveCheckInviteFB();
    batch.Commit();
  } else {
    // Set on this path too, so that a true left from an earlier load does not survive a second
    // load on the same day.
    newMissions = false;
    newChallenge = false;
  }

  // 9. Missions and challenges in force and before.
  SavedValues::LoadStage(SavedValues::Stage::Missions);

  // 10. Names in online rooms.
  auto nameOrGenerated = [](const std::string& field, const char* prefix) {
    // Of finds the entry by the field's address, which is why the lambda takes a reference: a
    // parameter passed by value would have an address of its own.
    std::string name = SaveLoadData::LoadData(SavedValues::Of(&field).key, true);
    // Spaces go before the empty test, so a name of nothing but spaces is replaced by a generated
    // one such as "Play417". That name is not written here; SaveNetworkNamePlay and
    // SaveNetworkNameRoom do so.
    std::erase(name, ' ');
    if (name.empty()) name = prefix + std::to_string(bw::CurrentRandom().Range(0, 1000));
    return name;
  };
  namePlayOnline = nameOrGenerated(namePlayOnline, "Play");
  nameRoomOnline = nameOrGenerated(nameRoomOnline, "Room");

  // 11. First-play bonus and online wins.
  SavedValues::LoadStage(SavedValues::Stage::Bonus);
}
