// Texts a client sends: bytes that are not UTF-8 become U+FFFD before anything is stored,
// counted the way browsers count them, and cleaning keeps every text well-formed.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Utf8.h"
#include "server/lib/FieldRules.h"

namespace {

// Three bytes long, which the limits of 4 and 5 in the cleaning cases count on.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(FieldRules, MalformedUtf8BecomesOneReplacementForEachMaximalPart) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // Bytes that could still begin a character are replaced together: E6 97 before an x gives one
  // U+FFFD. A byte that cannot follow its lead ends the part at once: 80 is out of range after E0,
  // so E0 80 AF gives three. Literals such as "\x80" "B" are split because the hex escape would
  // otherwise take the B as one more digit.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "Ann", "Ann"},
      {"two bytes", "Zo\xC3\xAB", "Zo\xC3\xAB"},
      {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"four bytes", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"a byte no sequence starts with", "\xFF", R},
      {"a lone continuation byte", "A\x80" "B", "A" + R + "B"},
      {"two lone continuation bytes", "\x80\xBF", R + R},
      {"cut short at the end", "Ann\xC3", "Ann" + R},
      {"cut short before ASCII", "\xC3" "A", R + "A"},
      {"three bytes cut after two", "\xE6\x97x", R + "x"},
      {"four bytes cut after three", "\xF0\x9F\x98", R},
      {"cut short before another lead", "\xE6\xC3\xAB", R + "\xC3\xAB"},
      {"overlong two bytes", "\xC0\xAF", R + R},
      {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", R + R + R + R},
      {"a surrogate", "\xED\xA0\x80", R + R + R},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"a lead past F4", "\xF5\x80", R + R},
      {"a good sequence after a bad one", "\xFF\xE2\x82\xAC", R + "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    const std::string repaired = bws::RepairUtf8(c.in);
    EXPECT_EQ(repaired, c.out) << c.what;
    // Checked apart from the expected text, so a malformed entry in the table fails too.
    EXPECT_TRUE(bw::IsValidUtf8(repaired)) << c.what;
  }
}

TEST(FieldRules, CleaningRepairsThenDropsSeparatorsThenCutsOnACharacter) {
  struct Case {
    const char* what;
    std::string in;
    std::size_t limit;
    std::string out;
  };
  // The limit counts bytes after the repair: "ab\xFF" is three bytes but grows to five, so a limit
  // of 4 drops the whole replacement and 5 keeps it.
  const Case cases[] = {
      {"separators and controls go", "a;b\nc\r\x7f" "d", 64, "abcd"},
      {"a repaired name keeps its other letters", "\xFF" "Ann\xC3", 64, R + "Ann" + R},
      {"a replacement that does not fit is cut whole", "ab\xFF", 4, "ab"},
      {"a replacement that fits stays", "ab\xFF", 5, "ab" + R},
      {"the cut never splits a character", "\xC3\xAB\xC3\xAB", 3, "\xC3\xAB"},
      // A separator inside a broken sequence must not survive as a byte of it.
      {"a separator after a lead byte", "\xC3;x", 64, R + "x"},
  };
  for (const Case& c : cases) {
    const std::string clean = bws::CleanText(c.in, c.limit);
    EXPECT_EQ(clean, c.out) << c.what;
    EXPECT_TRUE(bw::IsValidUtf8(clean)) << c.what;
    // A replacement left by the first pass is valid UTF-8 itself, so a second pass must neither
    // replace it again nor cut further.
    EXPECT_EQ(bws::CleanText(clean, c.limit), clean) << c.what << ": cleaning twice changes nothing";
  }
}

}  // namespace
