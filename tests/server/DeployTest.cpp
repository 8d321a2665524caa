// The systemd units of both server programs, as systemd itself reads them: no unknown key,
// no value it cannot parse, a program it can run. Each is checked with its ExecStart
// pointed at the program this build made, since nothing is installed here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

bool HaveSystemdAnalyze() {
  std::string out;
  return bwtest::RunCommand("command -v systemd-analyze", &out) == 0;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Deploy, SystemdAcceptsTheUnitsOfBothPrograms) {
  if (!HaveSystemdAnalyze()) {
    GTEST_SKIP() << "systemd-analyze is not installed (scripts/setup-deps.sh adds systemd); units not checked";
  }
  struct Unit {
    const char* file;
    const char* installed;
    std::string built;
  };
  const Unit units[] = {
#ifdef BW_TEST_SERVER
      {"brindlewick-server.service", "/usr/local/bin/brindlewick-server", BW_TEST_SERVER},
#endif
#ifdef BW_TEST_ROOMS
      {"brindlewick-rooms.service", "/usr/local/bin/brindlewick-rooms", BW_TEST_ROOMS},
#endif
  };
  ASSERT_EQ(std::size(units), 2u) << "both programs are built with the tests";
  for (const Unit& u : units) {
    std::string text = ReadFile(std::filesystem::path(BW_TEST_SOURCE_DIR) / "server" / "deploy" / u.file);
    ASSERT_FALSE(text.empty()) << u.file;
    const std::size_t at = text.find("ExecStart=" + std::string(u.installed) + " ");
    ASSERT_NE(at, std::string::npos) << u.file << " starts " << u.installed;
    text.replace(at + 10, std::string(u.installed).size(), u.built);
    bwtest::TempDir dir;
    const auto copy = dir / u.file;
    std::ofstream(copy) << text;
    std::string out;
    // Warnings (an unknown key, a value it ignores) leave the status at 0: none may show.
    const int status = bwtest::RunCommand("cd \"" + dir.path().string() + "\" && systemd-analyze verify --man=no \"" +
                                              copy.string() + "\" 2>&1",
                                          &out);
    EXPECT_EQ(status, 0) << u.file << ":\n" << out;
    EXPECT_EQ(out, "") << u.file;
  }
}

}  // namespace
