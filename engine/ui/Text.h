#pragma once
// A text. With richText on, colour markup ("<color=green>..</color>", names or
// #RRGGBB / #RRGGBBAA), <b>, <i>, <size=N> and line breaks (a newline, or a
// backslash followed by n as tables often write it) are read into runs. With it off
// (for texts from outside, such as player names) every character shows as it is.
// Markup that does not close, or that is not known, shows as written.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/ui/Graphic.h"

namespace bw {

class Font;

enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// A stretch of text in one look. A line break is a run of its own with no text.
struct TextRun {
  std::string text;
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;  // the text's own size when 0
  bool lineBreak = false;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Colour names and #RRGGBB / #RRGGBBAA (also #RGB / #RGBA). False leaves `out` alone.
bool ParseMarkupColor(std::string_view value, Color& out);
// Markup colours replace the base colour; the base alpha still fades them.
std::vector<TextRun> ParseRichText(std::string_view text, const Color& base);
// Line breaks at newlines only; nothing else is read.
std::vector<TextRun> PlainTextRuns(std::string_view text, const Color& base);
// What the runs show, line breaks as '\n'.
std::string RunsToString(const std::vector<TextRun>& runs);

class Text : public Graphic {
  BW_COMPONENT(Text, Graphic)
 public:
  std::string text;
  std::shared_ptr<Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;

  void Fields(FieldVisitor& v) override;

  // Sets the text to show as written, markup and all.
  void SetPlainText(std::string value);
  // Sets a text of our own content (the language table), whose markup is meant.
  void SetRichText(std::string value);

  // The runs in the text's draw colour (see Graphic::DrawColor).
  const std::vector<TextRun>& runs() const;
  // What a reader sees, line breaks as '\n'.
  std::string visibleText() const { return RunsToString(runs()); }
  int lineCount() const;

 private:
  mutable std::vector<TextRun> runs_;
  mutable std::string parsedText_;
  mutable bool parsedRich_ = false;
  mutable Color parsedColor_;
  mutable bool parsed_ = false;
};

}  // namespace bw
