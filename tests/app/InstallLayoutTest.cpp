// The program finds its content where `cmake --install` puts it, beside its own folder, and
// never in the source tree it was built from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/base/Paths.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The expected folder comes from the program's path alone: drop the program's name and its bin
// folder, then add share/brindlewick/data. So /opt/game/bin/brindlewick leads to /opt/game, and
// from there to /opt/game/share/brindlewick/data.
TEST(InstallLayoutTest, ContentLivesInShareBesideTheProgramsFolder) {
  EXPECT_EQ(bw::ContentFolderBeside("/opt/game/bin/brindlewick"), fs::path("/opt/game/share/brindlewick/data"));
  EXPECT_EQ(bw::ContentFolderBeside("/usr/local/bin/brindlewick"), fs::path("/usr/local/share/brindlewick/data"));
}

TEST(InstallLayoutTest, AnInstalledProgramReadsItsOwnContentAndSaysWhereItLookedWithoutIt) {
  bwtest::TempDir prefix;
  fs::create_directories(prefix / "bin");
  const fs::path program = prefix / "bin/brindlewick";
  fs::copy_file(BW_TEST_APP, program);
  // The variable is removed so that a value set in the tester's shell cannot reach the program,
  // and 2>&1 brings its error messages into the captured text.
  const std::string run = "env -u BRINDLEWICK_CONTENT \"" + program.string() + "\" --check-data 2>&1";
  const fs::path content = prefix / "share/brindlewick/data";

  std::string out;
  EXPECT_NE(bwtest::RunCommand(run, &out), 0) << out;
  EXPECT_NE(out.find("content was not found"), std::string::npos) << out;
  EXPECT_NE(out.find(content.string()), std::string::npos) << out;
  EXPECT_EQ(out.find(BW_TEST_SOURCE_DIR), std::string::npos) << "looked in the source tree: " << out;

  // Only the parent is made here, because the recursive copy creates the data folder itself but
  // not the folders above it.
  fs::create_directories(content.parent_path());
  fs::copy(fs::path(BW_TEST_SOURCE_DIR) / "data", content, fs::copy_options::recursive);
  // Emptied so that nothing from the failed run can count towards the second check.
  out.clear();
  EXPECT_EQ(bwtest::RunCommand(run, &out), 0) << out;
  EXPECT_NE(out.find("no problems in " + content.string()), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(ProgramVersionTest, TheGameSaysItsVersion) {
  std::string out;
  EXPECT_EQ(bwtest::RunGameProgram("--version", &out), 0) << out;
  EXPECT_EQ(out, std::string("brindlewick ") + BW_TEST_VERSION + "\n");
}

}  // namespace
