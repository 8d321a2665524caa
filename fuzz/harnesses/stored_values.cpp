// Stored values: whatever a store holds (edited by hand, copied from another device,
// cut short), SaveLoadData::LoadData gives either nothing or the plain copy, and the
// game's loading (Modules::LoadDataSave) reads it without failing.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"

using bwfuzz::FuzzCheck;

namespace {

// Every key the loading reads, and the prefix of a date stamp.
constexpr std::array<const char*, 44> kKeys = {
    "NetworkNamePlay",    "NetworkNameRoom",  "SaveBodyHero",         "SaveBonusFacebook",   "SaveBonusWinFirst",
    "SaveCheckInviteFB",  "SaveCheckLanguage", "SaveCodeRunTerrain",  "SaveCoin",            "SaveCountryEnemy",
    "SaveCurvedWorld",    "SaveDataChallenge", "SaveDataChallengeOld", "SaveDataMissions",   "SaveDataMissionsOld",
    "SaveGameGuide",      "SaveHeadStart",    "SaveHeroUnlock",       "SaveIndexRunTerrain", "SaveIndexTypeTerrain",
    "SaveKey",            "SaveLevelCable",   "SaveLevelMagnet",      "SaveLevelPower",      "SaveLevelRocket",
    "SaveLevelSkis",      "SaveLevelXPoint",  "SaveOldDay",           "SavePointHeroTerrain", "SavePointRunTerrain",
    "SaveRateGame",       "SaveReducedEffect", "SaveScore",           "SaveScoreBooster",    "SaveSensitivity",
    "SaveSetLanguage",    "SaveSetVolumeAT",  "SaveSetVolumeBG",      "SaveSkis",            "SaveSkisHero",
    "SaveSkisUnlock",     "SaveSkyEffect",    "SaveVersionCode",      "Stamp"};
constexpr std::array<const char*, 6> kStampParts = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

// True for an empty string, which is why the caller tests for emptiness separately.
bool InAlphabet(const std::string& s) {
  for (char c : s)
    if (SaveLoadData::AlphabetIndex(c) < 0) return false;
  return true;
}

}  // namespace

// Each run points the global services at local objects, applies a sequence of store operations
// chosen by the input, then loads everything and checks the results. The globals outlive the run,
// so they are set at the start and cleared at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  FuzzedDataProvider in(data, size);
  auto store = bw::MakeMemoryPrefStore();
  bw::SetPrefs(store.get());
  bw::SetCurrentRandom(&bw::Random::Global());
  bw::FixedDevice device(in.ConsumeRandomLengthString(12),
                         static_cast<bw::SystemLanguage>(in.ConsumeIntegralInRange<int>(0, 42)));
  bw::SetCurrentDevice(&device);
  // The key is static and follows the device's identifier, so it is derived again for each run's
  // device.
  SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());

  // If the bytes run out in the middle of a turn, the remaining draws give their lowest value or
  // an empty string, so the last operation still completes.
  while (in.remaining_bytes() > 0) {
    const std::string key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {  // saved by the game: the copies agree
        const std::string value = in.ConsumeRandomLengthString(64);
        SaveLoadData::SaveData(key, value, true);
        const std::string read = SaveLoadData::LoadData(key, true);
        // LoadData runs for any value, but equality is required only for a non-empty value made of
        // alphabet characters under a non-empty key.
        if (!value.empty() && InAlphabet(value) && !SaveLoadData::khoaBiMat.empty()) {
          FuzzCheck(read == value, "a value of the alphabet reads back as saved");
        }
        break;
      }
      case 1:  // copies from anywhere
        store->SetString(key, in.ConsumeRandomLengthString(64));
        // The second copy lives under the key plus "mh". The two strings are drawn separately, so
        // they usually disagree.
        store->SetString(key + "mh", in.ConsumeRandomLengthString(64));
        break;
      case 2:  // an integer where text belongs
        store->SetInt(key + (in.ConsumeBool() ? "mh" : ""), in.ConsumeIntegral<int>());
        break;
      case 3:  // a date stamp part, possibly impossible or of the wrong kind
        // The part is appended to whichever key was drawn, so only some turns hit the names of a
        // real stamp, such as "StampMonth".
        store->SetInt(key + kStampParts[in.ConsumeIntegralInRange<std::size_t>(0, 5)], in.ConsumeIntegral<int>());
        break;
      default:
        SaveLoadData::DeleteVar(key);
        break;
    }
  }

  // Covers all keys, including those no operation touched, once the store has reached its final
  // state.
  for (const char* key : kKeys) {
    const std::string read = SaveLoadData::LoadData(key, true);
    FuzzCheck(read.empty() || read == store->GetString(key, ""), "a value read is its plain copy");
  }
  const bw::DateTime stamp = Modules::LoadOldDateTime("Stamp");
  FuzzCheck(bw::IsValidDateTime(stamp), "a loaded date stamp is a real date");

  // Starting from the defaults keeps values of an earlier run from standing in for what this store
  // fails to supply.
  Modules::ResetToDefaults();
  Modules::LoadDataSave();
  FuzzCheck(Modules::indexLanguage >= 0 && Modules::indexLanguage < 11, "the language loaded is one of the table");

  Modules::ResetToDefaults();
  // The globals hold addresses of the local store and device, so they are cleared before those are
  // destroyed on return.
  bw::SetCurrentDevice(nullptr);
  bw::SetCurrentRandom(nullptr);
  bw::SetPrefs(nullptr);
  return 0;
}
