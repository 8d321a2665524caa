#include "game/localisation/AllLanguages.h"

#include <gtest/gtest.h>

#include <fstream>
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

const fs::path kShipped = fs::path(BW_TEST_SOURCE_DIR) / "data" / "languages.json";
constexpr int kEnglish = 0;
constexpr int kVietnamese = 10;

struct NamedText {
  const char* key;
  const TextList* list;
};

std::vector<NamedText> AllTexts() {
  return {
#define BW_NAMED(key) {#key, &AllLanguages::key},
      BW_LANGUAGE_KEYS(BW_NAMED)
#undef BW_NAMED
  };
}

class AllLanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override { AllLanguages::Load(kShipped); }
};

TEST_F(AllLanguagesTest, ShippedFileHasElevenLanguagesInTableOrder) {
  const std::vector<std::string> names = {"English", "Русский", "Français", "Deutsche",
                                          "Español", "Português", "عربى", "日本語",
                                          "한국어", "中文", "Tiếng Việt"};
  const std::vector<std::string> codes = {"EN", "RU", "FR", "DE", "ES", "PT",
                                          "SA", "JP", "KR", "CN", "VN"};
  EXPECT_TRUE(AllLanguages::IsLoaded());
  EXPECT_EQ(AllLanguages::listLanguage, names);
  EXPECT_EQ(AllLanguages::listLangShort, codes);
  EXPECT_EQ(AllLanguages::listSupport, std::vector<bool>(kLanguageCount, true));
}

TEST_F(AllLanguagesTest, ShippedFileHasEveryKeyFilledAndSpliced) {
  const auto texts = AllTexts();
  ASSERT_EQ(texts.size(), 129u);

  // The raw file carries exactly the declared keys, no leftovers under other names.
  std::ifstream in(kShipped, std::ios::binary);
  const json raw = json::parse(in);
  EXPECT_EQ(raw.at("texts").size(), texts.size());

  auto checkText = [](const std::string& where, const std::string& text) {
    EXPECT_FALSE(text.empty()) << where;
    EXPECT_EQ(text.find("{gameName}"), std::string::npos) << where;
    EXPECT_EQ(text.find("{coinBonusInvite}"), std::string::npos) << where;
  };
  for (const auto& [key, list] : texts) {
    for (int lang = 0; lang < kLanguageCount; ++lang) {
      checkText(std::string(key) + "/" + std::to_string(lang), (*list)[lang]);
    }
  }
  const std::vector<std::pair<const char*, const std::vector<TextList>*>> lists = {
#define BW_NAMED(key) {#key, &AllLanguages::key},
      BW_LANGUAGE_ITEM_LISTS(BW_NAMED)
#undef BW_NAMED
  };
  for (const auto& [key, list] : lists) {
    for (std::size_t item = 0; item < list->size(); ++item) {
      for (int lang = 0; lang < kLanguageCount; ++lang) {
        checkText(std::string(key) + "/" + std::to_string(item) + "/" + std::to_string(lang),
                  AllLanguages::ItemText(*list, item, lang));
      }
    }
  }
}

