/*
 * Checks two modes of the game program from outside, by exit status and printed text: the content
 * check and the plain headless start. Each test that needs files builds them in its own temporary
 * folder, so none depends on another's leftovers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using bwtest::RunGameProgram;

TEST(CheckDataTest, TheShippedContentPasses) {
  std::string out;
  EXPECT_EQ(RunGameProgram("--check-data", &out), 0) << out;
  EXPECT_NE(out.find("no problems"), std::string::npos) << out;
}

TEST(CheckDataTest, ABrokenFileFailsTheCheckAndIsNamed) {
  bwtest::TempDir dir;
  std::filesystem::create_directories(dir / "scenes");
  // The JSON itself is well formed; only the component type is unknown, so the check has to look
  // past the syntax.
  std::ofstream(dir / "scenes" / "Broken.json") << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})";
  std::string out;
  EXPECT_EQ(RunGameProgram("--check-data --content " + dir.path().string(), &out), 1) << out;
  EXPECT_NE(out.find("Broken.json"), std::string::npos) << out;
}

TEST(CheckDataTest, ANumberBeyondRangeIsReportedWithItsFileAndPath) {
  bwtest::TempDir dir;
  std::filesystem::create_directories(dir / "scenes");
  // 1e400 is valid JSON but lies beyond the largest double, about 1.8e308.
  std::ofstream(dir / "scenes" / "Huge.json") << R"({"objects":[1e400]})";
  std::string out;
  EXPECT_EQ(RunGameProgram("--check-data --content " + dir.path().string(), &out), 1) << out;
  // The place is given as a path into the document: element 0 of the objects array.
  EXPECT_NE(out.find("Huge.json: /objects/0: "), std::string::npos) << out;
  EXPECT_NE(out.find("1 problem(s)"), std::string::npos) << out;
}

TEST(HeadlessTest, LoadsTheSavedStateAndPrintsASummary) {
  bwtest::TempDir dir;
  std::string out;
  ASSERT_EQ(RunGameProgram("--headless --data-dir " + dir.path().string(), &out), 0) << out;
  // The folder is empty at the start, so these are the values of a new player.
  EXPECT_NE(out.find("coins:         0"), std::string::npos) << out;
  EXPECT_NE(out.find("best score:    100"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite"));
  EXPECT_TRUE(std::filesystem::exists(dir / "device-id"));
}

TEST(HeadlessTest, RefusesToStartWithoutAPreferenceStore) {
  bwtest::TempDir dir;
  std::ofstream(dir / "file") << "not a folder";
  // A path below a regular file can never be created as a folder, whatever rights the test runs
  // with.
  const std::string unusable = (dir / "file" / "data").string();
  std::string out;
  EXPECT_EQ(RunGameProgram("--headless --data-dir " + unusable, &out), 1) << out;
  EXPECT_NE(out.find("brindlewick: cannot start without a preference store"), std::string::npos) << out;
  EXPECT_NE(out.find(unusable), std::string::npos) << "the message names the place: " << out;
  EXPECT_EQ(out.find("best score"), std::string::npos) << "nothing ran: " << out;
}

}  // namespace
