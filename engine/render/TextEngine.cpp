#include "engine/render/TextEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "engine/base/Utf8.h"

namespace bw {
namespace {

// The faces tried in order for each character; fontconfig finds their files.
constexpr const char* kFamilies[] = {"Noto Sans", "Noto Sans Arabic", "Noto Sans CJK JP"};
constexpr int kMaxPixelSize = 256;
constexpr int kMaxFaces = 12;

struct Glyph {
  int x = 0, y = 0, w = 0, h = 0;  // in the atlas
  int left = 0, top = 0;           // bitmap placement from the pen
};

// One character of a paragraph with what it is drawn in.
struct Char {
  char32_t code;
  int run;
  int face;
  FriBidiLevel level;
};

}  // namespace

struct TextEngine::Impl {
  FT_Library ft = nullptr;
  // One of each per font file: FreeType draws the glyphs (its size switched as
  // needed), HarfBuzz shapes from the same file mapped once, at any size.
  struct FaceFile {
    std::string file;
    int index = 0;
    FT_Face face = nullptr;
    int pixels = 0;  // the size FreeType is set to
    hb_face_t* shaping = nullptr;
  };
  std::vector<FaceFile> faces;
  std::map<std::pair<int, int>, hb_font_t*> sized;  // (face, pixel size)
  std::unordered_map<char32_t, int> fallbackFor;   // characters no listed face has
  std::map<std::tuple<int, int, unsigned, int>, Glyph> glyphs;  // face, size, glyph, style
  std::vector<std::uint8_t> atlas = std::vector<std::uint8_t>(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
  int shelfX = 1, shelfY = 1, shelfH = 0;
  std::uint64_t version = 1, generation = 1;
  bool cutWord = false;  // the last wrap had to cut a word that is longer than the line

  Impl() {
    init_linebreak();
    if (FT_Init_FreeType(&ft)) throw std::runtime_error("FreeType does not start");
    if (!FcInit()) throw std::runtime_error("fontconfig does not start");
    for (const char* family : kFamilies) AddFamily(family, nullptr);
    if (faces.empty()) throw std::runtime_error("no font found (install fonts-noto-core and fonts-noto-cjk)");
  }

  ~Impl() {
    if (shapeBuffer) hb_buffer_destroy(shapeBuffer);
    for (auto& [_, font] : sized) hb_font_destroy(font);
    for (FaceFile& f : faces) {
      hb_face_destroy(f.shaping);
      FT_Done_Face(f.face);
    }
    FT_Done_FreeType(ft);
  }

  // The face fontconfig gives for a family (or for a character), added once; its index.
  int AddFamily(const char* family, const char32_t* needs) {
    FcPattern* pattern = FcPatternCreate();
    if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcCharSet* cs = nullptr;
    if (needs) {
      cs = FcCharSetCreate();
      FcCharSetAddChar(cs, *needs);
      FcPatternAddCharSet(pattern, FC_CHARSET, cs);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    int added = -1;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      const std::string path(reinterpret_cast<const char*>(file));
      for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].file == path && faces[i].index == index) added = static_cast<int>(i);
      if (added < 0 && static_cast<int>(faces.size()) < kMaxFaces) {
        FT_Face face = nullptr;
        if (FT_New_Face(ft, path.c_str(), index, &face) == 0) {
          hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
          hb_face_t* shaping = hb_face_create(blob, static_cast<unsigned>(index));
          hb_blob_destroy(blob);
          faces.push_back({path, index, face, 0, shaping});
          added = static_cast<int>(faces.size()) - 1;
        }
      }
    }
    if (match) FcPatternDestroy(match);
    if (cs) FcCharSetDestroy(cs);
    FcPatternDestroy(pattern);
    return added;
  }

  bool Has(int face, char32_t c) const { return FT_Get_Char_Index(faces[static_cast<std::size_t>(face)].face, c) != 0; }