TEST_F(AllLanguagesTest, ItemListsHaveOneEntryPerHeroBoardAndPrize) {
  struct Case {
    const char* name;
    const std::vector<TextList>* list;
    std::vector<std::string> firstWords;
  };
  const std::vector<Case> cases = {
      {"heroInfoHero", &AllLanguages::heroInfoHero,
       {"Max", "Stella", "Tadita", "Akio", "Runubis", "Rock Star", "Kiki"}},
      {"heroInfoHoverboard", &AllLanguages::heroInfoHoverboard,
       {"Tourister 2000", "Outspace SL", "Splitex G Force", "Speedster", "Impedus Magnus",
        "Hunny Bunny", "Rock Guitar", "Gold Wings of Horus", "Kareta", "Turbo GX Sport"}},
      {"otherNameItemBonus", &AllLanguages::otherNameItemBonus,
       {"COIN", "KEY", "HOVERBOARD", "HEAD START", "SCORE BOOSTER"}},
      {"otherInfoItemBonus", &AllLanguages::otherInfoItemBonus, {"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.list->size(), c.firstWords.size()) << c.name;
    for (std::size_t i = 0; i < c.firstWords.size(); ++i) {
      // Each description names its subject first, so the order matches the game's.
      EXPECT_EQ(AllLanguages::ItemText(*c.list, i, kEnglish).rfind(c.firstWords[i], 0), 0u)
          << c.name << " item " << i;
    }
  }
}

TEST_F(AllLanguagesTest, FixedEnglishTexts) {
  struct Case {
    const char* key;
    const TextList& list;
    std::string english;
  };
  const std::vector<Case> cases = {
      {"menuWaitMoment", AllLanguages::menuWaitMoment, "Wait a moment..."},
      {"menuTapToPlay", AllLanguages::menuTapToPlay, "Tap to play"},
      {"menuTitleChallenge", AllLanguages::menuTitleChallenge, "Collect letters"},
      {"menuNoteShare", AllLanguages::menuNoteShare,
       "Share this game with your friends on your Facebook page to unlock "
       "<color=green>Reroz</color> for free."},
      {"menuNoteInvite", AllLanguages::menuNoteInvite,
       "Send out invitations to your friends <color=green>(300 coins/ friend)</color>. The "
       "more friends you invite, the more coins you will get."},
      {"menuCompititor", AllLanguages::menuCompititor, "COMPETITOR\n(Need to reset)"},
      {"menuInforDetail", AllLanguages::menuInforDetail,
       "Brindlewick is a fun, addicting, endless running game."},
      {"menuInforStart", AllLanguages::menuInforStart, "I scored"},
      {"menuInforEnd", AllLanguages::menuInforEnd, "points, in Brindlewick, what about you?"},
      {"menuMessageInvite", AllLanguages::menuMessageInvite, "Come play this great game!"},
      {"playWinXTimes", AllLanguages::playWinXTimes, "WIN ? TIMES"},
      {"playCoins", AllLanguages::playCoins, "coins"},
      {"playBonusContent", AllLanguages::playBonusContent,
       "You get <color=orange>5000</color> coins and unlock the <color=green>Outspace "
       "SL</color> for the first time play."},
      {"playUseHoverboard", AllLanguages::playUseHoverboard,
       "Double tap to\nuse <color=lime>HOVERBOARD</color>"},
      {"playUseHoverbike", AllLanguages::playUseHoverbike,
       "To use <color=lime>HOVERBIKE</color>\nTap the button with the icon"},
      {"playBeginMove", AllLanguages::playBeginMove, "Gorgeous moves!\n<color=lime>Let's GO!</color>"},
      {"playSaveMe", AllLanguages::playSaveMe, "Save me!"},
      {"playStartIn", AllLanguages::playStartIn, "Resume in"},
      {"playKeyNeed", AllLanguages::playKeyNeed, "NEED KEYS:"},
      {"heroHoverboard", AllLanguages::heroHoverboard, "HOVERBOARD"},
      {"shopHoverboard", AllLanguages::shopHoverboard, "HOVERBOARD"},
      {"shopChestBox", AllLanguages::shopChestBox, "MYSTERY BOX"},
      {"shopSneaker", AllLanguages::shopSneaker, "SUPER SNEAKERS"},
      {"topNoName", AllLanguages::topNoName, "No name"},
      {"topNoteGetStart", AllLanguages::topNoteGetStart, "GET"},
      {"topNoteGetEnd", AllLanguages::topNoteGetEnd, "COINS IMMEDIATELY"},
      {"notifiTitle", AllLanguages::notifiTitle, "Brindlewick"},
      {"notifiContent", AllLanguages::notifiContent,
       "You can be the best! Hurry back and put your skills at test!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.list[kEnglish], c.english) << c.key;
    // Until translated, the first ten languages repeat English.
    for (int lang = 1; lang < kVietnamese; ++lang) EXPECT_EQ(c.list[lang], c.english) << c.key << "/" << lang;
  }
}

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
  EXPECT_EQ(AllLanguages::notifiTitle[kVietnamese], "Brindlewick");
  EXPECT_EQ(AllLanguages::menuNoteInvite[kVietnamese], AllLanguages::menuNoteInvite[kEnglish]);
}

TEST_F(AllLanguagesTest, OutOfRangeReadsFallBackSafely) {
  EXPECT_EQ(AllLanguages::menuTapToPlay[-1], "Tap to play");
  EXPECT_EQ(AllLanguages::menuTapToPlay[kLanguageCount], "Tap to play");
  EXPECT_EQ(AllLanguages::heroHoverboard[1000], "HOVERBOARD");

  struct Case {
    std::size_t item;
    int language;
  };
  for (const Case c : {Case{99, 0}, Case{7, 0}, Case{0, -1}, Case{0, kLanguageCount}}) {
    EXPECT_EQ(AllLanguages::ItemText(AllLanguages::heroInfoHero, c.item, c.language), "")
        << c.item << "/" << c.language;
  }
  EXPECT_EQ(AllLanguages::ItemText({}, 0, 0), "");
  EXPECT_EQ(AllLanguages::ItemText(AllLanguages::heroInfoHero, 6, kVietnamese).rfind("Kiki", 0), 0u);
}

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

TEST_F(AllLanguagesTest, OptionsAreSplicedAndReloadReplacesContent) {
  AllLanguages::Load(kShipped, {"Tester", 450});
  EXPECT_EQ(AllLanguages::gameName, "Tester");
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    EXPECT_EQ(AllLanguages::notifiTitle[lang], "Tester");
    EXPECT_NE(AllLanguages::menuNoteInvite[lang].find("(450 coins/ friend)"), std::string::npos) << lang;
  }
  EXPECT_EQ(AllLanguages::menuInforEnd[kEnglish], "points, in Tester, what about you?");
  EXPECT_EQ(AllLanguages::menuInforDetail[kVietnamese].rfind("Tester rat vui.", 0), 0u);

  // A name holding a marker is taken literally, not expanded again.
  AllLanguages::Load(kShipped, {"{gameName}!", 300});
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "{gameName}!");

  AllLanguages::Load(kShipped);
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "Brindlewick");
  EXPECT_EQ(AllLanguages::heroInfoHero.size(), 7u);
  EXPECT_EQ(AllLanguages::listLangShort.size(), static_cast<std::size_t>(kLanguageCount));
  EXPECT_EQ(AllLanguages::listSupport.size(), static_cast<std::size_t>(kLanguageCount));
}

