// The game's look: every button of the shipped pages and boxes carries an icon that is a
// colour picture (not a flat fill), the main page shows those icons on screen, picking
// another hero on the hero page changes its turning preview, and the texts of the
// language table wrap without a word broken (Russian, Vietnamese) and fit their buttons
// (Japanese, Arabic). The window tests are skipped without a display
// (scripts/test-window.sh gives one).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/render/ColourGlyphs.h"
#include "engine/render/GlWindow.h"
#include "engine/render/TextEngine.h"
#include "game/art/InterfaceArt.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using bw::Color;
using nlohmann::json;

const fs::path kData = fs::path(BW_TEST_SOURCE_DIR) / "data";

// Whether a rectangle of a texture is a picture rather than a flat fill: part of it is
// see-through (a shape, not a square) and it has many colours.
bool IsPicture(const bw::Texture& t, bw::PixelRect r) {
  std::set<int> colours;
  int opaque = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const Color c = t.GetPixel(x, y);
      if (c.a < 0.5f) continue;
      ++opaque;
      colours.insert((bw::ToByte(c.r) >> 4) << 8 | (bw::ToByte(c.g) >> 4) << 4 | (bw::ToByte(c.b) >> 4));
    }
  return opaque > 0 && opaque < r.w * r.h * 97 / 100 && colours.size() >= 6;
}

// Objects with a Button in a content file, with the file and path for messages.
struct ButtonAt {
  std::string where;
  const json* object;
};

void CollectButtons(const json& o, const std::string& path, std::vector<ButtonAt>& out) {
  const std::string here = path + "/" + o.value("name", std::string("?"));
  if (o.contains("components"))
    for (const auto& c : o["components"])
      if (c.value("type", "") == "Button") out.push_back({here, &o});
  if (o.contains("children"))
    for (const auto& k : o["children"]) CollectButtons(k, here, out);
}

// Full-screen tap catchers and list rows (whose picture is a flag, a 3D model or a name)
// carry no icon of their own.
bool NeedsIcon(const json& o) {
  static const std::set<std::string> kPlain = {"Outside", "TapArea", "Item", "EntryHero", "EntrySkis",
                                               "PanelShowBuyItems"};
  return !kPlain.contains(o.value("name", ""));
}