  int FaceFor(char32_t c, int previous) {
    // Spaces, marks and punctuation stay in the face before them when it has them.
    if (previous >= 0 && (c < 0x80 || (c >= 0x300 && c < 0x370) || (c >= 0x64B && c < 0x660)) && Has(previous, c))
      return previous;
    for (int i = 0; i < static_cast<int>(faces.size()); ++i)
      if (Has(i, c)) return i;
    auto it = fallbackFor.find(c);
    if (it != fallbackFor.end()) return it->second;
    int f = AddFamily(nullptr, &c);
    if (f < 0 || !Has(f, c)) f = 0;  // shows the face's missing-glyph box
    if (fallbackFor.size() < 4096) fallbackFor[c] = f;
    return f;
  }

  // The shaping font of a face at a size; positions come out in 1/64 pixel.
  hb_font_t* Shaper(int face, int px) {
    px = std::clamp(px, 1, kMaxPixelSize);
    auto [it, isNew] = sized.try_emplace({face, px}, nullptr);
    if (isNew) {
      it->second = hb_font_create(faces[static_cast<std::size_t>(face)].shaping);
      hb_font_set_scale(it->second, px * 64, px * 64);
    }
    return it->second;
  }

  // FreeType's face set to the size.
  FT_Face AtSize(int face, int px) {
    FaceFile& f = faces[static_cast<std::size_t>(face)];
    px = std::clamp(px, 1, kMaxPixelSize);
    if (f.pixels != px) {
      FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
      f.pixels = px;
    }
    return f.face;
  }

  void ClearAtlas() {
    std::fill(atlas.begin(), atlas.end(), 0);
    glyphs.clear();
    shelfX = shelfY = 1;
    shelfH = 0;
    ++version;
    ++generation;
  }

