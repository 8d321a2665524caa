// Font matching for the browser: the page bundles a few font files under /fonts (copied at
// build time from Debian's Noto packages) and these calls stand in for fontconfig's. A
// family is matched by name; a character no family has goes to the first bundled file
// that has it.
#include <fontconfig/fontconfig.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

namespace {

struct Bundled {
  const char* family;
  const char* file;
  int index;
};

// The faces the text engine names, and others the page may carry for fallbacks.
constexpr Bundled kBundled[] = {
    {"Noto Sans", "/fonts/NotoSans-Regular.ttf", 0},
    {"Noto Sans Arabic", "/fonts/NotoSansArabic-Regular.ttf", 0},
    {"Noto Sans CJK JP", "/fonts/NotoSansCJK-Subset.otf", 0},
    {"Noto Sans Thai", "/fonts/NotoSansThai-Regular.ttf", 0},
    {"Noto Sans Devanagari", "/fonts/NotoSansDevanagari-Regular.ttf", 0},
};

bool Exists(const char* file) {
  if (FILE* f = std::fopen(file, "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

bool HasChar(const Bundled& b, FcChar32 c) {
  static FT_Library ft = nullptr;
  if (!ft && FT_Init_FreeType(&ft)) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(ft, b.file, b.index, &face)) return false;
  const bool has = FT_Get_Char_Index(face, c) != 0;
  FT_Done_Face(face);
  return has;
}

}  // namespace

struct BwFcCharSet {
  std::vector<FcChar32> chars;
};

struct BwFcPattern {
  std::string family;
  std::vector<FcChar32> chars;
  std::string file;
  int index = 0;
};

extern "C" {

FcBool FcInit(void) { return 1; }
FcPattern* FcPatternCreate(void) { return new BwFcPattern; }
void FcPatternDestroy(FcPattern* p) { delete p; }
FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
  if (std::string(object) != FC_FAMILY || !s) return 0;
  p->family = reinterpret_cast<const char*>(s);
  return 1;
}
FcBool FcPatternAddCharSet(FcPattern* p, const char*, const FcCharSet* c) {
  if (c) p->chars = c->chars;
  return 1;
}
FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
  if (n != 0 || std::string(object) != FC_FILE || p->file.empty()) return FcResultNoMatch;
  *s = reinterpret_cast<FcChar8*>(const_cast<char*>(p->file.c_str()));
  return FcResultMatch;
}
FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i) {
  if (n != 0 || std::string(object) != FC_INDEX || p->file.empty()) return FcResultNoMatch;
  *i = p->index;
  return FcResultMatch;
}
FcCharSet* FcCharSetCreate(void) { return new BwFcCharSet; }
void FcCharSetDestroy(FcCharSet* c) { delete c; }
FcBool FcCharSetAddChar(FcCharSet* c, FcChar32 ucs4) {
  c->chars.push_back(ucs4);
  return 1;
}
FcBool FcConfigSubstitute(void*, FcPattern*, FcMatchKind) { return 1; }
void FcDefaultSubstitute(FcPattern*) {}

FcPattern* FcFontMatch(void*, FcPattern* p, FcResult* result) {
  const Bundled* found = nullptr;
  for (const Bundled& b : kBundled) {
    if (!Exists(b.file)) continue;
    if (!p->family.empty() && p->family != b.family) continue;
    bool all = true;
    for (FcChar32 c : p->chars) all = all && HasChar(b, c);
    if (all) {
      found = &b;
      break;
    }
  }
  // As fontconfig does, a name not bundled still gets a face: the first one there.
  if (!found)
    for (const Bundled& b : kBundled)
      if (Exists(b.file)) {
        found = &b;
        break;
      }
  if (!found) {
    *result = FcResultNoMatch;
    return nullptr;
  }
  auto* m = new BwFcPattern;
  m->family = found->family;
  m->file = found->file;
  m->index = found->index;
  *result = FcResultMatch;
  return m;
}

}  // extern "C"
