/*
 * Holds the language table to its rules: what the shipped JSON must contain, how reads outside the
 * table fall back, how the game name and invite bonus are spliced in, and which files are refused.
 * The loaded table is static state of AllLanguages, shared by every test in the process, so both
 * fixtures reload the shipped file before each test. The tests on the shipped file then read that
 * state directly. The tests on bad files edit a parsed copy of the JSON or write raw text, save it
 * in a private folder, load it, and compare the refusal's message. Afterwards they can look at the
 * table again to see that a refused load changed nothing.
 */
#include "game/localisation/AllLanguages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Points into the source tree through a macro the build defines, so the tests read the same data
// file that the project keeps, not a copy made for testing.
const fs::path kShipped = fs::path(BW_TEST_SOURCE_DIR) / "data" / "languages.json";
// The language indexes are positions in the file's language list, counted from 0. English is entry
// 0, and it is also the text that a read with a bad language index falls back to.
constexpr int kEnglish = 0;
// Last of the eleven entries, so it must move if a language is inserted before it.
constexpr int kVietnamese = 10;

// Pairs a key's spelling, used in failure messages and to look it up in lists of exceptions, with
// the address of its static list. The pointer reads whatever table is loaded at the time, so it
// stays usable across reloads.
struct NamedText {
  const char* key;
  const TextList* list;
};

// Expands the declared key list once with a local macro: for menuOn it yields {"menuOn",
// &AllLanguages::menuOn}. A key added to that list is therefore covered by the tests below without
// being named here, though the expected count of 145 has to be raised with it.
std::vector<NamedText> AllTexts() {
  return {
#define BW_NAMED(key) {#key, &AllLanguages::key},
      BW_LANGUAGE_KEYS(BW_NAMED)
#undef BW_NAMED
  };
}

// Tests on the shipped table as it stands after a load with the default options.
class AllLanguagesTest : public ::testing::Test {
 protected:
  // Reloading before each test matters because some tests load other options. Without it, a game
  // name such as "Kept" would still be in the table when the next test compared texts.
  void SetUp() override { AllLanguages::Load(kShipped); }
};

// Names and codes are parallel lists joined by index: entry 6 is the Arabic name and "SA". The
// same index selects the text within every TextList, so a changed order would show players another
// language's texts.
TEST_F(AllLanguagesTest, ShippedFileHasElevenLanguagesInTableOrder) {
  const std::vector<std::string> names = {"English", "Русский", "Français", "Deutsche",
                                          "Español", "Português", "عربى", "日本語",
                                          "한국어", "中文", "Tiếng Việt"};
  const std::vector<std::string> codes = {"EN", "RU", "FR", "DE", "ES", "PT",
                                          "SA", "JP", "KR", "CN", "VN"};
  EXPECT_TRUE(AllLanguages::IsLoaded());
  EXPECT_EQ(AllLanguages::listLanguage, names);
  EXPECT_EQ(AllLanguages::listLangShort, codes);
  // The count-and-value constructor: eleven entries, all true, so every shipped language has to be
  // marked as supported.
  EXPECT_EQ(AllLanguages::listSupport, std::vector<bool>(kLanguageCount, true));
}