  // The glyph's place in the atlas, drawn on first use. A glyph that cannot be drawn
  // is kept as an empty one (it shows as nothing, and is not tried again); null
  // means the atlas is full.
  const Glyph* GlyphFor(int face, int px, unsigned gid, int style) {
    const auto key = std::make_tuple(face, px, gid, style);
    if (auto it = glyphs.find(key); it != glyphs.end()) return &it->second;
    static const Glyph kNothing;
    FT_Face f = AtSize(face, px);
    if (FT_Load_Glyph(f, gid, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return &glyphs.emplace(key, kNothing).first->second;
    if (style & 1) FT_GlyphSlot_Embolden(f->glyph);
    if (style & 2) FT_GlyphSlot_Oblique(f->glyph);
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return &glyphs.emplace(key, kNothing).first->second;
    const FT_Bitmap& bm = f->glyph->bitmap;
    Glyph g;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.left = f->glyph->bitmap_left;
    g.top = f->glyph->bitmap_top;
    if (g.w + 2 > kAtlasSize || g.h + 2 > kAtlasSize) return &glyphs.emplace(key, kNothing).first->second;
    if (shelfX + g.w + 1 > kAtlasSize) {
      shelfX = 1;
      shelfY += shelfH + 1;
      shelfH = 0;
    }
    if (shelfY + g.h + 1 > kAtlasSize) return nullptr;
    g.x = shelfX;
    g.y = shelfY;
    shelfX += g.w + 1;
    shelfH = std::max(shelfH, g.h);
    // Rows go in bottom-up: the bitmap's first row is its top.
    for (int row = 0; row < g.h; ++row) {
      const std::uint8_t* from = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
      std::uint8_t* to = &atlas[static_cast<std::size_t>(g.y + g.h - 1 - row) * kAtlasSize + static_cast<std::size_t>(g.x)];
      std::copy(from, from + g.w, to);
    }
    ++version;
    return &glyphs.emplace(key, g).first->second;
  }

  // ---- layout ---------------------------------------------------------------
  // A text that changes every frame (a counter) is laid out every frame, so the layout
  // keeps its working storage between calls: glyphs, items and lines live in pools that
  // only grow, and the items and lines refer to ranges of them.

  struct ShapedGlyph {
    int face, px, style;
    unsigned gid;
    float x, y;  // offset from the pen at the item's start
    Color color;
  };
  struct Item {
    std::size_t from, to;  // chars [from, to) of the line, logical order
    FriBidiLevel level;
    float width = 0;
    std::size_t firstGlyph = 0, glyphCount = 0;  // in glyphPool
  };
  struct Line {
    std::size_t firstItem = 0, itemCount = 0;  // in linePool, visual order
    float width = 0;
  };
  std::vector<ShapedGlyph> glyphPool;
  std::vector<Item> trialItems;  // the items of a line being fitted
  std::vector<Item> linePool;    // the items of the lines made
  std::vector<Line> lines;
  std::vector<Char> chars;             // every paragraph's, one after the other
  std::vector<std::size_t> paragraphs; // where each paragraph ends in chars
  std::u32string decoded;
  std::vector<std::uint32_t> codes;
  std::vector<FriBidiChar> bidiText;
  std::vector<FriBidiCharType> bidiTypes;
  std::vector<FriBidiBracketType> bidiBrackets;
  std::vector<FriBidiLevel> bidiLevels;
  std::vector<utf32_t> breakText;
  std::vector<char> breakKinds;
  std::vector<std::size_t> breaks;
  hb_buffer_t* shapeBuffer = nullptr;

  void ClearLayout() {
    glyphPool.clear();
    linePool.clear();
    lines.clear();
  }

  int StyleOf(const TextRun& r, const TextStyle& st) const {
    return ((r.bold || st.bold) ? 1 : 0) | ((r.italic || st.italic) ? 2 : 0);
  }
  int PixelsOf(const TextRun& r, const TextStyle& st) const {
    const float px = r.size > 0 ? static_cast<float>(r.size) * st.scale : st.pixelSize;
    return std::clamp(static_cast<int>(std::lround(px)), 1, kMaxPixelSize);
  }

  // Shapes chars [from, to) of the paragraph as one item of one run, face and level; its
  // glyphs go at the end of the pool.
  void Shape(const Char* para, const std::vector<TextRun>& runs, const TextStyle& st, Item& item) {
    const Char& c0 = para[item.from];
    const TextRun& run = runs[static_cast<std::size_t>(c0.run)];
    const int px = PixelsOf(run, st);
    hb_font_t* font = Shaper(c0.face, px);
    if (!shapeBuffer) shapeBuffer = hb_buffer_create();
    hb_buffer_t* buf = shapeBuffer;
    hb_buffer_clear_contents(buf);
    codes.clear();
    for (std::size_t i = item.from; i < item.to; ++i) codes.push_back(static_cast<std::uint32_t>(para[i].code));
    hb_buffer_add_utf32(buf, codes.data(), static_cast<int>(codes.size()), 0, static_cast<int>(codes.size()));
    hb_buffer_set_direction(buf, (item.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    float pen = 0;
    const int style = StyleOf(run, st);
    const float bold = (style & 1) ? static_cast<float>(px) / 24.0f : 0.0f;  // emboldening widens the advance
    item.firstGlyph = glyphPool.size();
    for (unsigned i = 0; i < n; ++i) {
      glyphPool.push_back({c0.face, px, style, info[i].codepoint, pen + static_cast<float>(pos[i].x_offset) / 64.0f,
                           static_cast<float>(pos[i].y_offset) / 64.0f, run.color});
      pen += static_cast<float>(pos[i].x_advance) / 64.0f + (pos[i].x_advance ? bold : 0.0f);
    }
    item.glyphCount = n;
    item.width = pen;
  }

  // Logical paragraphs: runs split at line breaks; each char knows its run.
  void Paragraphs(const std::vector<TextRun>& runs) {
    chars.clear();
    paragraphs.clear();
    int previousFace = -1;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].lineBreak) {
        paragraphs.push_back(chars.size());
        continue;
      }
      decoded.clear();
      const std::string_view text = runs[r].text;
      std::size_t i = 0;
      char32_t c = 0;
      while (i < text.size()) decoded.push_back(NextCodePoint(text, i, c) ? c : U'\uFFFD');  // a stray byte shows as a box
      for (char32_t d : decoded) {
        if (d == '\r') continue;
        if (d == '\t') d = ' ';
        const int face = FaceFor(d, previousFace);
        previousFace = face;
        chars.push_back({d, static_cast<int>(r), face, 0});
      }
    }
    paragraphs.push_back(chars.size());
  }

  // Bidi levels of one paragraph, direction from its first strong character.
  void Levels(Char* para, std::size_t count) {
    if (count == 0) return;
    bidiText.resize(count);
    for (std::size_t i = 0; i < count; ++i) bidiText[i] = para[i].code;
    bidiTypes.resize(count);
    bidiBrackets.resize(count);
    bidiLevels.resize(count);
    const auto n = static_cast<FriBidiStrIndex>(count);
    fribidi_get_bidi_types(bidiText.data(), n, bidiTypes.data());
    fribidi_get_bracket_types(bidiText.data(), n, bidiTypes.data(), bidiBrackets.data());
    FriBidiParType dir = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(bidiTypes.data(), bidiBrackets.data(), n, &dir, bidiLevels.data()))
      std::fill(bidiLevels.begin(), bidiLevels.end(), 0);
    for (std::size_t i = 0; i < count; ++i) para[i].level = bidiLevels[i];
  }

