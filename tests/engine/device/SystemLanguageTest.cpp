/*
 * Runs a table of locale names through SystemLanguageFromLocale and compares each result with the
 * expected language. The same loop collects the expected values, so that a language without a row
 * in the table makes the test fail.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "engine/device/SystemLanguage.h"

namespace bw {
namespace {

using L = SystemLanguage;

TEST(SystemLanguageFromLocale, MapsLocaleNames) {
  struct Case {
    std::string_view locale;
    SystemLanguage expected;
  };
  // Encoding and modifier do not change the outcome in these rows: de_DE.UTF-8 and de_DE@euro are
  // both German. Only Chinese looks past the language code, and an unknown territory such as zh_XX
  // falls back to plain Chinese. Longer codes must not be cut to two letters, or fil_PH would turn
  // into Finnish and eng into English.
  const Case cases[] = {
      // Every language by its code, with the forms locale names take.
      {"af_ZA", L::Afrikaans}, {"ar_SA.UTF-8", L::Arabic}, {"eu_ES", L::Basque},
      {"be_BY", L::Belarusian}, {"bg_BG", L::Bulgarian}, {"ca_ES", L::Catalan},
      {"ca_ES@valencia", L::Catalan}, {"cs_CZ", L::Czech}, {"da_DK", L::Danish},
      {"nl_NL", L::Dutch}, {"nl_BE", L::Dutch}, {"en_US.UTF-8", L::English}, {"en", L::English},
      {"et_EE", L::Estonian}, {"fo_FO", L::Faroese}, {"fi_FI", L::Finnish},
      {"fr_CA", L::French}, {"de_DE.UTF-8", L::German}, {"de_DE@euro", L::German},
      {"el_GR", L::Greek}, {"he_IL", L::Hebrew}, {"iw_IL", L::Hebrew}, {"hu_HU", L::Hungarian},
      {"is_IS", L::Icelandic}, {"id_ID", L::Indonesian}, {"in_ID", L::Indonesian},
      {"it_IT", L::Italian}, {"ja_JP.eucJP", L::Japanese}, {"ko_KR", L::Korean},
      {"lv_LV", L::Latvian}, {"lt_LT", L::Lithuanian}, {"no_NO", L::Norwegian},
      {"nb_NO", L::Norwegian}, {"nn_NO", L::Norwegian}, {"pl_PL", L::Polish},
      {"pt_BR", L::Portuguese}, {"pt_PT", L::Portuguese}, {"ro_RO", L::Romanian},
      {"ru_RU.KOI8-R", L::Russian}, {"sh_YU", L::SerboCroatian}, {"sr_RS@latin", L::SerboCroatian},
      {"hr_HR", L::SerboCroatian}, {"bs_BA", L::SerboCroatian}, {"sk_SK", L::Slovak},
      {"sl_SI", L::Slovenian}, {"es_ES", L::Spanish}, {"es_MX", L::Spanish},
      {"sv_SE", L::Swedish}, {"th_TH", L::Thai}, {"tr_TR", L::Turkish}, {"uk_UA", L::Ukrainian},
      {"vi_VN", L::Vietnamese},
      // Chinese: the territory (or script) picks the written form.
      {"zh", L::Chinese}, {"zh.UTF-8", L::Chinese}, {"zh_CN", L::ChineseSimplified},
      {"zh_CN.GB18030", L::ChineseSimplified}, {"zh_SG", L::ChineseSimplified},
      {"zh_TW", L::ChineseTraditional}, {"zh_TW.Big5", L::ChineseTraditional},
      {"zh_HK", L::ChineseTraditional}, {"zh_MO", L::ChineseTraditional},
      {"zh-Hant", L::ChineseTraditional}, {"zh-Hans", L::ChineseSimplified},
      {"zh_XX", L::Chinese},
      // Case and the BCP 47 hyphen are tolerated.
      {"EN_us", L::English}, {"pt-BR", L::Portuguese}, {"ZH_tw", L::ChineseTraditional},
      // No language named.
      {"", L::Unknown}, {"C", L::Unknown}, {"POSIX", L::Unknown}, {"C.UTF-8", L::Unknown},
      {".UTF-8", L::Unknown}, {"_US", L::Unknown}, {"@euro", L::Unknown},
      // Codes outside the enumeration, and things that are not codes.
      {"xx_YY", L::Unknown}, {"ga_IE", L::Unknown}, {"fil_PH", L::Unknown},
      {"eng", L::Unknown}, {"english", L::Unknown}, {"e", L::Unknown}, {"d\xC3\xA9", L::Unknown},
  };

  // Takes the expected values and not the returned ones, so it measures the table and is not
  // affected by a wrong mapping.
  std::set<L> covered;
  for (const Case& c : cases) {
    EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.expected) << '"' << c.locale << '"';
    covered.insert(c.expected);
  }
  // The table above names every value of the enumeration at least once.
  EXPECT_EQ(covered.size(), static_cast<std::size_t>(L::Unknown) + 1);
}

}  // namespace
}  // namespace bw