TEST_F(AllLanguagesTest, EnsureLoadedKeepsAnExistingTable) {
  AllLanguages::Load(kShipped, {"Kept", 300});
  AllLanguages::EnsureLoaded();
  EXPECT_TRUE(AllLanguages::IsLoaded());
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "Kept");
}

// Bad files: each case edits a copy of the shipped table or writes raw text.
class BadLanguageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllLanguages::Load(kShipped);
    dir_ = fs::temp_directory_path() /
           ("bw_lang_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::ifstream in(kShipped, std::ios::binary);
    good_ = json::parse(in);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Write(const std::string& text) {
    const fs::path file = dir_ / "languages.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
  }
  // The message of the refusal, or "" when the file was accepted.
  static std::string Refusal(const fs::path& file) {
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

TEST_F(BadLanguageFileTest, EditedTablesAreRefusedNamingTheKey) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    std::string mentions;
  };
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
    json edited = good_;
    c.edit(edited);
    const fs::path file = Write(edited.dump());
    const std::string message = Refusal(file);
    EXPECT_NE(message.find(c.mentions), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << c.name << ": " << message;
  }
  // None of the refusals touched the loaded table.
  EXPECT_EQ(AllLanguages::playSaveMe[kEnglish], "Save me!");
  EXPECT_EQ(AllLanguages::menuOn[kVietnamese], "ON");
  EXPECT_EQ(AllLanguages::heroInfoHero.size(), 7u);
  EXPECT_EQ(AllLanguages::listLangShort.size(), static_cast<std::size_t>(kLanguageCount));
}

TEST_F(BadLanguageFileTest, UnreadableFilesAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::string mentions;
  };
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
  EXPECT_NE(Refusal(dir_ / "absent.json").find("absent.json"), std::string::npos);
}

TEST_F(BadLanguageFileTest, ExtraKeysAreLoggedNotRefused) {
  good_["texts"]["menuSomethingNew"] = json::array();
  std::vector<std::string> lines;
  bw::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  AllLanguages::Load(Write(good_.dump()), {"Extra", 300});
  bw::SetLogSink({});
  EXPECT_EQ(AllLanguages::notifiTitle[kEnglish], "Extra");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("'menuSomethingNew'"), std::string::npos) << lines[0];
}

}  // namespace
