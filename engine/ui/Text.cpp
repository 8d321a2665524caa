/*
 * Turns a string into runs of one style each, with line breaks as runs of their own. Rich text is
 * cut into tokens, its tags are paired, and a stack of styles then gives each piece its look;
 * plain text is only split at newlines. Tokens are views into the source string, which must
 * therefore outlive the parse. Text::runs() keeps the last result together with the inputs it came
 * from and parses again only when one of them differs.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/base/HexColour.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiFields.h"

namespace bw {
namespace {

// Hex digits carry no leading # here, because ParseMarkupColor strips it before parsing and hands
// these over directly.
constexpr std::pair<std::string_view, std::string_view> kColorNames[] = {
    {"aqua", "00ffff"},      {"black", "000000"},  {"blue", "0000ff"},   {"brown", "a52a2a"},
    {"cyan", "00ffff"},      {"darkblue", "00008b"}, {"fuchsia", "ff00ff"}, {"gray", "808080"},
    {"green", "008000"},     {"grey", "808080"},   {"lightblue", "add8e6"}, {"lime", "00ff00"},
    {"magenta", "ff00ff"},   {"maroon", "800000"}, {"navy", "000080"},   {"olive", "808000"},
    {"orange", "ffa500"},    {"purple", "800080"}, {"red", "ff0000"},    {"silver", "c0c0c0"},
    {"teal", "008080"},      {"white", "ffffff"},  {"yellow", "ffff00"},
};

bool ParseHex(std::string_view hex, Color& out) { return ParseHexColour(hex, out, true); }

// The casts matter: std::tolower is undefined for negative values, which the bytes of non-ASCII
// text can be where char is signed.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

enum class TagKind { Color, Bold, Italic, Size };

// MatchTags sets matched once all tokens are known. An Open or Close without it is shown as its
// source text.
struct Token {
  enum Type { Literal, Open, Close, Break } type = Literal;
  std::string_view source;  // what shows if the token ends up literal
  TagKind tag = TagKind::Color;
  Color color;
  int size = 0;
  bool matched = false;
};

// The length test keeps a lone quote from serving as both ends. Mismatched quotes stay in the
// value.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// Reads the inside of a tag; false when it is not markup this text knows.
bool ReadTag(std::string_view inside, Token& t) {
  if (inside.empty()) return false;
  const bool closing = inside.front() == '/';
  if (closing) inside.remove_prefix(1);
  std::string_view name = inside, value;
  if (auto eq = inside.find('='); eq != std::string_view::npos) {
    name = inside.substr(0, eq);
    value = Unquote(inside.substr(eq + 1));
  }
  // A closing tag may not carry a value, so /color=red is left as text.
  if (closing && !value.empty()) return false;
  if (EqualsNoCase(name, "color")) {
    t.tag = TagKind::Color;
    if (!closing && !ParseMarkupColor(value, t.color)) return false;
  } else if (EqualsNoCase(name, "b") || EqualsNoCase(name, "i")) {
    // The value is also empty for "b=", so the equals sign has to be looked for separately.
    if (!value.empty() || inside.find('=') != std::string_view::npos) return false;
    t.tag = EqualsNoCase(name, "b") ? TagKind::Bold : TagKind::Italic;
  } else if (EqualsNoCase(name, "size")) {
    t.tag = TagKind::Size;
    if (!closing) {
      int n = 0;
      // from_chars stops at the first character that is not part of the number, so the end check
      // is what refuses "12px". Numbers too large for int fail through ec.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || end != value.data() + value.size() || n <= 0) return false;
      t.size = n;
    }
  } else {
    return false;
  }
  t.type = closing ? Token::Close : Token::Open;
  return true;
}

// Literal text is not emitted as it is met: literalStart marks where the pending piece begins, and
// flush sends it once a break or a valid tag ends it. Together the tokens cover the whole input in
// order.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t literalStart = 0;
  auto plain = [](Token::Type type, std::string_view source) {
    Token t;
    t.type = type;
    t.source = source;
    return t;
  };
  auto flush = [&](std::size_t end) {
    if (end > literalStart) out.push_back(plain(Token::Literal, s.substr(literalStart, end - literalStart)));
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Three spellings break a line: a newline, a carriage return with a newline, and a backslash
    // followed by the letter n. A carriage return by itself stays in the text.
    std::size_t breakLen = 0;
    if (c == '\n') breakLen = 1;
    else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') breakLen = 2;
    else if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'n') breakLen = 2;
    if (breakLen) {
      flush(i);
      out.push_back(plain(Token::Break, s.substr(i, breakLen)));
      i += breakLen;
      literalStart = i;
      continue;
    }
    if (c == '<') {
      const std::size_t close = s.find('>', i + 1);
      const std::size_t nextOpen = s.find('<', i + 1);
      // The closing bracket has to come before the next opening one. A stray less-than sign ahead
      // of a real tag is thus kept as text and does not swallow the tag.
      if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen)) {
        Token t;
        t.source = s.substr(i, close - i + 1);
        if (ReadTag(s.substr(i + 1, close - i - 1), t)) {
          flush(i);
          out.push_back(t);
          i = close + 1;
          literalStart = i;
          continue;
        }
      }
    }
    // A refused tag also ends up here, advancing one character and staying in the pending literal.
    ++i;
  }
  flush(s.size());
  return out;
}

// Pairs each closing tag with the innermost open one of its kind; anything left
// unpaired (or crossing another pair) stays literal.
void MatchTags(std::vector<Token>& tokens) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (t.type == Token::Open) {
      open.push_back(i);
    } else if (t.type == Token::Close) {
      // A closing tag that does not fit the innermost open one is passed over without popping. For
      // b, i, /b, /i the /b meets i and stays literal, /i pairs with i, and b is left unpaired.
      if (!open.empty() && tokens[open.back()].tag == t.tag) {
        tokens[open.back()].matched = true;
        t.matched = true;
        open.pop_back();
      }
    }
  }
}

// A size of 0 means that no size tag applies.
struct Style {
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;
};

// Text in the same style joins the previous run, so a tag shown literally does not split its
// surroundings. Break runs are never extended.
void Append(std::vector<TextRun>& runs, std::string_view text, const Style& st) {
  if (text.empty()) return;
  if (!runs.empty()) {
    TextRun& last = runs.back();
    if (!last.lineBreak && last.color == st.color && last.bold == st.bold && last.italic == st.italic &&
        last.size == st.size) {
      last.text.append(text);
      return;
    }
  }
  runs.push_back({std::string(text), st.color, st.bold, st.italic, st.size, false});
}

}  // namespace

// Hex needs the leading #; without it the value can only be one of the names, in either case.
bool ParseMarkupColor(std::string_view value, Color& out) {
  if (value.empty()) return false;
  if (value.front() == '#') return ParseHex(value.substr(1), out);
  for (auto& [name, hex] : kColorNames)
    if (EqualsNoCase(name, value)) return ParseHex(hex, out);
  return false;
}

std::vector<TextRun> ParseRichText(std::string_view text, const Color& base) {
  std::vector<Token> tokens = Tokenize(text);
  MatchTags(tokens);
  std::vector<TextRun> runs;
  // The bottom entry is the base style and is never popped, so the stack always has a top.
  std::vector<Style> stack{{base}};
  for (const Token& t : tokens) {
    const Style& top = stack.back();
    if (t.type == Token::Break) {
      runs.push_back({std::string(), top.color, top.bold, top.italic, top.size, true});
    } else if (t.type == Token::Literal || !t.matched) {
      Append(runs, t.source, top);
    } else if (t.type == Token::Open) {
      // Has to be a copy: push_back below may reallocate the stack and leave top dangling.
      Style next = top;
      switch (t.tag) {
        case TagKind::Color:
          // Alpha is scaled by the base colour's, so fading the whole text fades its tagged parts
          // too: 0.5 in the tag and 0.8 in the base give 0.4.
          next.color = {t.color.r, t.color.g, t.color.b, t.color.a * base.a};
          break;
        case TagKind::Bold:
          next.bold = true;
          break;
        case TagKind::Italic:
          next.italic = true;
          break;
        case TagKind::Size:
          next.size = t.size;
          break;
      }
      stack.push_back(next);
    } else if (stack.size() > 1) {
      // Matched pairs nest properly, so this restores the style in force before the matching
      // opening tag.
      stack.pop_back();
    }
  }
  return runs;
}

std::vector<TextRun> PlainTextRuns(std::string_view text, const Color& base) {
  std::vector<TextRun> runs;
  const Style st{base};
  std::size_t start = 0;
  // The bound includes text.size() so that text ending in a newline gets a last, empty pass, which
  // Append ignores. Unlike rich text, only the newline character breaks a line here.
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    Append(runs, text.substr(start, end - start), st);
    if (nl == std::string_view::npos) break;
    runs.push_back({std::string(), base, false, false, 0, true});
    start = nl + 1;
  }
  return runs;
}

// Breaks come out as a single newline, however the source spelled them.
std::string RunsToString(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& r : runs) {
    if (r.lineBreak)
      out += '\n';
    else
      out += r.text;
  }
  return out;
}

// The cached parse is not visited, as runs() can rebuild it from these fields and the draw colour.
void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("text", text);
  v("font", font);
  v("fontSize", fontSize);
  v("fontStyle", fontStyle);
  v("lineSpacing", lineSpacing);
  v("alignment", alignment);
  v("richText", richText);
}

void Text::SetPlainText(std::string value) {
  text = std::move(value);
  richText = false;
}

void Text::SetRichText(std::string value) {
  text = std::move(value);
  richText = true;
}

// The fields can be changed directly, so staleness is found by comparing with the inputs of the
// last parse. The returned reference is to the cache itself, and its contents change when a later
// call parses again.
const std::vector<TextRun>& Text::runs() const {
  const Color c = DrawColor();
  if (!parsed_ || parsedText_ != text || parsedRich_ != richText || !(parsedColor_ == c)) {
    // Holds only where the result must be exactly one run: empty text has none, and a newline
    // would add more.
    if (!richText && !text.empty() && text.find('\n') == std::string::npos && runs_.size() == 1) {
      // A counter changing every frame: its one run takes the new text in the storage it has.
      TextRun& r = runs_[0];
      r.text.assign(text);
      r.color = c;
      // The reused run may come from rich text, or even be a line break, so every style field is
      // reset.
      r.bold = r.italic = r.lineBreak = false;
      r.size = 0;
    } else {
      runs_ = richText ? ParseRichText(text, c) : PlainTextRuns(text, c);
    }
    parsedText_ = text;
    parsedRich_ = richText;
    parsedColor_ = c;
    parsed_ = true;
  }
  return runs_;
}

int Text::lineCount() const {
  const auto& r = runs();
  // Rich text made up only of paired tags has no runs but still counts as one line.
  if (r.empty()) return text.empty() ? 0 : 1;
  // A break at the end opens another, empty line, so "a", break, "b", break counts as 3.
  return 1 + static_cast<int>(std::count_if(r.begin(), r.end(), [](const TextRun& t) { return t.lineBreak; }));
}

BW_REGISTER_COMPONENT(Text)

static const ui_detail::EnumNames kAlignmentNames("Text", "alignment", ui_detail::TextAnchorNames());
static const ui_detail::EnumNames kFontStyleNames("Text", "fontStyle",
                                                  {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});

}  // namespace bw
