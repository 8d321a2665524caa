// The real game in a hidden window, through the program: its start-up, the main page,
// a run the built-in player plays, the pause box opened by a tap, a video recorded from
// the record button, and the main page in languages that need shaping and right-to-left
// order. Each picture is checked for what a player must see. Skipped without a display
// (scripts/test-window.sh gives one).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/ImageCodec.h"
#include "engine/image/Texture.h"
#include "engine/render/GlWindow.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using bwtest::RunGameProgram;

using bw::Color;

float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// A screenshot, read with y counted from the top as on the screen.
struct Shot {
  std::shared_ptr<bw::Texture> t;
  Color At(int x, int yTop) const { return t->GetPixel(x, t->Height() - 1 - yTop); }
  struct Box {
    int x0, y0, x1, y1;  // from the top-left, end excluded
  };
  template <class F>
  int Count(Box b, F&& pred) const {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) n += pred(At(x, y)) ? 1 : 0;
    return n;
  }
  // Light text pixels and the darker background around them.
  int Ink(Box b) const { return Count(b, [](Color c) { return Luma(c) > 0.85f; }); }
  int Dark(Box b) const { return Count(b, [](Color c) { return Luma(c) < 0.6f; }); }
  std::size_t Colours() const {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < t->Height(); y += 3)
      for (int x = 0; x < t->Width(); x += 3) {
        const Color c = t->GetPixel(x, y);
        seen.insert((bw::ToByte(c.r) << 16) | (bw::ToByte(c.g) << 8) | bw::ToByte(c.b));
      }
    return seen.size();
  }
  // Horizontal extent of the ink in the box (first and last column with any).
  std::pair<int, int> InkColumns(Box b) const {
    int first = -1, last = -1;
    for (int x = b.x0; x < b.x1; ++x)
      for (int y = b.y0; y < b.y1; ++y)
        if (Luma(At(x, y)) > 0.85f) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

Shot Read(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Shot{bw::DecodeImage(bytes).texture};
}

// The rails of the lanes: thin tan lines on the grey ground. True when most rows of the
// band cross at least `lines` separate rails.
bool LanesVisible(const Shot& s, int yTop0, int yTop1, int lines) {
  int rows = 0, good = 0;
  for (int y = yTop0; y < yTop1; y += 4, ++rows) {
    int runs = 0;
    bool in = false;
    for (int x = 0; x < s.t->Width(); ++x) {
      const Color c = s.At(x, y);
      const bool rail = c.r - c.b > 0.12f && c.r >= c.g && c.g >= c.b && c.r > 0.4f && c.r < 0.9f;
      if (rail && !in) ++runs;
      in = rail;
    }
    good += runs >= lines ? 1 : 0;
  }
  return rows > 0 && good * 2 > rows;
}

class WindowGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bw::GlWindow::DisplayAvailable()) GTEST_SKIP() << "no display (scripts/test-window.sh runs these under Xvfb)";
  }
  // The game from its start-up, in a fresh data folder, `frames` frames at 1/60 s.
  Shot Screen(const std::string& locale, const std::string& extra, int frames, const std::string& name) {
    const auto png = dir / (name + ".png");
    std::string out;
    const int code = RunGameProgram("--data-dir \"" + (dir / ("home-" + name)).string() + "\" " + extra +
                                                " --frames " + std::to_string(frames) + " --screenshot \"" +
                                                png.string() + "\"",
                                            &out, "LC_ALL=" + locale);
    EXPECT_EQ(code, 0) << out;
    Shot s = Read(png);
    EXPECT_TRUE(s.t) << "no picture from " << name << ":\n" << out;
    if (s.t) {
      EXPECT_EQ(s.t->Width(), 480);
      EXPECT_EQ(s.t->Height(), 800);
    }
    return s;
  }
  // The built-in player played headless in a fresh data folder for `play` ("--runs 1
  // --seconds 20"), its input recorded to `rec`; the program's exit code.
  int RecordBotRun(const std::string& play, const std::filesystem::path& rec, std::string* out) {
    return RunGameProgram("--headless --bot " + play + " --data-dir \"" + (dir / "home-rec").string() +
                                      "\" --record \"" + rec.string() + "\"",
                                  out, "LC_ALL=en_US.UTF-8");
  }
  bwtest::TempDir dir;
};

