/*
 * Checks the size a Text reports, both from the built-in estimate and from a measure installed in
 * its place. The installed measure is shared by the whole process, so the fixture removes it after
 * each test.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

namespace {

struct TextMeasureTest : ::testing::Test {
  void TearDown() override { bw::SetTextMeasure({}); }
  bw::World world{bw::ProgramServices()};
  bw::Text* text = world.CreateObject("t")->AddComponent<bw::Text>();
};

TEST_F(TextMeasureTest, TheEstimateCountsVisibleCharactersAndWrapsLines) {
  text->fontSize = 20;
  // At font size 20 a character counts as 10 wide and a line as 24 high. A maxWidth of 0 means no
  // wrapping, 45 has room for four characters, and empty text still takes one line.
  const struct {
    const char* text;
    float maxWidth;
    bw::Vec2 size;
  } cases[] = {
      {"abcd", 0, {40, 24}},
      {"<color=red>ab</color>cd", 0, {40, 24}},  // markup takes no room
      {"ab\ncdef", 0, {40, 48}},
      {"abcdefghij", 45, {40, 72}},  // four a line: three lines
      {"Привет", 0, {60, 24}},       // characters, not bytes
      {"", 0, {0, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    text->text = c.text;
    const bw::Vec2 s = bw::MeasureText(*text, c.maxWidth);
    EXPECT_FLOAT_EQ(s.x, c.size.x);
    EXPECT_FLOAT_EQ(s.y, c.size.y);
  }
}

TEST_F(TextMeasureTest, AnInstalledMeasureIsAskedInsteadOfTheEstimate) {
  float askedWidth = -1;
  bw::SetTextMeasure([&](const bw::Text& t, float maxWidth) {
    askedWidth = maxWidth;
    return bw::Vec2(static_cast<float>(t.text.size()), 7);
  });
  text->text = "abc";
  EXPECT_EQ(bw::MeasureText(*text, 90), bw::Vec2(3, 7));
  EXPECT_FLOAT_EQ(askedWidth, 90);
  // An empty function uninstalls the measure, and MeasureText goes back to the estimate.
  bw::SetTextMeasure({});
  EXPECT_EQ(bw::MeasureText(*text), bw::EstimateTextSize(*text, 0));
}

}  // namespace