TEST_F(AllLanguagesTest, ShippedFileHasEveryKeyFilledAndSpliced) {
  // The declared keys, against which the file is counted below.
  const auto texts = AllTexts();
  // 129, the fixed captions menuClose, menuWatchVideo, menuVersus and playResume, and the
  // ghost race buttons' topRaceGhost, and eleven captions and messages of the lobby, the
  // room box and the race's result.
  ASSERT_EQ(texts.size(), 145u);

  // The raw file carries exactly the declared keys, no leftovers under other names.
  std::ifstream in(kShipped, std::ios::binary);
  // Parsed again without the loader, because an undeclared key is merely logged on loading and
  // leaves no trace in the table.
  const json raw = json::parse(in);
  // Equal counts are enough to prove equal sets: a missing key would already have made the load in
  // SetUp throw, so a difference here can only be an extra key, for instance 146 against 145.
  EXPECT_EQ(raw.at("texts").size(), texts.size());

  // A marker still present after loading means the splice missed it, and the player would see the
  // braces. The label has the form key/language, or key/item/language for item lists, so a failure
  // points at one entry in the file.
  auto checkText = [](const std::string& where, const std::string& text) {
    EXPECT_FALSE(text.empty()) << where;
    EXPECT_EQ(text.find("{gameName}"), std::string::npos) << where;
    EXPECT_EQ(text.find("{coinBonusInvite}"), std::string::npos) << where;
  };
  // Each text is read through the list's own index operator. An index in range gives that
  // language's entry, so an empty one is reported and not hidden by the English fallback.
  for (const auto& [key, list] : texts) {
    for (int lang = 0; lang < kLanguageCount; ++lang) {
      checkText(std::string(key) + "/" + std::to_string(lang), (*list)[lang]);
    }
  }
  // Lists with one TextList per item, such as a description for each hero. They come from a second
  // key macro, as they are stored under "items" in the file and not under "texts".
  const std::vector<std::pair<const char*, const std::vector<TextList>*>> lists = {
#define BW_NAMED(key) {#key, &AllLanguages::key},
      BW_LANGUAGE_ITEM_LISTS(BW_NAMED)
#undef BW_NAMED
  };
  // An empty list would pass this loop unseen; the loader refuses one, and the next test fixes the
  // exact lengths.
  for (const auto& [key, list] : lists) {
    for (std::size_t item = 0; item < list->size(); ++item) {
      for (int lang = 0; lang < kLanguageCount; ++lang) {
        checkText(std::string(key) + "/" + std::to_string(item) + "/" + std::to_string(lang),
                  AllLanguages::ItemText(*list, item, lang));
      }
    }
  }
}

// Item texts are found by position alone, so both the length and the order of each list must agree
// with the game's own: 7 heroes, 10 boards, and 5 prizes for names and infos alike.
TEST_F(AllLanguagesTest, ItemListsHaveOneEntryPerHeroBoardAndPrize) {
  struct Case {
    const char* name;
    const std::vector<TextList>* list;
    std::vector<std::string> firstWords;
  };
  // Hero entries include the line break after the name, so the whole name has to match and not
  // just its beginning.
  const std::vector<Case> cases = {
      {"heroInfoHero", &AllLanguages::heroInfoHero,
       {"Name: Max\n", "Name: Stella\n", "Name: Tadita\n", "Name: Akio\n", "Name: Runubis\n",
        "Name: Rock Star\n", "Name: Kiki\n"}},
      {"heroInfoHoverboard", &AllLanguages::heroInfoHoverboard,
       {"Tourister 2000", "Outspace SL", "Splitex G Force", "Speedster", "Impedus Magnus",
        "Hunny Bunny", "Rock Guitar", "Gold Wings of Horus", "Kareta", "Turbo GX Sport"}},
      {"otherNameItemBonus", &AllLanguages::otherNameItemBonus,
       {"COIN PACKAGE", "KEY PACKAGE", "HOVERBOARD", "HEADSTART", "SCOREBOOSTER"}},
      {"otherInfoItemBonus", &AllLanguages::otherInfoItemBonus,
       {"You can use it to shop for items and upgrades.", "Helps you revive when you crash.",
        "Double-click to use when you are running.", "Lets you use HOVERBIKE at any time.",
        "Boost your score on the go."}},
  };
  for (const auto& c : cases) {
    // A wrong length ends the whole test here, since comparing items one by one would then mostly
    // report shifted entries.
    ASSERT_EQ(c.list->size(), c.firstWords.size()) << c.name;
    for (std::size_t i = 0; i < c.firstWords.size(); ++i) {
      // Each description names its subject first, so the order matches the game's.
      EXPECT_EQ(AllLanguages::ItemText(*c.list, i, kEnglish).rfind(c.firstWords[i], 0), 0u)
          << c.name << " item " << i;
    }
  }
}