// A recording of the player's run up to frame `before` (its own input only), to be played
// back for `frames` frames: the cut run ends differently, so its results are left out.
std::string CutRecording(const std::filesystem::path& rec, long long before, long long frames) {
  std::ifstream in(rec);
  std::ostringstream cut;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    long long frame = 0;
    words >> key;
    if (key == "result" || key == "saved" || key == "end") continue;
    if (key == "frames") line = "frames " + std::to_string(frames);
    if (key == "event" && (words >> frame) && frame >= before) continue;
    cut << line << "\n";
  }
  return cut.str();
}

// A tap at frame `at` on game pixel (x, y) from the bottom-left, with a finger of its own.
std::string Tap(long long at, int x, int y) {
  std::ostringstream tap;
  tap << "event " << at << " 0 5 " << x << " " << y << "\n" << "event " << at + 2 << " 2 5 " << x << " " << y << "\n";
  return tap.str();
}

// Where the main page shows "Tap to play" and the Play button (480 x 800, from the top).
constexpr Shot::Box kCaption{60, 495, 420, 550};
constexpr Shot::Box kPlayButton{130, 575, 350, 665};

TEST_F(WindowGame, StartUpEndsOnTheMainPageWithItsCaptionAndButtons) {
  const Shot s = Screen("en_US.UTF-8", "", 400, "menu");
  ASSERT_TRUE(s.t);
  EXPECT_GT(s.Colours(), 150u) << "blank or one colour";
  EXPECT_GT(s.Ink(kCaption), 200) << "no caption text";
  EXPECT_GT(s.Dark(kCaption), 3000) << "the caption's area is not the scene behind it";
  const int blue = s.Count(kPlayButton, [](Color c) { return c.b > c.r + 0.2f; });
  EXPECT_GT(blue * 2, (kPlayButton.x1 - kPlayButton.x0) * (kPlayButton.y1 - kPlayButton.y0)) << "no Play button";
  EXPECT_GT(s.Ink(kPlayButton), 60) << "the Play button has no label";
}

TEST_F(WindowGame, TheBuiltInPlayerRunsAlongTheLanesUnderTheScore) {
  const Shot s = Screen("en_US.UTF-8", "--bot", 1300, "run");
  ASSERT_TRUE(s.t);
  EXPECT_GT(s.Colours(), 150u);
  // The score counts in the top right; the lanes' rails cross the lower screen.
  EXPECT_GT(s.Ink({250, 20, 390, 65}), 80) << "no score";
  EXPECT_GT(s.Dark({250, 20, 390, 65}), 1500);
  EXPECT_TRUE(LanesVisible(s, 600, 800, 2)) << "no lanes under the hero";
  // No main page any more: its Play button is gone.
  const int blue = s.Count(kPlayButton, [](Color c) { return c.b > c.r + 0.2f; });
  EXPECT_LT(blue * 5, (kPlayButton.x1 - kPlayButton.x0) * (kPlayButton.y1 - kPlayButton.y0));
}

// A tap on the pause button during a run opens the pause box over the stopped track:
// the player's recorded run up to a frame, then that tap, played back in the window.
TEST_F(WindowGame, ATapOnPauseOpensThePauseBox) {
  std::string out;
  const auto rec = dir / "run.rec";
  ASSERT_EQ(RecordBotRun("--runs 1 --seconds 20", rec, &out), 0) << out;
  constexpr int kTapAt = 900;  // well into the run: the start and the guide are over
  // The button's centre, in game pixels from the bottom-left.
  const auto tapped = dir / "tapped.rec";
  std::ofstream(tapped) << CutRecording(rec, kTapAt, kTapAt + 300) << Tap(kTapAt, 435, 755) << "end\n";

  const Shot s = Screen("en_US.UTF-8", "--replay \"" + tapped.string() + "\"", kTapAt + 60, "pause");
  ASSERT_TRUE(s.t);
  const Shot::Box box{80, 220, 400, 580};
  const int panel = s.Count(box, [](Color c) { return c.b > c.r + 0.15f && c.b > c.g + 0.1f; });
  EXPECT_GT(panel * 10, (box.x1 - box.x0) * (box.y1 - box.y0) * 6) << "no box over the middle of the screen";
  EXPECT_GT(s.Ink({150, 225, 330, 275}), 60) << "the box has no title";
  EXPECT_GT(s.Ink({130, 325, 350, 395}), 40) << "no resume button text";
}