TEST(LookWindowArt, EveryButtonOfThePagesAndBoxesShowsAColourIcon) {
  bw::UseColourEmoji();  // as the window does
  std::vector<fs::path> files = {kData / "scenes" / "MainGame.json"};
  for (const auto& e : fs::recursive_directory_iterator(kData / "prefabs"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  int checked = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    const json doc = json::parse(in);
    std::vector<ButtonAt> buttons;
    if (doc.contains("objects"))
      for (const auto& o : doc["objects"]) CollectButtons(o, file.filename().string(), buttons);
    else
      CollectButtons(doc, file.filename().string(), buttons);
    for (const ButtonAt& b : buttons) {
      if (!NeedsIcon(*b.object)) continue;
      std::string sprite;
      bool flag = false;  // the language button shows the language's flag, set by its page
      const json none = json::array();
      for (const auto& c : b.object->contains("components") ? (*b.object)["components"] : none)
        if (c.value("type", "") == "Image" && c.contains("fields") && c["fields"].contains("icon"))
          sprite = c["fields"]["icon"].get<std::string>();
      for (const auto& k : b.object->contains("children") ? (*b.object)["children"] : none)
        for (const auto& c : k.contains("components") ? k["components"] : none) {
          flag = flag || (k.value("name", "") == "IconFlag" && c.value("type", "") == "Image");
          if (c.value("type", "") == "Image" && c.contains("fields") && c["fields"].contains("sprite") &&
              k.value("name", "") == "RecordIcon")
            sprite = c["fields"]["sprite"].get<std::string>();
        }
      if (flag) continue;
      ASSERT_FALSE(sprite.empty()) << b.where << " has no icon";
      ASSERT_TRUE(sprite.starts_with("Sprite:")) << b.where;
      const auto picture = InterfaceArt::Find(sprite.substr(7));
      ASSERT_TRUE(picture && picture->texture) << b.where << ": no picture " << sprite;
      // The record button's dot is white on purpose: the page tints it by state.
      EXPECT_TRUE(sprite == "Sprite:skin_record" || IsPicture(*picture->texture, picture->rect))
          << b.where << ": " << sprite << " is a flat fill";
      ++checked;
    }
  }
  EXPECT_GT(checked, 60);
  EXPECT_TRUE(InterfaceArt::IconsFromFont()) << "the icons are painted badges: is fonts-noto-color-emoji installed?";
}

TEST(LookWindowArt, SkinPiecesAreSlicedWithRoundedCorners) {
  for (const char* name : {"skin_button", "skin_panel", "skin_card", "skin_bar"}) {
    const auto s = InterfaceArt::Find(name);
    ASSERT_TRUE(s) << name;
    EXPECT_TRUE(s->HasBorder()) << name;
    const bw::Texture& t = *s->texture;
    // The very corner is transparent (rounded), the middle is opaque.
    EXPECT_LT(t.GetPixel(s->rect.x, s->rect.y).a, 0.4f) << name;
    EXPECT_GT(t.GetPixel(s->rect.x + s->rect.w / 2, s->rect.y + s->rect.h / 2).a, 0.7f) << name;
  }
  EXPECT_EQ(InterfaceArt::Find("icon_coin")->texture, InterfaceArt::Atlas()) << "one atlas for all";
  EXPECT_EQ(InterfaceArt::Find("not_ours"), nullptr);
}

// Texts of the language table in one language (index in the table's order).
std::vector<std::string> TextsOf(int language) {
  std::ifstream in(kData / "languages.json");
  const json doc = json::parse(in);
  std::vector<std::string> out;
  for (const auto& [key, list] : doc["texts"].items()) out.push_back(list.at(static_cast<std::size_t>(language)));
  return out;
}

std::vector<bw::TextRun> Plain(const std::string& s) {
  std::vector<bw::TextRun> runs;
  std::size_t from = 0;
  while (true) {
    const std::size_t nl = s.find('\n', from);
    bw::TextRun r;
    r.text = s.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    runs.push_back(r);
    if (nl == std::string::npos) break;
    bw::TextRun br;
    br.lineBreak = true;
    runs.push_back(br);
    from = nl + 1;
  }
  return runs;
}

class LookWindowText : public ::testing::Test {
 protected:
  bw::TextEngine engine;
};

TEST_F(LookWindowText, WordsOfAlphabeticScriptsAreNeverBrokenAndCjkBreaksBetweenCharacters) {
  bw::TextStyle style;
  style.pixelSize = 18;
  style.alignment = bw::TextAnchor::MiddleCenter;
  // A box as narrow as the main page's small captions, tall enough for the lines.
  const bw::UiRect box{0, 0, 150, 400};
  for (int language : {1, 10}) {  // Russian, Vietnamese
    for (const std::string& text : TextsOf(language)) {
      if (text.find("<") != std::string::npos) continue;  // markup is the interface's, not the layout's
      const bw::TextFit fit = engine.Fit(Plain(text), style, box);
      EXPECT_FALSE(fit.cutWord) << "a word is broken in \"" << text << "\"";
    }
  }
  // Japanese has no spaces: it breaks between characters, and a long line is no cut word.
  const bw::TextFit ja = engine.Fit(Plain("ミッションを完了してコインを手に入れよう。"), style, {0, 0, 100, 400});
  EXPECT_FALSE(ja.cutWord);
  EXPECT_GT(ja.lines, 1);
  // A word longer than the line is shrunk until it fits rather than cut.
  const bw::TextFit longWord = engine.Fit(Plain("Достопримечательности"), style, {0, 0, 150, 40});
  EXPECT_FALSE(longWord.cutWord);
  EXPECT_LT(longWord.pixelSize, 18.0f);
  EXPECT_TRUE(longWord.fits);
}

TEST_F(LookWindowText, JapaneseAndArabicCaptionsFitTheirButtons) {
  std::ifstream in(kData / "languages.json");
  const json doc = json::parse(in);
  // Captions of buttons and the caption areas they get (reference pixels, font size).
  struct Caption {
    const char* key;
    float w, h, size;
  };
  const Caption captions[] = {
      {"menuPlay", 147, 90, 30},         {"menuTopRun", 90, 24, 14},      {"menuHero", 90, 24, 14},
      {"menuShop", 90, 24, 14},          {"menuOnline", 90, 24, 14},      {"menuMissions", 150, 24, 14},
      {"menuChallenge", 150, 24, 14},    {"heroCharacters", 163, 56, 22}, {"heroHoverboard", 163, 56, 22},
      {"heroSelected", 158, 64, 22},     {"heroUnlocked", 158, 64, 22},   {"heroNotEnough", 158, 64, 22},
      {"shopBuyItem", 163, 56, 22},      {"shopUpgrades", 163, 56, 22},   {"playGoHome", 147, 70, 24},
      {"playSaveMe", 127, 70, 24},       {"menuShare", 70, 23, 13},       {"menuInvite", 70, 23, 13},
  };
  for (int language : {6, 7}) {  // Arabic, Japanese
    for (const Caption& c : captions) {
      ASSERT_TRUE(doc["texts"].contains(c.key)) << c.key;
      const std::string text = doc["texts"][c.key].at(static_cast<std::size_t>(language));
      bw::TextStyle style;
      style.pixelSize = c.size;
      style.alignment = bw::TextAnchor::MiddleCenter;
      const bw::TextFit fit = engine.Fit(Plain(text), style, {0, 0, c.w, c.h});
      EXPECT_TRUE(fit.fits) << c.key << " \"" << text << "\" does not fit " << c.w << " x " << c.h;
      EXPECT_FALSE(fit.cutWord) << c.key;
    }
  }
}

// A screenshot, read with y counted from the top as on the screen.
struct Shot {
  std::shared_ptr<bw::Texture> t;
  Color At(int x, int yTop) const { return t->GetPixel(x, t->Height() - 1 - yTop); }
  // Pixels of the box (from the top-left) whose right or lower neighbour differs
  // sharply: the outlines inside a picture. A plain skinned button is a smooth gradient.
  int Edges(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1 - 1; ++y)
      for (int x = x0; x < x1 - 1; ++x) {
        const Color c = At(x, y), r = At(x + 1, y), d = At(x, y + 1);
        const float dr = std::abs(c.r - r.r) + std::abs(c.g - r.g) + std::abs(c.b - r.b);
        const float dd = std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b);
        n += std::max(dr, dd) > 0.3f ? 1 : 0;
      }
    return n;
  }
  // Pixels of the box whose right or lower neighbour differs by more than `step` (summed
  // over the channels): with a small step, the grain of a textured surface.
  int Steps(int x0, int y0, int x1, int y1, float step) const {
    int n = 0;
    for (int y = y0; y < y1 - 1; ++y)
      for (int x = x0; x < x1 - 1; ++x) {
        const Color c = At(x, y), r = At(x + 1, y), d = At(x, y + 1);
        const float dr = std::abs(c.r - r.r) + std::abs(c.g - r.g) + std::abs(c.b - r.b);
        const float dd = std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b);
        n += std::max(dr, dd) > step ? 1 : 0;
      }
    return n;
  }
  Color Mean(int x0, int y0, int x1, int y1) const {
    Color m{0, 0, 0, 1};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Color c = At(x, y);
        m.r += c.r, m.g += c.g, m.b += c.b;
      }
    const float n = static_cast<float>((x1 - x0) * (y1 - y0));
    return Color{m.r / n, m.g / n, m.b / n, 1};
  }
  // Pixels of the box (from the top-left) that are neither the buttons' blue nor grey.
  int Colourful(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Color c = At(x, y);
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        const bool blue = c.b >= c.r && c.b >= c.g;
        n += (hi - lo > 0.25f && !blue) ? 1 : 0;
      }
    return n;
  }
  double Difference(const Shot& o, int x0, int y0, int x1, int y1) const {
    double d = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Color a = At(x, y), b = o.At(x, y);
        d += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    return d / ((x1 - x0) * (y1 - y0));
  }
};

