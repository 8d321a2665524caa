// Colour emoji from Noto Color Emoji (a bitmap font: one strike of BGRA pictures) through
// FreeType, as the source of the interface's icons. The face stays open while the icons
// are drawn and is closed when they are done, so the 10 MB font is not kept mapped.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "engine/render/ColourGlyphs.h"

#include "engine/image/Painter.h"

namespace bw {
namespace {

std::string FindEmojiFont() {
  std::string found;
  // A configuration of our own, let go at once: the text engine keeps the shared one.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Color Emoji"));
  if (!pattern) {
    FcConfigDestroy(config);
    return found;
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(family)).find("Emoji") != std::string::npos)
      found = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

struct Font {
  std::mutex mutex;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  bool tried = false;
};

Font& TheFont() {
  static Font font;
  return font;
}

void Release() {
  Font& f = TheFont();
  std::lock_guard lock(f.mutex);
  if (f.face) FT_Done_Face(f.face);
  if (f.lib) FT_Done_FreeType(f.lib);
  f.face = nullptr;
  f.lib = nullptr;
  f.tried = false;
}

std::shared_ptr<Texture> Paint(char32_t codepoint, int size) {
  static const std::string file = FindEmojiFont();
  Font& f = TheFont();
  std::lock_guard lock(f.mutex);
  if (file.empty() || size <= 0) return nullptr;
  if (!f.tried) {
    f.tried = true;
    if (FT_Init_FreeType(&f.lib) != 0) f.lib = nullptr;
    if (f.lib && FT_New_Face(f.lib, file.c_str(), 0, &f.face) != 0) f.face = nullptr;
    if (f.face && (f.face->num_fixed_sizes > 0 ? FT_Select_Size(f.face, 0) : FT_Set_Pixel_Sizes(f.face, 0, 128)) != 0) {
      FT_Done_Face(f.face);
      f.face = nullptr;
    }
  }
  if (!f.face) return nullptr;
  const FT_UInt index = FT_Get_Char_Index(f.face, codepoint);
  if (index == 0 || FT_Load_Glyph(f.face, index, FT_LOAD_COLOR) != 0 ||
      FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) != 0 ||
      f.face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
    return nullptr;
  const FT_Bitmap& bm = f.face->glyph->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  if (w <= 0 || h <= 0) return nullptr;
  Texture full(w, h, PixelFormat::RGBA8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = bm.buffer + y * bm.pitch + x * 4;
      const float a = FromByte(p[3]);
      // Premultiplied BGRA to straight RGBA; rows top-down into our bottom-up rows.
      const Color c = a > 0 ? Color{FromByte(p[2]) / a, FromByte(p[1]) / a, FromByte(p[0]) / a, a} : Color{0, 0, 0, 0};
      full.SetPixel(x, h - 1 - y, c);
    }
  auto out = std::make_shared<Texture>(size, size, PixelFormat::RGBA8);
  Painter painter(*out);
  // Centred, keeping its shape.
  const float scale = static_cast<float>(size) / static_cast<float>(std::max(w, h));
  const float dw = static_cast<float>(w) * scale, dh = static_cast<float>(h) * scale;
  painter.Blit(full, (static_cast<float>(size) - dw) * 0.5f, (static_cast<float>(size) - dh) * 0.5f, dw, dh);
  return out;
}

}  // namespace

void UseColourEmoji() { SetColourGlyphSource(&Paint, &Release); }

}  // namespace bw
