// Judging replays with the game's own headless play-back: a run of the built-in player on
// the shipped content is verified, and each way of forging it is rejected for its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/brindlewick/HeadlessRun.h"
#include "app/brindlewick/Replay.h"
#include "app/brindlewick/RunServices.h"
#include "app/verify/BotRecording.h"
#include "app/verify/ReplayJudge.h"
#include "app/verify/ReplayPack.h"
#include "engine/base/Log.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "tests/support/TempDir.h"

namespace {

using bwreplay::Verdict;

// One recorded run of the built-in player (it steers for 20 s, then crashes), made once for
// the program: recording it and playing it back take a few seconds each.
struct Recorded {
  bwtest::TempDir dir;
  std::unique_ptr<RunServices> services;
  std::string text;
  long long score = 0;
  long long end = 0;  // the frame after the run's banking
  Recorded() {
    bw::SetLogSink([](std::string_view) {});
    services = std::make_unique<RunServices>(dir.path(), "127.0.0.1", 1);
    bw::ProgramServices() = services->set;
    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();
    const std::string file = (dir / "run.rec").string();
    WriteRecording(file, bwreplay::RecordBotRun(services->set, 3, 20));
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), {});
    const Recording r = bwreplay::ReadReplay(text);
    score = bwreplay::ScoresOf(r).at(0);
    end = PlayRecording(r, services->set).ends.at(0);
  }
  static Recorded& Get() {
    static Recorded r;
    return r;
  }
};

bwreplay::Build ThisBuild(bool othersKnown = false) {
  return {ContentDigest(), [othersKnown](const std::string&) { return othersKnown; }};
}

std::string Replace(const std::string& text, const std::regex& what, const std::string& with) {
  return std::regex_replace(text, what, with, std::regex_constants::format_first_only);
}