Shot Read(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Shot{bw::DecodeImage(bytes).texture};
}

class LookGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bw::GlWindow::DisplayAvailable()) GTEST_SKIP() << "no display (scripts/test-window.sh runs these under Xvfb)";
  }
  Shot Screen(const std::string& extra, int frames, const std::string& name) {
    const auto png = dir / (name + ".png");
    std::string out;
    const int code = bwtest::RunGameProgram("--data-dir \"" + (dir / ("home-" + name)).string() + "\" " + extra +
                                                " --frames " + std::to_string(frames) + " --screenshot \"" +
                                                png.string() + "\"",
                                            &out, "LC_ALL=en_US.UTF-8");
    EXPECT_EQ(code, 0) << out;
    Shot s = Read(png);
    EXPECT_TRUE(s.t) << "no picture from " << name << ":\n" << out;
    return s;
  }
  // A recording with no input of the player's own but taps (frame, x, y from the
  // bottom-left), replayed in the window.
  fs::path Taps(const std::vector<std::array<int, 3>>& taps, int frames) {
    std::string out;
    const auto rec = dir / "base.rec";
    EXPECT_EQ(bwtest::RunGameProgram("--headless --bot --runs 1 --seconds 5 --data-dir \"" + (dir / "home-rec").string() +
                                         "\" --record \"" + rec.string() + "\"",
                                     &out, "LC_ALL=en_US.UTF-8"),
              0)
        << out;
    std::ifstream in(rec);
    std::ostringstream cut;
    std::string line;
    while (std::getline(in, line)) {
      // The taps take the place of the run's own events, and the recording ends after them.
      if (line.starts_with("event ") || line.starts_with("result ") || line.starts_with("saved ") || line == "end")
        continue;
      if (line.starts_with("frames ")) line = "frames " + std::to_string(frames);
      cut << line << "\n";
    }
    for (const auto& [at, x, y] : taps)
      cut << "event " << at << " 0 5 " << x << " " << y << "\n" << "event " << at + 2 << " 2 5 " << x << " " << y << "\n";
    cut << "end\n";
    const auto tapped = dir / ("taps" + std::to_string(taps.size()) + ".rec");
    std::ofstream(tapped) << cut.str();
    return tapped;
  }
  bwtest::TempDir dir;
};

