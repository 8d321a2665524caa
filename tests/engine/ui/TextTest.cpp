/*
 * Checks how a label's string is turned into runs, which are pieces of text with one colour and
 * weight, or line breaks. Rich parsing consumes properly paired tags and the written-out \n, and
 * shows markup it cannot use just as it was typed. Plain mode takes each character literally.
 * RunsToString joins the runs again, so tests can compare what a reader would see without regard
 * to how it was split.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::Color;
using bw::TextRun;

const Color kWhite{1, 1, 1, 1};
// The named green is the half-bright one of HTML, not full green.
const Color kGreen{0, 128.0f / 255, 0, 1};

// The tolerance is less than one 8-bit colour step, about 0.0039, so neighbouring shades are still
// told apart.
void ExpectColor(const Color& got, const Color& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-3) << what;
  EXPECT_NEAR(got.g, want.g, 1e-3) << what;
  EXPECT_NEAR(got.b, want.b, 1e-3) << what;
  EXPECT_NEAR(got.a, want.a, 1e-3) << what;
}

TEST(PlainTextTest, NameFromOutsideShowsMarkupAsWritten) {
  uitest::UiWorld ui;
  auto* label = ui.ImageBox("Row", {240, 400}, {300, 40})->gameObject().AddComponent<bw::Text>();
  // The double backslash puts a backslash and an n into the string, not a line break, and both
  // must show.
  const std::string rival = "<color=red>Zed</color>\\n<b>x</b>";
  label->SetPlainText(rival);
  EXPECT_FALSE(label->richText);
  EXPECT_EQ(label->visibleText(), rival);
  ASSERT_EQ(label->runs().size(), 1u);
  ExpectColor(label->runs()[0].color, kWhite, "the text's own colour");
  EXPECT_FALSE(label->runs()[0].bold);
}

TEST(RichTextTest, ColourMarkupAndLineBreaksBecomeRuns) {
  const auto runs = bw::ParseRichText("Raise your <color=green>score multiplier</color>.\nNew <b>missions</b>", kWhite);
  // A new run starts wherever the style changes, and the line break is a run of its own.
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "Raise your ");
  ExpectColor(runs[0].color, kWhite, "before");
  EXPECT_EQ(runs[1].text, "score multiplier");
  ExpectColor(runs[1].color, kGreen, "inside");
  EXPECT_EQ(runs[2].text, ".");
  ExpectColor(runs[2].color, kWhite, "after");
  EXPECT_TRUE(runs[3].lineBreak);
  EXPECT_EQ(runs[4].text, "New ");
  EXPECT_EQ(runs[5].text, "missions");
  EXPECT_TRUE(runs[5].bold);
  EXPECT_EQ(bw::RunsToString(runs), "Raise your score multiplier.\nNew missions");
}

TEST(RichTextTest, HexColoursNestAndTheTextAlphaFadesThem) {
  const Color halfWhite{1, 1, 1, 0.5f};
  // The text's alpha multiplies the tag's: hex 80 is 128, so the outer colour gets 128 / 255 *
  // 0.5. The inner one gives no alpha, counts as opaque and ends at 0.5. It replaces the outer
  // colour instead of mixing with it, and closing it brings the outer one back.
  const auto runs = bw::ParseRichText("<color=#FF000080>a<color=#00ff00>b</color>c</color>", halfWhite);
  ASSERT_EQ(runs.size(), 3u);
  ExpectColor(runs[0].color, {1, 0, 0, 128.0f / 255 * 0.5f}, "outer");
  ExpectColor(runs[1].color, {0, 1, 0, 0.5f}, "inner");
  ExpectColor(runs[2].color, runs[0].color, "outer again");
}

TEST(RichTextTest, EscapedLineBreakFromTablesBreaksTheLine) {
  uitest::UiWorld ui;
  auto* t = ui.ImageBox("Note", {240, 400}, {300, 80})->gameObject().AddComponent<bw::Text>();
  t->text = "All missions complete!\\nNew missions are on the way.";
  EXPECT_EQ(t->visibleText(), "All missions complete!\nNew missions are on the way.");
  EXPECT_EQ(t->lineCount(), 2);
  // Changing the flag alone is enough: the next lineCount call already answers for plain mode.
  t->richText = false;
  EXPECT_EQ(t->lineCount(), 1) << "plain mode reads no escapes";
}

struct BrokenCase {
  const char* markup;
  const char* shows;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.markup; }


class BrokenMarkupTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenMarkupTest, ShowsLiterally) {
  const auto runs = bw::ParseRichText(GetParam().markup, kWhite);
  EXPECT_EQ(bw::RunsToString(runs), GetParam().shows) << GetParam().markup;
}

// A closing tag matches only the tag opened last. In the crossed case </color> meets an open <b>,
// so both colour tags stay as text while the bold pair still works. A stray bracket beside a valid
// tag is kept, and a valid pair around nothing leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Markup, BrokenMarkupTest,
    ::testing::Values(BrokenCase{"<color=green>never closed", "<color=green>never closed"},
                      BrokenCase{"closed only</color>", "closed only</color>"},
                      BrokenCase{"<color=mauve>x</color>", "<color=mauve>x</color>"},
                      BrokenCase{"<color=#12>x</color>", "<color=#12>x</color>"},
                      BrokenCase{"<color=>x</color>", "<color=>x</color>"},
                      BrokenCase{"<blink>x</blink>", "<blink>x</blink>"},
                      BrokenCase{"<b>x</i>", "<b>x</i>"},
                      BrokenCase{"<color=red>a<b>b</color>c</b>", "<color=red>ab</color>c"},
                      BrokenCase{"<<color=red>>x</color>", "<>x"},
                      BrokenCase{"a < b > c", "a < b > c"},
                      BrokenCase{"<", "<"},
                      BrokenCase{"</>", "</>"},
                      BrokenCase{"<size=-3>x</size>", "<size=-3>x</size>"},
                      BrokenCase{"<color=red></color>", ""},
                      BrokenCase{"", ""}));

TEST(RichTextTest, ArbitraryInputNeverBreaksTheParser) {
  // Deterministic noise over the characters markup is made of.
  const std::string alphabet = "<>/=#\\ncolrbisze0123456789abcdefAF \"";
  // A fixed seed, so a failing string comes up again on each run.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat after very few steps, so they are dropped.
    return seed >> 8;
  };
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    const std::uint32_t len = next() % 40;
    for (std::uint32_t i = 0; i < len; ++i) s += alphabet[next() % alphabet.size()];
    const auto rich = bw::ParseRichText(s, kWhite);
    // Parsing can only take characters away: tags vanish and a written-out \n shrinks to one
    // character.
    EXPECT_LE(bw::RunsToString(rich).size(), s.size()) << s;
    // No run may be empty unless it stands for a line break.
    for (const TextRun& r : rich) EXPECT_TRUE(r.lineBreak || !r.text.empty()) << s;
    EXPECT_EQ(bw::RunsToString(bw::PlainTextRuns(s, kWhite)), s);
  }
}

TEST(RichTextTest, ColourNamesAndForms) {
  Color c;
  EXPECT_TRUE(bw::ParseMarkupColor("orange", c));
  ExpectColor(c, {1, 165.0f / 255, 0, 1}, "orange");
  // Each digit of the short form is doubled, so the alpha 8 becomes hex 88, which is 136.
  EXPECT_TRUE(bw::ParseMarkupColor("#0f08", c));
  ExpectColor(c, {0, 1, 0, 136.0f / 255}, "short form");
  // Set to a known value first, so the last check can show that neither failed parse wrote to it.
  c = kWhite;
  EXPECT_FALSE(bw::ParseMarkupColor("#GG0000", c));
  EXPECT_FALSE(bw::ParseMarkupColor("", c));
  EXPECT_EQ(c, kWhite) << "a failed parse leaves the colour alone";
}

}  // namespace