// Texts are compared whole, with their colour tags and line breaks. Those holding the game name or
// the 300 coins also fix the default load options, because the file has markers in those places.
TEST_F(AllLanguagesTest, FixedEnglishTexts) {
  // The English texts other parts of the game quote, shown or read back exactly.
  struct Case {
    const char* key;
    const TextList& list;
    std::string english;
  };
  // The list member is a reference to the static table, so nothing is copied and each case reads
  // what SetUp has just loaded.
  const std::vector<Case> cases = {
      {"menuWaitMoment", AllLanguages::menuWaitMoment, "Wait a moment..."},
      {"menuTapToPlay", AllLanguages::menuTapToPlay, "Tap to play"},
      {"menuOn", AllLanguages::menuOn, "On"},
      {"menuOff", AllLanguages::menuOff, "Off"},
      {"menuLow", AllLanguages::menuLow, "Low"},
      {"menuMedium", AllLanguages::menuMedium, "Medium"},
      {"menuHigh", AllLanguages::menuHigh, "High"},
      {"menuFriend", AllLanguages::menuFriend, "Friend"},
      {"menuCountry", AllLanguages::menuCountry, "Country"},
      {"menuApply", AllLanguages::menuApply, "Apply"},
      {"menuCancel", AllLanguages::menuCancel, "Cancel"},
      {"menuMissions", AllLanguages::menuMissions, "MISSIONS"},
      {"menuChallenge", AllLanguages::menuChallenge, "CHALLENGE"},
      {"menuTitleMissions", AllLanguages::menuTitleMissions, "Collect items"},
      {"menuTitleChallenge", AllLanguages::menuTitleChallenge, "Collect letters"},
      {"menuNoMissions", AllLanguages::menuNoMissions, "No missions"},
      {"menuNoChallenge", AllLanguages::menuNoChallenge, "No challenge"},
      {"menuPlay", AllLanguages::menuPlay, "PLAY"},
      {"menuShare", AllLanguages::menuShare, "SHARE"},
      {"menuButtonShare", AllLanguages::menuButtonShare, "SHARE NOW"},
      {"menuNoteShare", AllLanguages::menuNoteShare,
       "Share this game with your friends on your Facebook page to unlock "
       "<color=green>Reroz</color> for free."},
      {"menuInvite", AllLanguages::menuInvite, "INVITE"},
      {"menuButtonInvite", AllLanguages::menuButtonInvite, "INVITE NOW"},
      {"menuNoteInvite", AllLanguages::menuNoteInvite,
       "Send out invitations to your friends <color=green>(300 coins/ friend)</color>. The "
       "more friends you invite, the more coins you will get."},
      {"menuSetting", AllLanguages::menuSetting, "SETTINGS"},
      {"menuLanguage", AllLanguages::menuLanguage, "LANGUAGE"},
      {"menuBGMusic", AllLanguages::menuBGMusic, "BACKGROUND MUSIC"},
      {"menuActionSound", AllLanguages::menuActionSound, "GAME SOUNDS"},
      {"menuLevelEffect", AllLanguages::menuLevelEffect, "LEVEL OF EFFECTS"},
      {"menuSkyEffect", AllLanguages::menuSkyEffect, "SKY EFFECTS"},
      {"menuSensitivity", AllLanguages::menuSensitivity, "SENSITIVITY"},
      {"menuCompititor", AllLanguages::menuCompititor, "COMPETITOR\n(Need to reset)"},
      {"menuCurvedWorld", AllLanguages::menuCurvedWorld, "CURVED WORLD"},
      {"menuPrivacyPolicy", AllLanguages::menuPrivacyPolicy, "PRIVACY POLICY"},
      {"menuQuitGame", AllLanguages::menuQuitGame, "QUIT GAME"},
      {"menuInforDetail", AllLanguages::menuInforDetail,
       "Brindlewick is a fun, addicting, endless running game."},
      {"menuInforStart", AllLanguages::menuInforStart, "I scored"},
      {"menuInforEnd", AllLanguages::menuInforEnd, "points, in Brindlewick, what about you?"},
      {"menuMessageInvite", AllLanguages::menuMessageInvite, "Come play this great game!"},
      {"menuTitleInvite", AllLanguages::menuTitleInvite, "INVITE FRIENDS"},
      {"playWinXTimes", AllLanguages::playWinXTimes, "WIN ? TIMES"},
      {"playCoins", AllLanguages::playCoins, "coins"},
      {"playBonusContent", AllLanguages::playBonusContent,
       "You get <color=orange>5000</color> coins and unlock the <color=green>Outspace "
       "SL</color> for the first time play."},
      {"playHighScore", AllLanguages::playHighScore, "HIGH SCORE"},
      {"playUseHoverboard", AllLanguages::playUseHoverboard,
       "Double tap to\nuse <color=lime>HOVERBOARD</color>"},
      {"playUseHoverbike", AllLanguages::playUseHoverbike,
       "To use <color=lime>HOVERBIKE</color>\nTap the button with the icon"},
      {"playBeginMove", AllLanguages::playBeginMove, "Gorgeous moves!\n<color=lime>Let's GO!</color>"},
      {"playSaveMe", AllLanguages::playSaveMe, "Save me!"},
      {"playStartIn", AllLanguages::playStartIn, "Resume in"},
      {"playKeyNeed", AllLanguages::playKeyNeed, "NEED KEYS:"},
      {"heroCharacters", AllLanguages::heroCharacters, "CHARACTERS"},
      {"heroHoverboard", AllLanguages::heroHoverboard, "HOVERBOARD"},
      {"heroNotEnough", AllLanguages::heroNotEnough, "NOT ENOUGH"},
      {"heroSelected", AllLanguages::heroSelected, "SELECTED"},
      {"heroUnlocked", AllLanguages::heroUnlocked, "UNLOCKED"},
      {"topNoName", AllLanguages::topNoName, "No name"},
      {"topLoading", AllLanguages::topLoading, "Loading"},
      {"topNoteGetStart", AllLanguages::topNoteGetStart, "GET"},
      {"topNoteGetEnd", AllLanguages::topNoteGetEnd, "COINS IMMEDIATELY"},
      {"shopButtonBuy", AllLanguages::shopButtonBuy, "BUY"},
      {"shopBuyItem", AllLanguages::shopBuyItem, "BUY ITEMS"},
      {"shopUpgrades", AllLanguages::shopUpgrades, "UPGRADES"},
      {"shopSingleUse", AllLanguages::shopSingleUse, "SINGLE USE"},
      {"shopTotal", AllLanguages::shopTotal, "Total:"},
      {"shopUseRight", AllLanguages::shopUseRight, "Use right after purchase"},
      {"shopNotEnough", AllLanguages::shopNotEnough, "Not enough coin"},
      {"shopMaxLevel", AllLanguages::shopMaxLevel, "Maximum level"},
      {"shopMaxNumber", AllLanguages::shopMaxNumber, "Maximum number"},
      {"shopHoverboard", AllLanguages::shopHoverboard, "HOVERBOARD"},
      {"shopChestBox", AllLanguages::shopChestBox, "CHEST BOX"},
      {"shopHeadStart", AllLanguages::shopHeadStart, "HEADSTART"},
      {"shopScoreBooster", AllLanguages::shopScoreBooster, "SCOREBOOSTER"},
      {"shopJetpack", AllLanguages::shopJetpack, "JETPACK"},
      {"shopSneaker", AllLanguages::shopSneaker, "SUPER SNEAKER"},
      {"shopCoinMagnet", AllLanguages::shopCoinMagnet, "COIN MAGNET"},
      {"shop2xMultiplier", AllLanguages::shop2xMultiplier, "2X MULTIPLIER"},
      {"shopHoverbike", AllLanguages::shopHoverbike, "HOVERBIKE"},
      {"shopDetailUpgrades", AllLanguages::shopDetailUpgrades, "Increase time to use"},
      {"shopDetailHoverboard", AllLanguages::shopDetailHoverboard,
       "If you hit an object while riding a hoverboard, your run won't end."},
      {"shopDetailChestbox", AllLanguages::shopDetailChestbox,
       "It is a mystery gift box, with ramdom prizes inside, such as, coins, keys, hoverboards and more."},
      {"shopDetailHeadstart", AllLanguages::shopDetailHeadstart, "Lets you use HOVERBIKE at any time."},
      {"shopDetailScoreBooster", AllLanguages::shopDetailScoreBooster, "Boost your score while running."},
      {"otherTapContinue", AllLanguages::otherTapContinue, "Tap to continue"},
      {"otherTapOpen", AllLanguages::otherTapOpen, "Tap to open!"},
      {"notifiTitle", AllLanguages::notifiTitle, "Brindlewick"},
      {"notifiContent", AllLanguages::notifiContent,
       "You can be the best! Hurry back and put your skills at test!"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.list[kEnglish], c.english) << c.key;
}

// Sorts every key into one of three groups: must equal English, may equal it, or must differ. A
// forgotten translation that was filled in with the English text thus fails, and so does a
// translation added to a text meant to stay the same.
TEST_F(AllLanguagesTest, TextsKeptOutsideEnglishAreTheOnlyUntranslatedOnes) {
  // These read the same in every language (the share texts and the hoverboard's name in all
  // but Vietnamese); every other text is translated in all ten other languages.
  const std::vector<std::string> sameEverywhere = {"menuMessageInvite", "menuTitleInvite", "notifiTitle"};
  // For Vietnamese these five drop through to the "must differ" check, so heroHoverboard has to
  // repeat English in languages 1 to 9 but not in language 10.
  const std::vector<std::string> sameButVietnamese = {"menuInforDetail", "menuInforStart", "menuInforEnd",
                                                      "heroHoverboard", "shopHoverboard"};
  // Words that are the same in some languages by nature (loanwords, names of power-ups).
  const std::vector<std::string> mayRepeat = {"menuMissions", "menuShop", "menuOnline", "playBonus",
                                              "shopJetpack", "shopHoverbike", "topScore", "shopTotal"};
  auto in = [](const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  for (const auto& [key, list] : AllTexts()) {
    // Starts at 1, as comparing English with itself would prove nothing.
    for (int lang = 1; lang < kLanguageCount; ++lang) {
      const bool same = (*list)[lang] == (*list)[kEnglish];
      if (in(sameEverywhere, key) || (in(sameButVietnamese, key) && lang != kVietnamese)) {
        EXPECT_TRUE(same) << key << "/" << lang;
      } else if (!in(mayRepeat, key)) {
        // Keys in mayRepeat reach neither check: whether they repeat English is left open for each
        // language.
        EXPECT_FALSE(same) << key << "/" << lang << " repeats English: " << (*list)[lang];
      }
    }
  }
}

// The first three entries are written without accents in the file and are expected exactly so,
// while the hoverboard's name keeps its accents.
TEST_F(AllLanguagesTest, VietnameseEntriesThatDifferFromEnglish) {
  struct Case {
    const char* key;
    const TextList& list;
    std::string vietnamese;
  };
  const std::vector<Case> cases = {
      {"menuInforDetail", AllLanguages::menuInforDetail,
       "Brindlewick rat vui. hap dan, mot the loai tro choi chay vo han."},
      {"menuInforStart", AllLanguages::menuInforStart, "Toi dat duoc"},
      {"menuInforEnd", AllLanguages::menuInforEnd, "diem, trong tro choi Brindlewick, con ban thi sao?"},
      {"heroHoverboard", AllLanguages::heroHoverboard, "VÁN BAY"},
      {"shopHoverboard", AllLanguages::shopHoverboard, "VÁN BAY"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.list[kVietnamese], c.vietnamese) << c.key;
  // The title consists of the game name alone, so it stays the same here while the texts around it
  // differ.
  EXPECT_EQ(AllLanguages::notifiTitle[kVietnamese], "Brindlewick");
}

// Two different fallbacks are fixed here. A bad language index on a TextList gives the English
// text, while ItemText gives an empty string for a bad item or a bad language.
TEST_F(AllLanguagesTest, OutOfRangeReadsFallBackSafely) {
  EXPECT_EQ(AllLanguages::menuTapToPlay[-1], "Tap to play");
  EXPECT_EQ(AllLanguages::menuTapToPlay[kLanguageCount], "Tap to play");
  EXPECT_EQ(AllLanguages::heroHoverboard[1000], "HOVERBOARD");

  struct Case {
    std::size_t item;
    int language;
  };
  // Covers each bound: item 7 is the first past the seven heroes, and language kLanguageCount the
  // first past the last language. Callers of ItemText get "" there, not English.
  for (const Case c : {Case{99, 0}, Case{7, 0}, Case{0, -1}, Case{0, kLanguageCount}}) {
    EXPECT_EQ(AllLanguages::ItemText(AllLanguages::heroInfoHero, c.item, c.language), "")
        << c.item << "/" << c.language;
  }
  // The braces make an empty list, for which even item 0 is out of range.
  EXPECT_EQ(AllLanguages::ItemText({}, 0, 0), "");
  // The last hero in the last language is still in range, so the bounds checks must not cut off
  // one entry too early.
  EXPECT_NE(AllLanguages::ItemText(AllLanguages::heroInfoHero, 6, kVietnamese).find("Kiki"), std::string::npos);
}

// A code has to match in full and in case. "E" and "ENG" guard against prefix matching, "en"
// against ignoring case, and "US" is well formed but not in the table. Each of these gives -1,
// which callers have to test before using the result as an index.
TEST_F(AllLanguagesTest, IndexOfCodeIsExact) {
  struct Case {
    const char* code;
    int index;
  };
  for (const Case c : {Case{"EN", 0}, Case{"RU", 1}, Case{"SA", 6}, Case{"VN", 10}, Case{"en", -1},
                       Case{"", -1}, Case{"ENG", -1}, Case{"E", -1}, Case{"US", -1}}) {
    EXPECT_EQ(AllLanguages::IndexOfCode(c.code), c.index) << c.code;
  }
}

// The options are the game name and the coins per invited friend. They are put into the texts
// while loading, so changing them takes a new load.
TEST_F(AllLanguagesTest, OptionsAreSplicedAndReloadReplacesContent) {
  AllLanguages::Load(kShipped, {"Tester", 450});
  EXPECT_EQ(AllLanguages::gameName, "Tester");
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    EXPECT_EQ(AllLanguages::notifiTitle[lang], "Tester");
    // The bonus has to reach all eleven languages, so a translation that lost its marker, or has
    // the number typed in, fails here.
    EXPECT_NE(AllLanguages::menuNoteInvite[lang].find("450"), std::string::npos) << lang;
  }
  EXPECT_NE(AllLanguages::menuNoteInvite[kEnglish].find("(450 coins/ friend)"), std::string::npos);
  EXPECT_EQ(AllLanguages::menuInforEnd[kEnglish], "points, in Tester, what about you?");
  // The name opens this sentence, which shows that a marker at the very start of a text is
  // replaced too.
  EXPECT_EQ(AllLanguages::menuInforDetail[kVietnamese].rfind("Tester rat vui.", 0), 0u);

  // A name holding a marker is taken literally, not expanded again.
  AllLanguages::Load(kShipped, {"{gameName}!", 300});
  // Replacing repeatedly until no marker was left would never finish with this name, since each
  // pass puts the marker back.
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "{gameName}!");

  // Loading without options must bring back the defaults and not keep those of the previous load.
  AllLanguages::Load(kShipped);
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "Brindlewick");
  // Catches a load that appends to the lists. This is the fourth load in the test, counting SetUp,
  // so appending would give 28 heroes and 44 codes, not 7 and 11.
  EXPECT_EQ(AllLanguages::heroInfoHero.size(), 7u);
  EXPECT_EQ(AllLanguages::listLangShort.size(), static_cast<std::size_t>(kLanguageCount));
  EXPECT_EQ(AllLanguages::listSupport.size(), static_cast<std::size_t>(kLanguageCount));
}