TEST_F(LookGame, TheMainPageButtonsShowTheirIconsAndTheCountersTheirs) {
  const Shot s = Screen("", 400, "menu");
  ASSERT_TRUE(s.t);
  struct Box {
    const char* what;
    int x0, y0, x1, y1;
  };
  // The square buttons at the bottom, the missions and challenge buttons, the counters.
  const Box boxes[] = {{"top run", 28, 708, 92, 772},   {"heroes", 118, 708, 182, 772}, {"shop", 208, 708, 272, 772},
                       {"online", 298, 708, 362, 772},  {"settings", 415, 15, 465, 65}, {"missions", 20, 100, 70, 140},
                       {"challenge", 320, 100, 370, 140}, {"hoverboards", 85, 10, 130, 50}, {"keys", 275, 10, 320, 50}};
  for (const Box& b : boxes) EXPECT_GE(s.Edges(b.x0, b.y0, b.x1, b.y1), 40) << b.what << " shows no icon";
  // A plain part of a skinned button, for scale: beside the Play button's icon.
  EXPECT_LT(s.Edges(200, 590, 240, 650), 10) << "the measure sees pictures everywhere";
}

TEST_F(LookGame, TheRunsCountersShowTheirIcons) {
  const Shot s = Screen("--bot", 1450, "run");
  ASSERT_TRUE(s.t);
  // The score at the top right and the coins under it, each on a pill with its icon at the left.
  EXPECT_GE(s.Edges(189, 20, 225, 60), 40) << "the score shows no icon";
  EXPECT_GE(s.Edges(246, 74, 286, 106), 40) << "the coins show no icon";
}