  // Items of chars [from, to) into trialItems, their glyphs from `mark` of the pool on:
  // breaks where the run, the face or the level changes.
  void Items(const Char* para, std::size_t from, std::size_t to, const std::vector<TextRun>& runs, const TextStyle& st,
             std::size_t mark) {
    trialItems.clear();
    glyphPool.resize(mark);
    for (std::size_t i = from; i < to;) {
      std::size_t j = i + 1;
      while (j < to && para[j].run == para[i].run && para[j].face == para[i].face && para[j].level == para[i].level) ++j;
      Item item{i, j, para[i].level, 0, 0, 0};
      Shape(para, runs, st, item);
      trialItems.push_back(item);
      i = j;
    }
  }
  float TrialWidth() const {
    float w = 0;
    for (const Item& it : trialItems) w += it.width;
    return w;
  }

  // Lines of one paragraph wrapped to maxWidth where the Unicode line breaking rules
  // allow (libunibreak: between words of alphabetic scripts, between CJK characters
  // but never before their closing punctuation), each in visual order. Lines are cut
  // in logical order and reordered after shaping, so a wrapped Arabic line reads right
  // to left. A word longer than the line is cut where it stops fitting, and says so.
  void Wrap(const Char* para, std::size_t count, const std::vector<TextRun>& runs, const TextStyle& st, float maxWidth) {
    breaks.clear();  // line ends the rules allow, trailing spaces left out
    if (maxWidth > 0 && count > 1) {
      breakText.resize(count);
      for (std::size_t i = 0; i < count; ++i) breakText[i] = para[i].code;
      breakKinds.resize(count);
      set_linebreaks_utf32(breakText.data(), count, nullptr, breakKinds.data());
      for (std::size_t i = 0; i + 1 < count; ++i)
        if (breakKinds[i] == LINEBREAK_ALLOWBREAK || breakKinds[i] == LINEBREAK_MUSTBREAK) {
          std::size_t e = i + 1;
          while (e > 0 && para[e - 1].code == ' ') --e;
          if (e > 0 && (breaks.empty() || breaks.back() != e)) breaks.push_back(e);
        }
    }
    std::size_t start = 0;
    while (true) {
      const std::size_t mark = glyphPool.size();
      std::size_t end = count;
      Items(para, start, end, runs, st, mark);
      if (maxWidth > 0 && TrialWidth() > maxWidth + 0.5f && end - start > 1) {
        std::size_t best = 0;
        std::size_t lo = start + 1, hi = end - 1;
        auto fits = [&](std::size_t e) {
          Items(para, start, e, runs, st, mark);
          return TrialWidth() <= maxWidth + 0.5f;
        };
        for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
          if (*it > start && *it < end && fits(*it)) {
            best = *it;
            break;
          }
        if (!best) {
          cutWord = true;
          while (lo < hi) {  // binary search over characters
            const std::size_t mid = (lo + hi + 1) / 2;
            if (fits(mid)) lo = mid;
            else hi = mid - 1;
          }
          best = lo;
        }
        end = best;
        Items(para, start, end, runs, st, mark);
      }
      Line line;
      line.firstItem = linePool.size();
      line.itemCount = trialItems.size();
      line.width = TrialWidth();
      linePool.insert(linePool.end(), trialItems.begin(), trialItems.end());
      Reorder(linePool.begin() + static_cast<std::ptrdiff_t>(line.firstItem), linePool.end());
      lines.push_back(line);
      start = end;
      while (start < count && para[start].code == ' ') ++start;  // the space at a break is not drawn
      if (start >= count) break;
    }
  }