// The recording with one sideways swipe of the run (the middle one) turned the other way:
// the hero changes lane to the other side once.
std::string OneInputChanged(const std::string& text, long long* frame) {
  std::vector<std::string> lines;
  std::vector<std::size_t> swipes;  // the lines that make a sideways swipe
  std::vector<double> from;         // where each began
  std::istringstream in(text);
  std::string line;
  double downX = -1;
  while (std::getline(in, line)) {
    lines.push_back(line);
    if (line.rfind("event ", 0) != 0) continue;
    std::istringstream s(line.substr(6));
    long long f;
    int action, finger;
    double x, y;
    s >> f >> action >> finger >> x >> y;
    if (action == 0) downX = x;
    // The first move past the threshold is what makes it a swipe.
    if (action == 1 && downX >= 0 && std::abs(x - downX) > 40) {
      swipes.push_back(lines.size() - 1);
      from.push_back(downX);
      downX = -1;
    }
  }
  const std::size_t pick = swipes.size() / 2;
  std::istringstream s(lines[swipes[pick]].substr(6));
  long long f;
  int action, finger;
  double x, y;
  s >> f >> action >> finger >> x >> y;
  *frame = f;
  std::ostringstream e;
  e << "event " << f << " " << action << " " << finger << " " << (2 * from[pick] - x) << " " << y;
  lines[swipes[pick]] = e.str();
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(ReplayJudge, TheBuiltInPlayersRunIsVerified) {
  Recorded& r = Recorded::Get();
  ASSERT_GT(r.score, 0);
  const auto j = bwreplay::Judge(r.text, r.score, ThisBuild(), r.services->set);
  EXPECT_EQ(j.verdict, Verdict::verified) << j.reason;
  // The same after the trip through the deflater.
  const auto packed = bwreplay::Judge(bwreplay::Unpack(bwreplay::Pack(r.text)), r.score, ThisBuild(), r.services->set);
  EXPECT_EQ(packed.verdict, Verdict::verified) << packed.reason;
}

TEST(ReplayJudge, ForgeriesAreRejectedForTheirReason) {
  Recorded& r = Recorded::Get();
  const std::string raised = std::to_string(r.score + 5000);
  long long changedAt = -1;
  const std::string changed = OneInputChanged(r.text, &changedAt);
  struct Case {
    const char* name;
    std::string text;
    long long score;
    std::string reason;  // a regex
  } cases[] = {
      {"a score the run never reached", r.text, r.score + 5000, "score not reached"},
      {"the file's score raised", Replace(r.text, std::regex("\"score\": [0-9]+"), "\"score\": " + raised),
       r.score + 5000, "diverged at frame " + std::to_string(r.end)},
      {"one input changed", changed, r.score, "diverged at frame [0-9]+"},
      {"frames cut", r.text.substr(0, r.text.rfind('\n', r.text.size() / 2) + 1), r.score, "malformed file: .*incomplete recording.*"},
      {"the last line cut", r.text.substr(0, r.text.size() - 4), r.score, "malformed file: .*cut short.*"},
      {"fewer frames than its events", Replace(r.text, std::regex("\nframes [0-9]+"), "\nframes 100"), r.score,
       "malformed file: .*outside the recording's frames.*"},
      {"another content digest", Replace(r.text, std::regex("\ncontent [0-9a-f]+"), "\ncontent 0123456789abcdef"),
       r.score, "content digest unknown"},
      {"over the frame cap", Replace(r.text, std::regex("\nframes [0-9]+"), "\nframes 99999999"), r.score,
       "too long"},
      {"not a recording", "hello\n", r.score, "malformed file: .*not a recording.*"},
  };
  for (const Case& c : cases) {
    const auto j = bwreplay::Judge(c.text, c.score, ThisBuild(), r.services->set);
    EXPECT_EQ(j.verdict, Verdict::rejected) << c.name;
    EXPECT_TRUE(std::regex_match(j.reason, std::regex(c.reason))) << c.name << ": " << j.reason;
    if (std::string(c.name) == "one input changed") {
      EXPECT_GT(j.frame, changedAt) << "it cannot diverge before the input that changed";
    }
  }
}

TEST(ReplayJudge, AnotherBuildsReplayWaitsForItsWorkers) {
  Recorded& r = Recorded::Get();
  const std::string other = Replace(r.text, std::regex("\ncontent [0-9a-f]+"), "\ncontent 0123456789abcdef");
  const auto j = bwreplay::Judge(other, r.score, ThisBuild(true), r.services->set);
  EXPECT_EQ(j.verdict, Verdict::waiting);
  EXPECT_EQ(j.reason, "0123456789abcdef");
  EXPECT_EQ(bwreplay::ContentOf(other), "0123456789abcdef");
  EXPECT_EQ(bwreplay::ContentOf(r.text), ContentDigest());
}

TEST(ReplayPack, InflatesOnlyWholeStreamsUnderTheCap) {
  const std::string text(100000, 'a');
  const std::string packed = bwreplay::Pack(text);
  EXPECT_LT(packed.size(), 1000u);
  EXPECT_EQ(bwreplay::Unpack(packed), text);
  EXPECT_THROW(bwreplay::Unpack(packed, 50000), bwreplay::PackError);
  EXPECT_THROW(bwreplay::Unpack(packed.substr(0, packed.size() / 2)), bwreplay::PackError);
  EXPECT_THROW(bwreplay::Unpack(packed + "x"), bwreplay::PackError);
  EXPECT_THROW(bwreplay::Unpack("not zlib"), bwreplay::PackError);
  EXPECT_THROW(bwreplay::Unpack(""), bwreplay::PackError);
  // The form's base64: one spelling a byte string, padding included.
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), packed})
    EXPECT_EQ(bwreplay::DecodeBase64(bwreplay::EncodeBase64(bytes)), bytes);
  EXPECT_EQ(bwreplay::EncodeBase64("ab"), "YWI=");
  for (const char* bad : {"YWJ=", "YQ", "Y===", "YW=I", "YWI!", "=YWI"})
    EXPECT_FALSE(bwreplay::DecodeBase64(bad).has_value()) << bad;
}

}  // namespace
