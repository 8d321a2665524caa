/*
 * Checks that what Modules saves comes back after a restart, and that damaged, foreign or outdated
 * entries fall back to defaults. A value is kept as plain text and as a scrambled copy under the
 * same name with mh added; loading compares the two, using a key derived from the device
 * identifier. Most tests save, call Restart and read the Modules fields again, changing the store,
 * the device or the clock in between. The last group tests the scrambling functions directly,
 * without a store.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "engine/time/Calendar.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"

namespace {

class SaveStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    // The lambda reads the fixture's clock at each call, so a test moves time by assigning to now.
    // It holds a pointer to the fixture and must be removed in TearDown.
    bw::SetLocalNowProvider([this] { return now; });
    bw::Random::Global().Seed(42);
    bw::SetCurrentRandom(&bw::Random::Global());
    Modules::ResetToDefaults();
    // Values a test writes directly use the key loading will pick for this device.
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
  }
  void TearDown() override {
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetLocalNowProvider({});
    Modules::ResetToDefaults();
  }
  // A fresh program start on the same device and store.
  void Restart() {
    Modules::ResetToDefaults();
    Modules::LoadDataSave();
  }
  // Reads the readable copy alone, with no check against the scrambled one. The marker tells a
  // missing entry from a stored empty text.
  std::string Plain(const std::string& key) { return store->GetString(key, "<absent>"); }

  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"a1b2c3d4e5f6", bw::SystemLanguage::English};
  bw::DateTime now{2026, 12, 23, 10, 30, 0};
};

TEST_F(SaveStoreTest, FirstStartWithAnEmptyStoreTakesTheDefaults) {
  Modules::LoadDataSave();
  EXPECT_EQ(Modules::totalKey, 0);
  EXPECT_EQ(Modules::totalCoin, 0);
  EXPECT_FLOAT_EQ(Modules::totalScore, 100);
  EXPECT_EQ(Modules::totalSkis, 5);
  EXPECT_EQ(Modules::totalHeadStart, 3);
  EXPECT_EQ(Modules::totalScoreBooster, 0);
  EXPECT_EQ(Modules::codeHeroUse, "001");
  EXPECT_EQ(Modules::codeSkisUse, "001");
  EXPECT_EQ(Modules::listHeroUnlock, (std::vector<std::string>{"001"}));
  EXPECT_EQ(Modules::listSkisUnlock, (std::vector<std::string>{"001"}));
  for (int level : {Modules::levelUpgradePower, Modules::levelUpgradeMagnet, Modules::levelUpgradeRocket,
                    Modules::levelUpgradeXPoint, Modules::levelUpgradeCable, Modules::levelUpgradeSkis})
    EXPECT_EQ(level, 0);
  EXPECT_EQ(Modules::valueSensitivity, 60);
  EXPECT_EQ(Modules::volumeBackground, 1);
  EXPECT_EQ(Modules::volumeAction, 1);
  EXPECT_EQ(Modules::gameGuide, "YES");
  EXPECT_EQ(Modules::fbName, "No name");
  EXPECT_EQ(Modules::bonusFacebook, "No");
  EXPECT_TRUE(Modules::newMissions);
  EXPECT_TRUE(Modules::newChallenge);
  EXPECT_EQ(Modules::coinMaxInvite, 5000);
  // Both prefixes are four letters long, so the digits start at position 4. They are checked for
  // being empty first, because the first digit is read and std::stoi throws on an empty text.
  for (const auto& [name, prefix] : {std::pair{Modules::namePlayOnline, "Play"}, {Modules::nameRoomOnline, "Room"}}) {
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    const std::string digits = name.substr(4);
    ASSERT_FALSE(digits.empty());
    EXPECT_TRUE(digits == "0" || digits[0] != '0') << "no leading zeros: " << name;
    EXPECT_LT(std::stoi(digits), 1000);
  }
  EXPECT_EQ(Plain("NetworkNamePlay"), "<absent>") << "generated names are not saved";
}

// Values are changed in memory, written by their own saving calls and read back after a wipe, so a
// saving call that did nothing would show its default here.
TEST_F(SaveStoreTest, EveryValueRoundTripsThroughItsSavingOperation) {
  Modules::LoadDataSave();
  Modules::totalScore = 4321.5f;  // saved rounded, a half to even
  Modules::totalCoin = 12345;
  Modules::totalKey = 7;
  Modules::codeHeroUse = "003";
  Modules::listHeroUnlock = {"001", "003"};
  Modules::levelUpgradeMagnet = 4;
  Modules::valueSensitivity = 35;
  Modules::pointRunTerrain = -2.5f;
  Modules::pointHeroTerrain = 1.25f;
  Modules::listCodeTerrain = "A00;B12;C03";
  Modules::bonusFirst = 1;
  Modules::totalWin = 3;
  Modules::SaveScore();
  Modules::SaveCoin();
  Modules::SaveKey();
  Modules::SaveBodyHero();
  Modules::SaveListHeroUnlock();
  Modules::SaveLevelMagnet();
  Modules::SaveSettingValue();
  Modules::SavePointRunTerrain();
  Modules::SavePointHeroTerrain();
  Modules::SaveCodeRunTerrain();
  Modules::SaveBonusWinFirst();
  // Checks the stored form: 4321.5 becomes 4322, lists are joined with semicolons, -2.5 is kept as
  // -2500, and the bonus record packs bonusFirst, bonusWin and totalWin into one text.
  EXPECT_EQ(Plain("SaveScore"), "4322");
  EXPECT_EQ(Plain("SaveHeroUnlock"), "001;003");
  EXPECT_EQ(Plain("SavePointRunTerrain"), "-2500");
  EXPECT_EQ(Plain("SaveBonusWinFirst"), "1;0;3");

  Restart();
  // The fraction is lost on saving, so the score returns as 4322 and not as 4321.5.
  EXPECT_FLOAT_EQ(Modules::totalScore, 4322);
  EXPECT_EQ(Modules::totalCoin, 12345);
  EXPECT_EQ(Modules::totalKey, 7);
  EXPECT_EQ(Modules::codeHeroUse, "003");
  EXPECT_EQ(Modules::listHeroUnlock, (std::vector<std::string>{"001", "003"}));
  EXPECT_EQ(Modules::levelUpgradeMagnet, 4);
  EXPECT_EQ(Modules::valueSensitivity, 35);
  EXPECT_FLOAT_EQ(Modules::pointRunTerrain, -2.5f);
  EXPECT_FLOAT_EQ(Modules::pointHeroTerrain, 1.25f);
  EXPECT_EQ(Modules::listCodeTerrain, "A00;B12;C03");
  EXPECT_EQ(Modules::bonusFirst, 1);
  EXPECT_EQ(Modules::totalWin, 3);
}

// The stored whole number is divided by 1000, so -2500 gives -2.5. A doubled minus sign still
// reads as a single one: --75 gives -0.075.
TEST_F(SaveStoreTest, TrackPointsAreStoredInThousandths) {
  struct Case {
    const char* stored;
    float expected;
  } cases[] = {{"-2500", -2.5f}, {"1250", 1.25f}, {"0", 0.0f}, {"--75", -0.075f}};
  for (const auto& c : cases) {
    SaveLoadData::SaveData("SavePointRunTerrain", c.stored, true);
    // Loading throws the track position away when the stored version differs, so the current
    // version has to be in place for the row's value to survive.
    store->SetInt("SaveVersionCode", Modules::versionCode);
    Restart();
    EXPECT_FLOAT_EQ(Modules::pointRunTerrain, c.expected) << c.stored;
  }
}

// Only the readable copy is changed, so it no longer agrees with the scrambled one, and the coins
// fall back to 0 instead of 99999 or the earlier 900.
TEST_F(SaveStoreTest, AHandEditedPlainCopyReadsAsItsDefault) {
  Modules::LoadDataSave();
  Modules::totalCoin = 900;
  Modules::SaveCoin();
  store->SetString("SaveCoin", "99999");
  Restart();
  EXPECT_EQ(Modules::totalCoin, 0);
}

TEST_F(SaveStoreTest, DataFromAnotherDeviceReadsAsAbsent) {
  Modules::LoadDataSave();
  Modules::totalCoin = 900;
  Modules::SaveCoin();
  // Another identifier gives another key, and with it the scrambled copy no longer matches the
  // readable one.
  device.SetIdentifier("zzzzz-other-device");
  Restart();
  EXPECT_EQ(Modules::totalCoin, 0);
}

TEST_F(SaveStoreTest, AValueWithCharactersOutsideTheAlphabetReadsBackAsSavedAndEditsAreStillCaught) {
  // The scrambled copy keeps only the alphabet's characters; such values once never read back.
  for (const std::string name : {"Best_Runner", "Bob Smith", "Zo\xc3\xab", "__"}) {
    SaveLoadData::SaveData("SaveDataMissions", name, true);
    EXPECT_EQ(SaveLoadData::LoadData("SaveDataMissions", true), name);
    store->SetString("SaveDataMissions", name + "x");  // the plain copy edited by hand
    EXPECT_EQ(SaveLoadData::LoadData("SaveDataMissions", true), "") << name;
  }
  // The same guarantee through the normal path: a name with an underscore is saved by Modules and
  // survives a restart.
  Modules::LoadDataSave();
  Modules::namePlayOnline = "Best_Runner";
  Modules::SaveNetworkNamePlay();
  Restart();
  EXPECT_EQ(Modules::namePlayOnline, "Best_Runner");
}

// Saving accepts the spaces; it is the next load that takes them out.
TEST_F(SaveStoreTest, ASpaceInAStoredNameIsRemovedAtLoading) {
  Modules::LoadDataSave();
  Modules::nameRoomOnline = "Room of Max";
  Modules::SaveNetworkNameRoom();
  Restart();
  EXPECT_EQ(Modules::nameRoomOnline, "RoomofMax");
}

TEST_F(SaveStoreTest, SameDayAndNewDay) {
  Modules::LoadDataSave();  // first start: a new day, stored as today
  EXPECT_EQ(Plain("SaveOldDay"), "23;12;2026");
  // Stands for an allowance that is partly used up, to tell apart a load that keeps it from one
  // that refills it to 5000.
  Modules::coinMaxInvite = 1200;
  Modules::SaveCheckInviteFB();

  now.hour = 23;  // later the same day
  Restart();
  EXPECT_FALSE(Modules::newMissions);
  EXPECT_FALSE(Modules::newChallenge);
  EXPECT_EQ(Modules::coinMaxInvite, 1200) << "the invite allowance is untouched on the same day";

  // Only 35 minutes after the previous start, but past midnight: the calendar date decides, not
  // the time that has passed.
  now = {2026, 12, 24, 0, 5, 0};
  Restart();
  EXPECT_TRUE(Modules::newMissions);
  EXPECT_TRUE(Modules::newChallenge);
  EXPECT_EQ(Modules::coinMaxInvite, 5000);
  EXPECT_EQ(Plain("SaveCheckInviteFB"), "5000");
  EXPECT_EQ(Plain("SaveOldDay"), "24;12;2026");
}

// Fields missing from the bonus record count as 0, so a lone 1 sets only bonusFirst. A day record
// that is too short counts as a new day; the one with a fourth field only has to load without a
// crash, and its result is left open.
TEST_F(SaveStoreTest, ShortRecordsDoNotCrashAndCountAsNewDayOrZero) {
  Modules::LoadDataSave();
  for (const char* day : {"23", "23;12", "", ";;", "23;12;2026;9"}) {
    SaveLoadData::SaveData("SaveOldDay", day, true);
    SaveLoadData::SaveData("SaveBonusWinFirst", "1", true);
    Restart();
    EXPECT_EQ(Modules::bonusFirst, 1);
    EXPECT_EQ(Modules::bonusWin, 0);
    EXPECT_EQ(Modules::totalWin, 0);
    if (std::string(day) != "23;12;2026;9") {
      EXPECT_TRUE(Modules::newMissions) << "'" << day << "'";
    }
  }
}

// The saved track position holds only for the version that wrote it, so a version change clears
// the terrain type, the index, the point and the code list. The hero's point and the coins stay.
TEST_F(SaveStoreTest, VersionChangeDiscardsTheTrackPositionButTheHeroPoint) {
  Modules::LoadDataSave();
  Modules::indexTypeTerrain = 2;
  Modules::indexRunTerrain = 5;
  Modules::pointRunTerrain = 3.5f;
  Modules::pointHeroTerrain = 7.25f;
  Modules::listCodeTerrain = "A00;A01";
  Modules::SaveIndexTypeTerrain();
  Modules::SaveIndexRunTerrain();
  Modules::SavePointRunTerrain();
  Modules::SavePointHeroTerrain();
  Modules::SaveCodeRunTerrain();
  Modules::totalCoin = 50;
  Modules::SaveCoin();
  Restart();
  EXPECT_EQ(Modules::indexRunTerrain, 5) << "same version keeps it";

  // Any number other than the current version triggers the discard; loading then stores the
  // current one, so it happens once per change.
  store->SetInt("SaveVersionCode", 1);  // written by an older program
  Restart();
  EXPECT_EQ(store->GetInt("SaveVersionCode", 0), Modules::versionCode);
  EXPECT_EQ(Modules::indexTypeTerrain, 0);
  EXPECT_EQ(Modules::indexRunTerrain, 0);
  EXPECT_FLOAT_EQ(Modules::pointRunTerrain, 0);
  EXPECT_EQ(Modules::listCodeTerrain, "");
  EXPECT_FLOAT_EQ(Modules::pointHeroTerrain, 7.25f);
  EXPECT_EQ(Modules::totalCoin, 50) << "nothing else is discarded";
  EXPECT_EQ(Plain("SaveIndexRunTerrainmh"), "<absent>") << "both copies go";
}

// A system language with a translation is stored by its code and switches later checks off.
// English and languages without a translation, such as Italian, give index 0, store nothing and
// leave the check on.
TEST_F(SaveStoreTest, StartingLanguageFollowsTheSystemLanguageOnce) {
  struct Case {
    bw::SystemLanguage system;
    int index;
    const char* storedCode;  // "" when nothing is stored
    int checkAfter;
  } cases[] = {
      {bw::SystemLanguage::Russian, 1, "RU", 0},
      {bw::SystemLanguage::French, 2, "FR", 0},
      {bw::SystemLanguage::German, 3, "DE", 0},
      {bw::SystemLanguage::Spanish, 4, "ES", 0},
      {bw::SystemLanguage::Catalan, 4, "ES", 0},
      {bw::SystemLanguage::Portuguese, 5, "PT", 0},
      {bw::SystemLanguage::Arabic, 6, "SA", 0},
      {bw::SystemLanguage::Japanese, 7, "JP", 0},
      {bw::SystemLanguage::Korean, 8, "KR", 0},
      {bw::SystemLanguage::Chinese, 9, "CN", 0},
      {bw::SystemLanguage::ChineseTraditional, 9, "CN", 0},
      {bw::SystemLanguage::Vietnamese, 10, "VN", 0},
      {bw::SystemLanguage::English, 0, "", 1},
      {bw::SystemLanguage::Italian, 0, "", 1},
  };
  for (const auto& c : cases) {
    // A language stored by the previous row would win over the system language, so each row starts
    // from an empty store.
    store->DeleteAll();
    device.SetLanguage(c.system);
    Restart();
    EXPECT_EQ(Modules::indexLanguage, c.index) << static_cast<int>(c.system);
    EXPECT_EQ(SaveLoadData::LoadData("SaveSetLanguage", true), c.storedCode);
    EXPECT_EQ(Modules::autoCheckLang, c.checkAfter);
    EXPECT_EQ(SaveLoadData::LoadData("SaveCheckLanguage", true), c.checkAfter == 0 ? "0" : "");
  }
}

TEST_F(SaveStoreTest, AnEnglishDeviceKeepsCheckingAndAChosenLanguageSticks) {
  // On English nothing is stored, so the next start may still pick French. That choice is stored,
  // and the later switch to German has no effect.
  device.SetLanguage(bw::SystemLanguage::English);
  Restart();
  EXPECT_EQ(Modules::indexLanguage, 0);
  device.SetLanguage(bw::SystemLanguage::French);
  Restart();
  EXPECT_EQ(Modules::indexLanguage, 2);
  device.SetLanguage(bw::SystemLanguage::German);  // the stored choice now holds
  Restart();
  EXPECT_EQ(Modules::indexLanguage, 2);
  // The placeholder name is taken from the table of the language in use, here index 2.
  EXPECT_EQ(Modules::fbName, AllLanguages::topNoName[2]);
}

TEST_F(SaveStoreTest, AStoredCodeOutsideTheTableStartsInEnglish) {
  device.SetLanguage(bw::SystemLanguage::English);
  SaveLoadData::SaveData("SaveSetLanguage", "XX", true);
  Restart();
  EXPECT_EQ(Modules::indexLanguage, 0);
  SaveLoadData::SaveData("SaveSetLanguage", "JP", true);
  // JP is a valid code, but its scrambled copy no longer matches, so it reads as absent and the
  // English system language decides.
  store->SetString("SaveSetLanguagemh", "broken");
  Restart();
  EXPECT_EQ(Modules::indexLanguage, 0);
}

// The key is the first five characters of the identifier, so abcdefgh gives abcde, and a shorter
// one such as Null is used whole. Even an empty identifier must lead to a key under which 77 coins
// can be saved and loaded.
TEST_F(SaveStoreTest, ShortOrMissingDeviceIdentifiersStillGiveAWorkingKey) {
  for (const char* id : {"", "a", "Null", "abcd", "abcde", "abcdefgh"}) {
    // Coins saved under the previous identifier's key must not reach the next case.
    store->DeleteAll();
    device.SetIdentifier(id);
    Restart();
    EXPECT_FALSE(SaveLoadData::khoaBiMat.empty()) << "'" << id << "'";
    Modules::totalCoin = 77;
    Modules::SaveCoin();
    Restart();
    EXPECT_EQ(Modules::totalCoin, 77) << "'" << id << "'";
  }
  device.SetIdentifier("abcdefgh");
  Restart();
  EXPECT_EQ(SaveLoadData::khoaBiMat, "abcde");
  device.SetIdentifier("Null");
  Restart();
  EXPECT_EQ(SaveLoadData::khoaBiMat, "Null");
}

// A stamp is kept as separate whole numbers, with the part's name added to the given prefix, as in
// GetKeyYear.
TEST_F(SaveStoreTest, DateStampsRoundTripAndAnImpossibleDateReadsAsNow) {
  Modules::SaveNewDateTime("GetKey");
  EXPECT_EQ(store->GetInt("GetKeyYear", 0), 2026);
  EXPECT_EQ(store->GetInt("GetKeySecond", -1), 0);
  // Moved away from the stamped moment, so the stored date and the fallback to the present cannot
  // be mistaken for each other.
  now = {2027, 1, 2, 3, 4, 5};
  EXPECT_EQ(Modules::LoadOldDateTime("GetKey"), (bw::DateTime{2026, 12, 23, 10, 30, 0}));
  EXPECT_EQ(Modules::LoadOldDateTime("GetSkis"), now) << "absent entries are now";
  store->SetInt("GetKeyMonth", 13);
  EXPECT_EQ(Modules::LoadOldDateTime("GetKey"), now);
  store->SetInt("GetKeyMonth", 2);
  // Month 13 fails on its own; 30 February has a month and a day that are each in range and fails
  // only as a combination.
  store->SetInt("GetKeyDay", 30);
  EXPECT_EQ(Modules::LoadOldDateTime("GetKey"), now);
}

// ---- the cipher ------------------------------------------------------------------

TEST(SaveCipherTest, ScrambleRoundTripsForAlphabetTexts) {
  // Covers keys that are shorter than the text, longer than it, and a single character, so the
  // repeating and the cutting of the key both take part.
  for (const std::string key : {"abcde", "Z9", "k"})
    for (const std::string text : {"", "0", "12345", "001;003", "-2500", "Play713", "A00;B12;C03;D99,x.y/z",
                                   "aVeryLongValueThatIsLongerThanTheKeyManyTimesOver0123456789"}) {
      const std::string scrambled = SaveLoadData::MaHoaVigenere(text, key);
      // One character in gives one character out as long as the text stays within the alphabet.
      EXPECT_EQ(scrambled.size(), text.size());
      EXPECT_EQ(SaveLoadData::GiaiMaVigenere(scrambled, key), text) << text << " / " << key;
    }
  EXPECT_NE(SaveLoadData::MaHoaVigenere("12345", "abcde"), "12345");
}

TEST(SaveCipherTest, CharactersOutsideTheAlphabetAreDropped) {
  EXPECT_EQ(SaveLoadData::MaHoaVigenere("a_b c", "00000"), "abc");
  EXPECT_EQ(SaveLoadData::banKyTu.size(), 67u);
  // 10 digits, 26 small letters, 26 capitals and 5 signs make the 67 entries. Finding each exactly
  // once therefore also proves that the table holds nothing else.
  std::string all(SaveLoadData::banKyTu.begin(), SaveLoadData::banKyTu.end());
  for (char c : std::string("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ;-.,/"))
    EXPECT_EQ(std::count(all.begin(), all.end(), c), 1) << c;
}

TEST(SaveCipherTest, KeyPositionsExtendTheKeyAndSkipForeignKeyCharacters) {
  // Key "ab" over five characters: a b a b a.
  EXPECT_EQ(SaveLoadData::ViTriPhanTuKhoa("xxxxx", "ab"), (std::vector<int>{10, 11, 10, 11, 10}));
  // A key longer than the text is cut to the text's length, so the c never gets a position.
  EXPECT_EQ(SaveLoadData::ViTriPhanTuKhoa("xx", "abc"), (std::vector<int>{10, 11}));
  // "_" is not in the alphabet: later entries move up, the tail stays 0.
  EXPECT_EQ(SaveLoadData::ViTriPhanTuKhoa("xxx", "a_b"), (std::vector<int>{10, 11, 0}));
  EXPECT_EQ(SaveLoadData::ViTriPhanTuKhoa("xxx", ""), (std::vector<int>{0, 0, 0}));
}

}  // namespace