  // Items from logical to visual order: from the highest level down to the lowest
  // odd one, every stretch at that level or above is reversed.
  static void Reorder(std::vector<Item>::iterator first, std::vector<Item>::iterator last) {
    if (first == last) return;
    int top = 0, lowOdd = 1000;
    for (auto it = first; it != last; ++it) {
      top = std::max(top, static_cast<int>(it->level));
      if (it->level & 1) lowOdd = std::min(lowOdd, static_cast<int>(it->level));
    }
    if (lowOdd == 1000) return;
    for (int level = top; level >= lowOdd; --level)
      for (auto i = first; i != last;) {
        if (i->level < level) {
          ++i;
          continue;
        }
        auto j = i;
        while (j != last && j->level >= level) ++j;
        std::reverse(i, j);
        i = j;
      }
  }

  // Line height and ascent of the primary face at the text's size.
  void Metrics(const TextStyle& st, float& height, float& ascent) {
    FT_Face f = AtSize(0, static_cast<int>(std::lround(st.pixelSize)));
    ascent = static_cast<float>(f->size->metrics.ascender) / 64.0f;
    const float descent = static_cast<float>(-f->size->metrics.descender) / 64.0f;
    height = (ascent + descent) * std::max(0.1f, st.lineSpacing);
  }

  // The lines of the text at the size it is drawn: a text that does not fit its box
  // (taller than it, or with a word cut) is made smaller, step by step, down to
  // kShrinkFloor of its size; below that it spills.
  TextFit FitLines(const std::vector<TextRun>& runs, const TextStyle& style, const UiRect& box, float& lineHeight,
                   float& ascent) {
    TextStyle st = style;
    TextFit fit;
    while (true) {
      cutWord = false;
      LayoutLines(runs, st, box.width);
      Metrics(st, lineHeight, ascent);
      const float total = lineHeight * static_cast<float>(lines.size());
      float widest = 0;
      for (const auto& l : lines) widest = std::max(widest, l.width);
      fit = {st.pixelSize, static_cast<int>(lines.size()), cutWord,
             !cutWord && total <= box.height + 0.5f && widest <= box.width + 0.5f};
      const float floor = std::max(TextEngine::kShrinkMinPixels, style.pixelSize * TextEngine::kShrinkFloor);
      if (fit.fits || st.pixelSize <= floor + 0.01f || box.width <= 0 || box.height <= 0) return fit;
      const float next = std::max(floor, st.pixelSize * 0.9f);
      st.scale *= next / st.pixelSize;
      st.pixelSize = next;
    }
  }

  // Lays the runs out into `lines` afresh.
  void LayoutLines(const std::vector<TextRun>& runs, const TextStyle& st, float maxWidth) {
    ClearLayout();
    Paragraphs(runs);
    std::size_t from = 0;
    for (std::size_t end : paragraphs) {
      if (end == from) {
        lines.push_back({linePool.size(), 0, 0});
      } else {
        Levels(chars.data() + from, end - from);
        Wrap(chars.data() + from, end - from, runs, st, st.wrap ? maxWidth : 0);
      }
      from = end;
    }
  }
};

