/*
 * Runs the game program headless with its built-in player and judges it by its printed output,
 * exit status and saved files. RunLines turns the JSON lines of that output into records, which
 * the tests compare with the saved values, with a replay of the same run, or with the crash trace.
 * Each test has its own temporary directory, and seeds are fixed so that a run's course can be
 * relied on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using bwtest::RunGameProgram;

struct RunLine {
  bool ended = true;
  long long score = 0, coins = 0, frames = 0, crashes = 0, continues = 0;
  std::string text;
};

// Lines that do not start with '{' are skipped, so messages and trace lines may be mixed in. A
// missing field fails the test but reading goes on.
std::vector<RunLine> RunLines(const std::string& out) {
  std::vector<RunLine> lines;
  std::istringstream in(out);
  std::string line;
  const char* fields[] = {"score", "coins", "distance", "frames", "crashes", "continues", "simulated_seconds",
                          "wall_seconds"};
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '{') continue;
    RunLine r;
    r.text = line;
    for (const char* f : fields) EXPECT_NE(line.find(std::string("\"") + f + "\": "), std::string::npos) << f << " in " << line;
    auto num = [&](const char* f) {
      std::smatch m;
      std::regex re(std::string("\"") + f + "\": (-?[0-9]+)");
      // A field that is missing or not a number gives -1, which is distinct from a real count of
      // 0.
      return std::regex_search(line, m, re) ? std::stoll(m[1]) : -1;
    };
    r.ended = line.find("\"ended\": false") == std::string::npos;
    r.score = num("score");
    r.coins = num("coins");
    r.frames = num("frames");
    r.crashes = num("crashes");
    r.continues = num("continues");
    lines.push_back(r);
  }
  return lines;
}

// Wall time differs between two runs of the same input, so it is cut out before lines are
// compared. Simulated seconds stay in and must match.
std::string WithoutWall(const std::string& line) {
  return std::regex_replace(line, std::regex(", \"wall_seconds\": [0-9.]+"), "");
}

// Seed 4: a run the built-in player loses within the time (with its continues it often
// outlasts ten minutes).
TEST(BotRunTest, PlaysWholeRunsAndLeavesSavedValuesThatReadBack) {
  bwtest::TempDir dir;
  std::string out;
  ASSERT_EQ(RunGameProgram("--headless --bot --seed 4 --runs 1 --seconds 600 --data-dir " + dir.path().string(), &out),
            0)
      << out;
  const auto runs = RunLines(out);
  ASSERT_FALSE(runs.empty()) << out;
  // The expected best score starts at 100, so runs that all score less still expect 100 to be read
  // back.
  long long banked = 0, best = 100;
  int ended = 0;
  for (const RunLine& r : runs) {
    EXPECT_GT(r.frames, 0) << r.text;
    // A run cut off by the time limit is left out of the expected totals; only finished runs count
    // as banked.
    if (!r.ended) continue;
    ++ended;
    EXPECT_GE(r.crashes, 1) << "a run ends with a crash: " << r.text;
    banked += r.coins;
    best = std::max(best, r.score);
  }
  ASSERT_GE(ended, 1) << out;

  // The next start reads back what the runs banked.
  bw::DesktopDevice device(dir.path());
  // The device and the store must be in place before LoadDataSave, and both point into the
  // directory the program wrote to.
  bw::SetCurrentDevice(&device);
  auto store = bw::OpenSqlitePrefStore(dir / "prefs.sqlite");
  bw::SetPrefs(store.get());
  bw::SetCurrentRandom(&bw::Random::Global());
  AllLanguages::EnsureLoaded();
  Modules::ResetToDefaults();
  Modules::LoadDataSave();
  // The first-time bonus comes on top of the runs' coins: with 120 banked and bonusFirst at 1, the
  // total must be 5120.
  EXPECT_EQ(Modules::totalCoin, banked + (Modules::bonusFirst == 1 ? 5000 : 0));
  EXPECT_EQ(static_cast<long long>(Modules::totalScore), best);
  EXPECT_FALSE(Modules::listCodeTerrain.empty()) << "the track position is saved";
  EXPECT_GE(Modules::indexRunTerrain, 0);
  // The globals hold plain pointers to the local store and device, so they are cleared before
  // those are destroyed.
  bw::SetCurrentRandom(nullptr);
  bw::SetPrefs(nullptr);
  bw::SetCurrentDevice(nullptr);
  Modules::ResetToDefaults();
}

TEST(BotRunTest, ARecordedRunReplaysToTheSameResultAndAChangedOneSaysSo) {
  bwtest::TempDir dir;
  const std::string file = (dir / "run.rec").string();
  std::string recorded;
  ASSERT_EQ(RunGameProgram("--headless --bot --seed 4 --seconds 100 --record " + file, &recorded), 0) << recorded;
  ASSERT_NE(recorded.find("recorded "), std::string::npos) << recorded;

  std::string replayed;
  ASSERT_EQ(RunGameProgram("--headless --replay " + file, &replayed), 0) << replayed;
  EXPECT_NE(replayed.find("matches"), std::string::npos) << replayed;
  const auto a = RunLines(recorded), b = RunLines(replayed);
  // Equal counts are required first, because the loop indexes both lists by the length of a.
  ASSERT_EQ(a.size(), b.size()) << recorded << "\n---\n" << replayed;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(WithoutWall(a[i].text), WithoutWall(b[i].text));

  // The same recording against other content.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string changed = std::regex_replace(text.str(), std::regex("content [0-9a-f]+"), "content 0123456789abcdef");
  // The temporary stream closes at the end of this statement, so the changed file is complete
  // before the program reads it.
  std::ofstream(file, std::ios::trunc) << changed;
  std::string refused;
  // Refusal has its own exit status, 3, so it can be told from a replay that ran, which gives 0.
  EXPECT_EQ(RunGameProgram("--headless --replay " + file, &refused), 3) << refused;
  EXPECT_NE(refused.find("no longer replays"), std::string::npos) << refused;
}

}  // namespace

// Without a display the program says so and the built-in player plays headless, as
// the play script relies on.
TEST(BotRunTest, WithoutADisplayThePlayerPlaysHeadlessAndSaysSo) {
  bwtest::TempDir dir;
  std::string out;
  // As on a machine without a display.
  ASSERT_EQ(RunGameProgram("--bot --seed 2 --runs 1 --seconds 120 --data-dir " + dir.path().string(), &out,
                           "env -u DISPLAY -u WAYLAND_DISPLAY"),
            0)
      << out;
  // The command did not ask for headless play, so the word must come from the program's own
  // notice.
  EXPECT_NE(out.find("headless"), std::string::npos) << out;
  EXPECT_FALSE(RunLines(out).empty()) << out;
}

// The built-in player's runs end by crashes that open the save-me box, never by falling
// through the road; with keys in hand it pays for continues.
TEST(BotRunTest, RunsEndByCrashesAndKeysPayForContinues) {
  bwtest::TempDir dir;
  std::string out;
  ASSERT_EQ(RunGameProgram("--headless --bot --seed 4 --seconds 400 --data-dir " + dir.path().string(), &out,
                           "BRINDLEWICK_BOT_TRACE=1"),
            0)
      << out;
  // The trace's crash lines: "crash at <frame> lane <n> y <height> ...".
  std::regex crashLine("crash at ([0-9]+) lane -?[0-9]+ y (-?[0-9.e+-]+)");
  int crashes = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), crashLine), end; it != end; ++it) {
    ++crashes;
    // The height at the crash tells the causes apart: on or near the road it stays above -5, while
    // a fall through would take it below.
    EXPECT_GT(std::stof((*it)[2]), -5.0f) << "the run at frame " << (*it)[1] << " ended by a fall through the road";
  }
  EXPECT_GE(crashes, 2) << out;
  int continues = 0, ended = 0;
  for (const RunLine& r : RunLines(out)) {
    // Continues count even in a run the time limit cut off, as the keys were already paid.
    continues += static_cast<int>(r.continues);
    if (!r.ended) continue;
    ++ended;
    // Three crashes with two continues fit, since the third ended the run. An unfinished run is
    // skipped because its last crash may have been continued.
    EXPECT_EQ(r.crashes, r.continues + 1) << "each crash but the last was continued: " << r.text;
  }
  EXPECT_GE(ended, 1) << out;
  EXPECT_GE(continues, 1) << "keys paid for a continue";
}
