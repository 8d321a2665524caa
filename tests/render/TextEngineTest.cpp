/*
 * Checks text layout from string to glyph quads: faces for each script, reading direction,
 * wrapping, alignment, colour markup and the glyph atlas. Most tests go through Lay, which parses
 * the markup and returns the quads, and then compare positions, since exact pixels depend on the
 * fonts. They share one engine; the atlas test builds its own, so that filling the atlas does not
 * touch the shared one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/TextEngine.h"
#include "engine/ui/Text.h"

namespace {

using bw::GlyphQuad;
using bw::TextAnchor;
using bw::TextEngine;
using bw::TextStyle;
using bw::UiRect;

std::vector<GlyphQuad> Lay(TextEngine& e, const std::string& text, UiRect box, TextStyle style = {}) {
  std::vector<GlyphQuad> q;
  e.Layout(bw::ParseRichText(text, bw::Color{}), style, box, q);
  return q;
}

// The leftmost edge among quads `from` to `to`, the last excluded; an empty range gives 1e9.
float Left(const std::vector<GlyphQuad>& q, std::size_t from, std::size_t to) {
  float x = 1e9f;
  for (std::size_t i = from; i < to; ++i) x = std::min(x, q[i].x0);
  return x;
}

// The engine is created once for the suite, so glyphs one test has laid out may already be present
// in the next. Tests must not rely on a fresh atlas.
struct TextEngineTest : ::testing::Test {
  static void SetUpTestSuite() { engine = new TextEngine(); }
  static void TearDownTestSuite() {
    delete engine;
    engine = nullptr;
  }
  static TextEngine* engine;
};
TextEngine* TextEngineTest::engine = nullptr;

TEST_F(TextEngineTest, EveryScriptOfTheElevenLanguagesFindsAFace) {
  const auto files = engine->FaceFiles();
  auto has = [&](const char* part) {
    return std::any_of(files.begin(), files.end(), [&](const std::string& f) { return f.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("NotoSans-"));
  EXPECT_TRUE(has("Arabic"));
  EXPECT_TRUE(has("CJK"));
  // Cyrillic, Vietnamese marks, Arabic, kana, hangul and han all give glyphs.
  for (const char* text : {"Привет", "Tiếng Việt", "مرحبا", "ひらがな", "한국어", "中文"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Lay(*engine, text, {0, 0, 400, 40}).empty());
  }
}

TEST_F(TextEngineTest, ArabicReadsRightToLeftAndLatinInsideItStaysLeftToRight) {
  TextStyle style;
  style.pixelSize = 20;
  // An Arabic paragraph: the Latin word at its end sits at the left.
  auto q = Lay(*engine, "مرحبا ABC", {0, 0, 400, 40}, style);
  // Three Latin glyphs and at least one Arabic one are needed before the indices below make sense.
  ASSERT_GE(q.size(), 4u);
  // Glyph order is visual: ABC first, then the Arabic word shaped into joined forms.
  const float latinRight = q[2].x1;
  EXPECT_LT(Left(q, 0, 3), Left(q, 3, q.size()));
  // Allows the two words' glyph boxes to overlap by a pixel.
  EXPECT_LE(latinRight, Left(q, 3, q.size()) + 1);
  // A Latin paragraph keeps the Arabic word after it, on the right.
  auto l = Lay(*engine, "ABC مرحبا", {0, 0, 400, 40}, style);
  ASSERT_GE(l.size(), 4u);
  EXPECT_LT(Left(l, 0, 3), Left(l, 3, l.size()));
  // Joined Arabic letters are fewer glyph boxes than letters only when ligatures
  // form; at least each letter is not drawn as the same box.
  EXPECT_NE(q[3].u0, q[4].u0);
}

TEST_F(TextEngineTest, LongTextWrapsAtSpacesAndAlignsInTheBox) {
  TextStyle style;
  style.pixelSize = 20;
  const std::string text = "one two three four five six seven eight nine ten";
  // The last argument is the width to wrap at; 0 sets no limit, so `wide` is the size of the
  // single line.
  const bw::Vec2 wide = engine->Measure(bw::PlainTextRuns(text, {}), style, 0);
  const bw::Vec2 narrow = engine->Measure(bw::PlainTextRuns(text, {}), style, 120);
  EXPECT_GT(wide.x, 120);
  EXPECT_LE(narrow.x, 120.5f);
  // Three times the height of one line means the text broke into at least three.
  EXPECT_GE(narrow.y, wide.y * 3);

  const UiRect box{100, 50, 300, 100};
  for (auto [anchor, what] : {std::pair{TextAnchor::UpperLeft, "left"}, std::pair{TextAnchor::MiddleCenter, "centre"},
                              std::pair{TextAnchor::LowerRight, "right"}}) {
    SCOPED_TRACE(what);
    style.alignment = anchor;
    auto q = Lay(*engine, "Hi", box, style);
    ASSERT_EQ(q.size(), 2u);
    // "Hi" runs left to right, so its first quad gives the left edge and its second the right; the
    // heights need both.
    const float x0 = q[0].x0, x1 = q[1].x1, y0 = std::min(q[0].y0, q[1].y0), y1 = std::max(q[0].y1, q[1].y1);
    // The box spans x 100 to 400 and y 50 to 150. Glyph boxes may reach slightly past it, hence
    // the small allowances.
    EXPECT_GE(x0, box.x - 2);
    EXPECT_LE(x1, box.x + box.width + 2);
    EXPECT_GE(y0, box.y - 6);
    EXPECT_LE(y1, box.y + box.height + 1);
    if (anchor == TextAnchor::UpperLeft) {
      EXPECT_LT(x0, box.x + 5);
      // y grows upwards: text at the upper anchor must reach above 150 - 30 = 120, and text at the
      // lower one must start below 50 + 10 = 60.
      EXPECT_GT(y1, box.y + box.height - 30);
    } else if (anchor == TextAnchor::LowerRight) {
      EXPECT_GT(x1, box.x + box.width - 5);
      EXPECT_LT(y0, box.y + 10);
    } else {
      EXPECT_NEAR((x0 + x1) / 2, box.x + box.width / 2, 4);
    }
  }
}

TEST_F(TextEngineTest, MarkupColoursTheGlyphsOfItsRun) {
  auto q = Lay(*engine, "a<color=#FF0000>b</color>c", {0, 0, 200, 40});
  // The tags give no quads of their own, so only a, b and c are left.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].color, (bw::Color{1, 1, 1, 1}));
  EXPECT_EQ(q[1].color, (bw::Color{1, 0, 0, 1}));
  EXPECT_EQ(q[2].color, (bw::Color{1, 1, 1, 1}));
}

TEST_F(TextEngineTest, BrokenBytesAndEmptyTextDoNotBreakTheLayout) {
  EXPECT_TRUE(Lay(*engine, "", {0, 0, 100, 20}).empty());
  // The bytes FF and FE never occur in valid UTF-8; the letters around them must still be laid
  // out.
  EXPECT_FALSE(Lay(*engine, std::string("ok\xff\xfe") + "ok", {0, 0, 100, 20}).empty());
  EXPECT_NO_THROW(Lay(*engine, "x", {0, 0, 0, 0}));
}

}  // namespace

namespace {

TEST(TextAtlasTest, AFullAtlasStartsAfreshAndTextsLaidOutBeforeAreToldToLayOutAgain) {
  TextEngine engine;
  TextStyle big;
  big.pixelSize = 200;
  std::vector<GlyphQuad> q;
  engine.Layout(bw::PlainTextRuns("Hi", {}), big, {0, 0, 4000, 300}, q);
  // Quads hold coordinates into the atlas, so a changed generation tells their owner that they are
  // out of date.
  const auto generation = engine.atlasGeneration();
  // Forty large different characters cannot all sit in one atlas.
  std::string many;
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + 40; ++c) {
    // Encodes the character as three UTF-8 bytes: U+4E00 becomes E4 B8 80. The closing 0 ends the
    // string for the append below.
    char utf8[4] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F)), 0};
    many += utf8;
  }
  q.clear();
  // Forty characters of 200 pixels need about 8000, so the box is wide enough to keep them on one
  // line.
  engine.Layout(bw::PlainTextRuns(many, {}), big, {0, 0, 100000, 300}, q);
  EXPECT_GT(engine.atlasGeneration(), generation);
  EXPECT_FALSE(q.empty());
  // Everything still lays out afterwards.
  q.clear();
  engine.Layout(bw::PlainTextRuns("ok", {}), TextStyle{}, {0, 0, 100, 20}, q);
  EXPECT_EQ(q.size(), 2u);
}

}  // namespace