// The record button on the main page records the window to a video in the data folder,
// through the encoder module beside the program (which links no FFmpeg of its own); the
// take is complete once the program has ended.
TEST_F(WindowGame, ATapOnRecordWritesTheWindowToAVideo) {
  std::string out;
  const auto rec = dir / "run.rec";
  ASSERT_EQ(RecordBotRun("--runs 1 --seconds 5", rec, &out), 0) << out;
  // None of the player's input: the main page waits (it is up well before frame 300)
  // for a tap on the record button at its top left. The window stops before the
  // recording would end.
  constexpr int kTapAt = 300;
  const auto tapped = dir / "record.rec";
  std::ofstream(tapped) << CutRecording(rec, 0, kTapAt + 1000) << Tap(kTapAt, 40, 760) << "end\n";

  const Shot s = Screen("en_US.UTF-8", "--replay \"" + tapped.string() + "\"", kTapAt + 120, "record");
  ASSERT_TRUE(s.t);
  std::vector<std::filesystem::path> takes;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "home-record" / "videos"))
    takes.push_back(entry.path());
  ASSERT_EQ(takes.size(), 1u);
  // Two seconds of 480 x 800 at 30 frames a second; a take that never got a frame, or
  // was never finished, is a header at most.
  EXPECT_GT(std::filesystem::file_size(takes[0]), 20'000u);
  std::ifstream video(takes[0], std::ios::binary);
  char head[12] = {};
  video.read(head, sizeof head);
  const bool webm = std::string(head, 4) == "\x1A\x45\xDF\xA3", mp4 = std::string(head + 4, 4) == "ftyp";
  EXPECT_TRUE(takes[0].extension() == ".webm" ? webm : takes[0].extension() == ".mp4" && mp4) << takes[0];
}

// The main page's caption in languages that shape their letters (Arabic joins them and
// runs right to left, Japanese needs its own faces, Vietnamese stacks marks): drawn,
// centred as the English one is, and not the English text.
TEST_F(WindowGame, TheMainPageCaptionIsShapedInEveryScript) {
  const Shot english = Screen("en_US.UTF-8", "", 400, "menu-en");
  ASSERT_TRUE(english.t);
  for (const char* locale : {"ar_SA.UTF-8", "ja_JP.UTF-8", "vi_VN.UTF-8"}) {
    SCOPED_TRACE(locale);
    const Shot s = Screen(locale, "", 400, std::string("menu-") + locale);
    ASSERT_TRUE(s.t);
    EXPECT_GT(s.Ink(kCaption), 200);
    const auto [first, last] = s.InkColumns(kCaption);
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 240.0, 12.0) << "the caption is not centred: " << first << ".." << last;
    int changed = 0;
    for (int y = kCaption.y0; y < kCaption.y1; ++y)
      for (int x = kCaption.x0; x < kCaption.x1; ++x)
        changed += (Luma(s.At(x, y)) > 0.85f) != (Luma(english.At(x, y)) > 0.85f) ? 1 : 0;
    EXPECT_GT(changed, 200) << "the caption is still the English one";
  }
}

}  // namespace

namespace {

// The window runs the same game as headless: a run the player played headless, played
// back in the window (drawn, with real text layout), ends in the same state.
TEST_F(WindowGame, AHeadlessRecordingReplaysTheSameInTheWindow) {
  std::string out;
  const auto rec = dir / "run.rec";
  ASSERT_EQ(RecordBotRun("--seconds 40", rec, &out), 0) << out;
  out.clear();
  // A screenshot keeps the window hidden and the steps fixed; the frames outlast the recording.
  EXPECT_EQ(RunGameProgram("--data-dir \"" + (dir / "home-play").string() + "\" --replay \"" + rec.string() +
                                        "\" --frames 100000 --screenshot \"" + (dir / "end.png").string() + "\"",
                                    &out, "LC_ALL=en_US.UTF-8"),
            0)
      << out;
  EXPECT_NE(out.find("matches"), std::string::npos) << out;
}

}  // namespace