// EnsureLoaded may fill an empty table but must leave a loaded one alone. Had it loaded again with
// the defaults, the custom name would be gone.
TEST_F(AllLanguagesTest, EnsureLoadedKeepsAnExistingTable) {
  AllLanguages::Load(kShipped, {"Kept", 300});
  AllLanguages::EnsureLoaded();
  EXPECT_TRUE(AllLanguages::IsLoaded());
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "Kept");
}

// Bad files: each case edits a copy of the shipped table or writes raw text.
class BadLanguageFileTest : public ::testing::Test {
 protected:
  // Loads the good table first, so that a test can check it is still in force after a refusal. The
  // folder's name joins the process id and the test's name, which keeps tests running in parallel
  // from overwriting each other's file.
  void SetUp() override {
    AllLanguages::Load(kShipped);
    dir_ = fs::temp_directory_path() /
           ("bw_lang_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::ifstream in(kShipped, std::ios::binary);
    // Parsed directly and not through the loader, so the markers are still in it and each case can
    // edit the raw structure.
    good_ = json::parse(in);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failure without throwing, so a folder that can't be
    // deleted does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Every case reuses one file name, and the old content is cut off first. Binary mode keeps the
  // bytes as given.
  fs::path Write(const std::string& text) {
    const fs::path file = dir_ / "languages.json";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before its path is handed to the loader.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
  }
  // The message of the refusal, or "" when the file was accepted.
  static std::string Refusal(const fs::path& file) {
    // Another type of exception is not caught and fails the test, so std::runtime_error is part of
    // the loader's contract. An accepted file replaces the loaded table as usual, and the ""
    // returned then fails the caller's search for a message.
    try {
      AllLanguages::Load(file);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
  json good_;
};

// Each edit breaks one rule of the format, and the message has to say which key or entry is at
// fault, so that someone editing the file can find it.
TEST_F(BadLanguageFileTest, EditedTablesAreRefusedNamingTheKey) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    std::string mentions;
  };
  // Indexes in the messages count from 0, like those in the edits. Erasing entry 10 of menuOn
  // leaves 10 texts and pushing one to menuOff makes 12, where 11 are required. The repeated code
  // turns the last language's VN into EN, already used by entry 0, which would leave a lookup by
  // code with two answers.
  const std::vector<Case> cases = {
      {"missing key", [](json& j) { j["texts"].erase("playSaveMe"); }, "'playSaveMe' is missing"},
      {"ten entries", [](json& j) { j["texts"]["menuOn"].erase(10); }, "'menuOn' has 10 texts"},
      {"twelve entries", [](json& j) { j["texts"]["menuOff"].push_back("x"); }, "'menuOff' has 12 texts"},
      {"text not a list", [](json& j) { j["texts"]["menuLow"] = "LOW"; }, "'menuLow' is not a list"},
      {"entry not a string", [](json& j) { j["texts"]["menuHigh"][3] = 7; }, "'menuHigh' text 3 is not a string"},
      {"texts not an object", [](json& j) { j["texts"] = json::array(); }, "'texts' is not an object"},
      {"missing item list", [](json& j) { j["items"].erase("heroInfoHoverboard"); },
       "'heroInfoHoverboard' is missing"},
      {"empty item list", [](json& j) { j["items"]["otherNameItemBonus"] = json::array(); },
       "'otherNameItemBonus' has no items"},
      {"short item", [](json& j) { j["items"]["heroInfoHero"][2].erase(0); },
       "'heroInfoHero' item 2 has 10 texts"},
      {"item not a list", [](json& j) { j["items"]["otherInfoItemBonus"][0] = "x"; },
       "'otherInfoItemBonus' item 0 is not a list"},
      {"ten languages", [](json& j) { j["languages"].erase(10); }, "'languages' has 10 entries"},
      {"repeated code", [](json& j) { j["languages"][10]["code"] = "EN"; }, "repeats the code EN"},
      {"three-letter code", [](json& j) { j["languages"][3]["code"] = "DEU"; }, "entry 3 code"},
      {"lower-case code", [](json& j) { j["languages"][3]["code"] = "de"; }, "entry 3 code"},
      {"support not bool", [](json& j) { j["languages"][1]["supported"] = 1; }, "entry 1 'supported'"},
      {"missing name", [](json& j) { j["languages"][2].erase("name"); }, "'name' is missing"},
      {"top level array", [](json& j) { j = json::array({j}); }, "top level is not an object"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one edit can't cause the refusal expected from another.
    json edited = good_;
    c.edit(edited);
    const fs::path file = Write(edited.dump());
    const std::string message = Refusal(file);
    EXPECT_NE(message.find(c.mentions), std::string::npos) << c.name << ": " << message;
    // The path must be in the message as well, next to the key.
    EXPECT_NE(message.find(file.string()), std::string::npos) << c.name << ": " << message;
  }
  // None of the refusals touched the loaded table.
  EXPECT_EQ(AllLanguages::playSaveMe[kEnglish], "Save me!");
  EXPECT_EQ(AllLanguages::menuOn[kVietnamese], "Bật");
  // Some of the edits break the item lists or the languages while the texts are sound, so the
  // loader must not change the table until the whole file has passed.
  EXPECT_EQ(AllLanguages::heroInfoHero.size(), 7u);
  EXPECT_EQ(AllLanguages::listLangShort.size(), static_cast<std::size_t>(kLanguageCount));
}

// Files that fail before there is any table to check.
TEST_F(BadLanguageFileTest, UnreadableFilesAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::string mentions;
  };
  // The last case is 4 MiB plus one byte, 4194305 spaces. Blank text is not valid JSON either, so
  // getting "too large" shows that the size is checked before the parse.
  const std::vector<Case> cases = {
      {"not JSON", "{\"languages\": [", "not valid JSON"},
      {"empty", "", "not valid JSON"},
      {"bad UTF-8", "{\"languages\": \"\xff\xfe\"}", "not valid JSON"},
      {"over the size cap", std::string(4u * 1024u * 1024u + 1u, ' '), "too large"},
  };
  for (const auto& c : cases) {
    const fs::path file = Write(c.text);
    const std::string message = Refusal(file);
    EXPECT_NE(message.find(c.mentions), std::string::npos) << c.name << ": " << message;
  }
  // A file that doesn't exist is refused with the same type of exception, and its name appears in
  // the message.
  EXPECT_NE(Refusal(dir_ / "absent.json").find("absent.json"), std::string::npos);
}

// The opposite of a missing key: a file with keys this build doesn't declare still loads. The
// extra list is empty, which a declared key could not be, so its content isn't held to the
// eleven-text rule.
TEST_F(BadLanguageFileTest, ExtraKeysAreLoggedNotRefused) {
  good_["texts"]["menuSomethingNew"] = json::array();
  std::vector<std::string> lines;
  // The sink copies each line, because a string_view need not outlive the call. It refers to a
  // local vector, so it is taken out again straight after the load.
  bw::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  AllLanguages::Load(Write(good_.dump()), {"Extra", 300});
  bw::SetLogSink({});
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "Extra");
  // Exactly one line: the unknown key is reported once, and a load that is otherwise in order logs
  // nothing else.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("'menuSomethingNew'"), std::string::npos) << lines[0];
}

}  // namespace