// The built-in player's run reaches the coins in the sky at this frame; each carries a
// turning glint. Around them the sky shows, not flat grey squares (a quad drawn without
// its picture is a plain lit square).
TEST_F(LookGame, CoinsInTheSkyAreNotTrailedByGreySquares) {
  const Shot s = Screen("--bot", 1450, "sky-coins");
  ASSERT_TRUE(s.t);
  // The score, the pause button, the coins and the multiplier, at the top right.
  auto hud = [](int x, int y) { return x >= 160 && y >= 10 && y < 115; };
  int x0 = s.t->Width(), y0 = 270, x1 = 0, y1 = 40, gold = 0;
  for (int y = 40; y < 270; ++y)
    for (int x = 0; x < s.t->Width(); ++x) {
      const Color c = s.At(x, y);
      if (hud(x, y) || c.r < 0.75f || c.g < 0.55f || c.b > 0.35f) continue;
      ++gold;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  ASSERT_GT(gold, 100) << "no coins in the sky at this frame: the check sees nothing";
  int grey = 0, area = 0;
  for (int y = std::max(0, y0 - 40); y < std::min(s.t->Height(), y1 + 40); ++y)
    for (int x = std::max(0, x0 - 40); x < std::min(s.t->Width(), x1 + 40); ++x) {
      if (hud(x, y)) continue;
      const Color c = s.At(x, y);
      const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
      ++area;
      grey += (hi - lo < 0.095f && hi > 0.47f && hi < 0.95f) ? 1 : 0;
    }
  EXPECT_LT(grey, area * 3 / 100) << grey << " of " << area << " pixels around the coins are flat grey";
}

// The run's city: the track bed, the side walls and the buildings show the grain of their
// painted tiles (a flat-coloured surface shows only its outlines), under a sky that is
// light at the horizon and deep blue overhead.
TEST_F(LookGame, TheRunsTrackWallsAndBuildingsAreTexturedUnderASkyGradient) {
  const Shot s = Screen("--bot", 1450, "city");
  ASSERT_TRUE(s.t);
  constexpr float kGrain = 0.06f;
  struct Area {
    const char* what;
    int x0, y0, x1, y1, least;
  };
  // Where they are in this frame of the built-in player's run; flat, each showed a few
  // hundred steps at most (its outlines and the rails).
  const Area areas[] = {{"track", 300, 700, 420, 790, 2500},
                        {"left wall", 0, 600, 60, 700, 600},
                        {"buildings", 0, 330, 80, 420, 650}};
  for (const Area& a : areas)
    EXPECT_GE(s.Steps(a.x0, a.y0, a.x1, a.y1, kGrain), a.least) << "the " << a.what << " looks flat";
  const Color top = s.Mean(0, 0, 160, 20), horizon = s.Mean(0, 230, 160, 250);
  auto light = [](Color c) { return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f; };
  EXPECT_GT(light(horizon) - light(top), 0.25f) << "the sky is not lighter at the horizon";
  EXPECT_GT(top.b - top.r, 0.15f) << "the sky overhead is not blue";
}

TEST_F(LookGame, PickingAnotherHeroChangesTheTurningPreview) {
  // At frame 300 the Heroes button; at 600 the second hero's card in the list.
  const auto one = Taps({{300, 150, 60}}, 900);
  const auto two = Taps({{300, 150, 60}, {600, 200, 120}}, 900);
  const Shot first = Screen("--replay \"" + one.string() + "\"", 840, "hero-first");
  const Shot second = Screen("--replay \"" + two.string() + "\"", 840, "hero-second");
  ASSERT_TRUE(first.t && second.t);
  // The stage on the left of the page shows a model (many colours), and another one
  // once the second card is picked.
  EXPECT_GT(first.Colourful(40, 180, 240, 460), 3000) << "no hero on the stage";
  EXPECT_GT(second.Colourful(40, 180, 240, 460), 3000) << "no hero on the stage";
  EXPECT_GT(first.Difference(second, 40, 180, 240, 460), 0.08) << "the preview did not change";
  // The cards below show their own small models.
  EXPECT_GT(first.Colourful(20, 615, 250, 740), 800) << "no models on the cards";
}

}  // namespace
