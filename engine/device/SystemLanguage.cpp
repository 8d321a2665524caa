/*
 * Maps a POSIX-style locale name to a SystemLanguage. SystemLanguageFromLocale cuts off the
 * codeset and modifier, looks up the two-letter code in kLanguages, and for Chinese passes the
 * remaining subtags to ChineseVariant. Comparisons ignore ASCII case, and no state is kept between
 * calls.
 */
#include "engine/device/SystemLanguage.h"

#include <utility>

namespace bw {
namespace {

using L = SystemLanguage;

// ISO 639-1 codes, with the older codes some systems still report (iw, in, no, sh).
constexpr std::pair<std::string_view, SystemLanguage> kLanguages[] = {
    {"af", L::Afrikaans},  {"ar", L::Arabic},     {"eu", L::Basque},     {"be", L::Belarusian},
    {"bg", L::Bulgarian},  {"ca", L::Catalan},    {"zh", L::Chinese},    {"cs", L::Czech},
    {"da", L::Danish},     {"nl", L::Dutch},      {"en", L::English},    {"et", L::Estonian},
    {"fo", L::Faroese},    {"fi", L::Finnish},    {"fr", L::French},     {"de", L::German},
    {"el", L::Greek},      {"he", L::Hebrew},     {"iw", L::Hebrew},     {"hu", L::Hungarian},
    {"is", L::Icelandic},  {"id", L::Indonesian}, {"in", L::Indonesian}, {"it", L::Italian},
    {"ja", L::Japanese},   {"ko", L::Korean},     {"lv", L::Latvian},    {"lt", L::Lithuanian},
    {"no", L::Norwegian},  {"nb", L::Norwegian},  {"nn", L::Norwegian},  {"pl", L::Polish},
    {"pt", L::Portuguese}, {"ro", L::Romanian},   {"ru", L::Russian},    {"sh", L::SerboCroatian},
    {"sr", L::SerboCroatian}, {"hr", L::SerboCroatian}, {"bs", L::SerboCroatian},
    {"sk", L::Slovak},     {"sl", L::Slovenian},  {"es", L::Spanish},    {"sv", L::Swedish},
    {"th", L::Thai},       {"tr", L::Turkish},    {"uk", L::Ukrainian},  {"vi", L::Vietnamese},
};

// Converts ASCII letters only, so unlike std::tolower the result does not depend on the process's
// current locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsSubtagSeparator(char c) { return c == '_' || c == '-'; }

// The rest after "zh": a territory ("CN", "TW") and perhaps a script ("Hant").
SystemLanguage ChineseVariant(std::string_view rest) {
  // The rest still starts with its separator: "_TW" first yields an empty tag, which matches
  // nothing, then "TW". The first recognised tag decides, so "-Hans-HK" is simplified although
  // "HK" alone means traditional.
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSubtagSeparator(rest[end])) ++end;
    const std::string_view tag = rest.substr(0, end);
    if (EqualsIgnoreCase(tag, "hant") || EqualsIgnoreCase(tag, "tw") ||
        EqualsIgnoreCase(tag, "hk") || EqualsIgnoreCase(tag, "mo")) {
      return L::ChineseTraditional;
    }
    if (EqualsIgnoreCase(tag, "hans") || EqualsIgnoreCase(tag, "cn") ||
        EqualsIgnoreCase(tag, "sg")) {
      return L::ChineseSimplified;
    }
    // The last tag has no separator after it; removing end + 1 there would exceed the view's
    // length, which remove_prefix does not allow.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
  return L::Chinese;
}

}  // namespace

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; the codeset and modifier say nothing
  // about the language. "C" and "POSIX" name no language and fall out below.
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::size_t end = 0;
  while (end < locale.size() && !IsSubtagSeparator(locale[end])) ++end;
  const std::string_view code = locale.substr(0, end);
  // An empty locale and three-letter codes such as "fil" also end here.
  if (code.size() != 2) return L::Unknown;
  for (const auto& [known, language] : kLanguages) {
    if (EqualsIgnoreCase(code, known)) {
      // For "zh_TW.UTF-8" the locale is now "zh_TW", end is 2 and ChineseVariant gets "_TW"; a
      // bare "zh" passes an empty rest and stays plain Chinese.
      return language == L::Chinese ? ChineseVariant(locale.substr(end)) : language;
    }
  }
  return L::Unknown;
}

}  // namespace bw
