// Rich-text markup (engine/ui/Text) from the language table and from servers. The
// parser must not fail on any text; text without markup or breaks is one plain run;
// plain runs (for players' texts) show every byte as written.
#include <string>

#include "engine/ui/Text.h"
#include "fuzz/FuzzSupport.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = bwfuzz::AsText(data, size);
  const bw::Color base{0.2f, 0.4f, 0.6f, 0.5f};

  const auto rich = bw::ParseRichText(text, base);
  for (const bw::TextRun& run : rich) {
    FuzzCheck(run.color.a >= 0 && run.color.a <= base.a, "markup colours keep the base alpha as a ceiling");
    FuzzCheck(!run.lineBreak || run.text.empty(), "a line break carries no text");
  }
  const std::string shown = bw::RunsToString(rich);
  FuzzCheck(shown.size() <= text.size(), "markup never adds characters");
  if (text.find_first_of("<\\\n") == std::string_view::npos && !text.empty()) {
    FuzzCheck(rich.size() == 1 && rich[0].text == text && rich[0].color == base, "text without markup is one run");
  }

  const auto plain = bw::PlainTextRuns(text, base);
  FuzzCheck(bw::RunsToString(plain) == text, "plain runs show the text as written");

  bw::Color colour = base;
  const std::string_view value = text.substr(0, 16);
  if (!bw::ParseMarkupColor(value, colour)) FuzzCheck(colour == base, "a refused colour leaves the output alone");
  return 0;
}
