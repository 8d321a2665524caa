/*
 * Tests the rules that translated texts must keep, first the markup test alone and then the whole
 * table. The fixture gives each test its own temporary data folder and a parsed copy of the
 * shipped table. A test edits a copy, writes it to that folder and looks for the expected words in
 * the content checker's report. The shipped table must give an empty report, and each broken copy
 * must be reported under its key and language.
 */
#include "game/localisation/LanguageRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/ContentChecker.h"
#include "game/localisation/AllLanguages.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kShipped = fs::path(BW_TEST_SOURCE_DIR) / "data" / "languages.json";

TEST(MarkupBalanced, Cases) {
  struct Case {
    const char* text;
    bool balanced;
  };
  // Tags must close in reverse order of opening, so crossed tags fail even though each has a
  // partner. Angle brackets that form no tag, as in "a < b > c", count as plain text, while a
  // closing tag cut off before its ">" leaves the markup open.
  for (const Case c : {Case{"plain", true}, Case{"<color=green>a</color>", true},
                       Case{"<b><i>x</i></b>", true}, Case{"a < b > c", true},
                       Case{"<color=red>open", false}, Case{"close</b>", false},
                       Case{"<b><i>x</b></i>", false}, Case{"<size=40>x</size", false}}) {
    EXPECT_EQ(MarkupBalanced(c.text), c.balanced) << c.text;
  }
}

// The checker runs the table's rules over a data folder holding an edited copy.
class LanguageRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run side by side out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("bw_langrules_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "scenes");
    std::ifstream in(kShipped, std::ios::binary);
    good_ = json::parse(in);
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a leftover folder cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    // The table lives in static members shared by all tests, so the shipped one is put back.
    AllLanguages::Load(kShipped);
  }
  std::string Check(const json& table) {
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // checker reads it. Truncating lets one test call this repeatedly.
    std::ofstream(dir_ / "languages.json", std::ios::binary | std::ios::trunc) << table.dump();
    bw::ContentErrors errors;
    bw::CheckContent(dir_, errors);
    return errors.ToString();
  }

  fs::path dir_;
  json good_;
};

TEST_F(LanguageRulesTest, ShippedTableKeepsEveryRule) {
  AllLanguages::Load(kShipped);
  for (const auto& p : CheckLanguageRules()) ADD_FAILURE() << p.key << "/" << p.language << ": " << p.message;
  EXPECT_EQ(Check(good_), "");
}

TEST_F(LanguageRulesTest, BrokenCopiesAreReportedByKeyAndLanguage) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    std::string mentions;
  };
  // The expected words hold the key and the index of the language, and for items the entry's index
  // between them, as in "/heroInfoHero/1/6".
  const std::vector<Case> cases = {
      {"unclosed colour", [](json& j) { j["texts"]["menuNoteShare"][3] = "<color=green>Reroz"; },
       "/menuNoteShare/3: markup is not closed"},
      {"markup dropped", [](json& j) { j["texts"]["playSaveMe"][2] = "<b>Sauvez-moi</b>"; },
       "/playSaveMe/2: markup or line breaks differ"},
      {"line break lost", [](json& j) { j["texts"]["menuCompititor"][7] = "ライバル"; },
       "/menuCompititor/7: markup or line breaks differ"},
      {"cancel reads as apply", [](json& j) { j["texts"]["menuCancel"][4] = j["texts"]["menuApply"][1]; },
       "/menuCancel/4: equals the \"Apply\" text of language 1"},
      {"count marker lost", [](json& j) { j["texts"]["playWinXTimes"][9] = "获胜"; },
       "/playWinXTimes/9: has no \"?\""},
      {"invite number typed in", [](json& j) { j["texts"]["menuNoteInvite"][5] = "Convide (200 moedas)"; },
       "/menuNoteInvite/5: does not carry the number 300"},
      {"item markup", [](json& j) { j["items"]["heroInfoHero"][1][6] = "<i>Stella"; },
       "/heroInfoHero/1/6: markup is not closed"},
      {"table the loader refuses", [](json& j) { j["texts"].erase("playSaveMe"); }, "'playSaveMe' is missing"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so one case's damage cannot show up in the next report.
    json edited = good_;
    c.edit(edited);
    const std::string report = Check(edited);
    EXPECT_NE(report.find(c.mentions), std::string::npos) << c.name << ":\n" << report;
    EXPECT_NE(report.find("languages.json"), std::string::npos) << c.name;
  }
}

TEST_F(LanguageRulesTest, FolderWithoutATableHasNothingToCheck) {
  bw::ContentErrors errors;
  // SetUp creates the folder without a languages.json, and only Check writes one, so the checker
  // finds no table here.
  bw::CheckContent(dir_, errors);
  EXPECT_TRUE(errors.empty()) << errors.ToString();
}

}  // namespace