TextEngine::TextEngine() : impl_(std::make_unique<Impl>()) {}

TextFit TextEngine::Fit(const std::vector<TextRun>& runs, const TextStyle& style, const UiRect& box) {
  float lineHeight = 0, ascent = 0;
  return impl_->FitLines(runs, style, box, lineHeight, ascent);
}
TextEngine::~TextEngine() = default;

const std::vector<std::uint8_t>& TextEngine::atlas() const { return impl_->atlas; }
std::uint64_t TextEngine::atlasVersion() const { return impl_->version; }
std::uint64_t TextEngine::atlasGeneration() const { return impl_->generation; }

std::vector<std::string> TextEngine::FaceFiles() const {
  std::vector<std::string> out;
  for (const auto& f : impl_->faces) out.push_back(f.file);
  return out;
}

Vec2 TextEngine::Measure(const std::vector<TextRun>& runs, const TextStyle& style, float maxWidth) {
  impl_->LayoutLines(runs, style, maxWidth);
  float height = 0, ascent = 0, width = 0;
  impl_->Metrics(style, height, ascent);
  for (const auto& l : impl_->lines) width = std::max(width, l.width);
  return {width, height * static_cast<float>(impl_->lines.size())};
}

void TextEngine::Layout(const std::vector<TextRun>& runs, const TextStyle& style, const UiRect& box,
                        std::vector<GlyphQuad>& out) {
  Impl& s = *impl_;
  float lineHeight = 0, ascent = 0;
  s.FitLines(runs, style, box, lineHeight, ascent);
  const auto& lines = s.lines;
  const float total = lineHeight * static_cast<float>(lines.size());
  const int anchor = static_cast<int>(style.alignment);
  const int row = anchor / 3, column = anchor % 3;  // row 0 upper, column 0 left
  float top = box.y + box.height;
  if (row == 1) top = box.y + (box.height + total) * 0.5f;
  if (row == 2) top = box.y + total;
  const std::size_t first = out.size();
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool full = false;
    float baseline = top - ascent - (lineHeight - lineHeight / std::max(0.1f, style.lineSpacing)) * 0.5f;
    for (const auto& line : lines) {
      float pen = box.x;
      if (column == 1) pen = box.x + (box.width - line.width) * 0.5f;
      if (column == 2) pen = box.x + box.width - line.width;
      for (std::size_t i = line.firstItem; i < line.firstItem + line.itemCount; ++i) {
        const Impl::Item& item = s.linePool[i];
        for (std::size_t gi = item.firstGlyph; gi < item.firstGlyph + item.glyphCount; ++gi) {
          const Impl::ShapedGlyph& g = s.glyphPool[gi];
          const Glyph* glyph = s.GlyphFor(g.face, g.px, g.gid, g.style);
          if (!glyph) {
            full = true;
            continue;
          }
          if (glyph->w == 0 || glyph->h == 0) continue;
          const float x0 = std::round(pen + g.x) + static_cast<float>(glyph->left);
          const float y1 = std::round(baseline + g.y) + static_cast<float>(glyph->top);
          const float k = 1.0f / kAtlasSize;
          out.push_back({x0, y1 - static_cast<float>(glyph->h), x0 + static_cast<float>(glyph->w), y1,
                         static_cast<float>(glyph->x) * k, static_cast<float>(glyph->y) * k,
                         static_cast<float>(glyph->x + glyph->w) * k, static_cast<float>(glyph->y + glyph->h) * k,
                         g.color});
        }
        pen += item.width;
      }
      baseline -= lineHeight;
    }
    // The atlas ran out: start it afresh and place this text's glyphs again. A text
    // too large for even an empty atlas shows what fitted.
    if (!full || attempt == 1) return;
    out.resize(first);
    s.ClearAtlas();
  }
}

}  // namespace bw
