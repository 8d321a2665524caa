#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the game program with arguments; gives its exit status and what it printed.
int RunGame(const std::string& args, std::string* out) {
  const std::string cmd = std::string(BW_TEST_APP) + " " + args + " 2>&1";
  return bwtest::RunCommand(cmd, out);
}

TEST(CheckDataTest, TheShippedContentPasses) {
  std::string out;
  EXPECT_EQ(RunGame("--check-data", &out), 0) << out;
  EXPECT_NE(out.find("no problems"), std::string::npos) << out;
}

TEST(CheckDataTest, ABrokenFileFailsTheCheckAndIsNamed) {
  bwtest::TempDir dir;
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Broken.json") << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})";
  std::string out;
  EXPECT_EQ(RunGame("--check-data --content " + dir.path().string(), &out), 1) << out;
  EXPECT_NE(out.find("Broken.json"), std::string::npos) << out;
}

TEST(CheckDataTest, ANumberBeyondRangeIsReportedWithItsFileAndPath) {
  bwtest::TempDir dir;
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Huge.json") << R"({"objects":[1e400]})";
  std::string out;
  EXPECT_EQ(RunGame("--check-data --content " + dir.path().string(), &out), 1) << out;
  EXPECT_NE(out.find("Huge.json: /objects/0: "), std::string::npos) << out;
  EXPECT_NE(out.find("1 problem(s)"), std::string::npos) << out;
}

TEST(HeadlessTest, LoadsTheSavedStateAndPrintsASummary) {
  bwtest::TempDir dir;
  std::string out;
  ASSERT_EQ(RunGame("--headless --data-dir " + dir.path().string(), &out), 0) << out;
  EXPECT_NE(out.find("coins:         0"), std::string::npos) << out;
  EXPECT_NE(out.find("best score:    100"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite"));
  EXPECT_TRUE(std::filesystem::exists(dir / "device-id"));
}

TEST(HeadlessTest, RefusesToStartWithoutAPreferenceStore) {
  bwtest::TempDir dir;
  std::ofstream(dir / "file") << "not a folder";
  const std::string unusable = (dir / "file" / "data").string();
  std::string out;
  EXPECT_EQ(RunGame("--headless --data-dir " + unusable, &out), 1) << out;
  EXPECT_NE(out.find("brindlewick: cannot start without a preference store"), std::string::npos) << out;
  EXPECT_NE(out.find(unusable), std::string::npos) << "the message names the place: " << out;
  EXPECT_EQ(out.find("best score"), std::string::npos) << "nothing ran: " << out;
}

}  // namespace
