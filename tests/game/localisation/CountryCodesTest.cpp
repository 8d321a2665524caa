/*
 * Pins what ToCountryCode returns for a language: one test walks a table of expected codes with an
 * entry for each enum value, and the other passes numbers outside the enum. Unknown and the
 * outside numbers must all give the text "Null", so the function has an answer for any integer
 * cast to the enum.
 */
#include "game/localisation/CountryCodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using L = bw::SystemLanguage;

TEST(CountryCodes, EveryLanguageMapsToItsLeaderboardCode) {
  struct Case {
    L language;
    const char* code;
  };
  // Codes repeat: Catalan and Spanish both give "ES", so a code cannot be turned back into one
  // language.
  const std::vector<Case> cases = {
      {L::Afrikaans, "ZA"}, {L::Arabic, "SA"}, {L::Basque, "US"}, {L::Belarusian, "BY"},
      {L::Bulgarian, "BJ"}, {L::Catalan, "ES"}, {L::Chinese, "CN"}, {L::Czech, "HK"},
      {L::Danish, "DK"}, {L::Dutch, "BE"}, {L::English, "US"}, {L::Estonian, "EE"},
      {L::Faroese, "FU"}, {L::Finnish, "FI"}, {L::French, "FR"}, {L::German, "DE"},
      {L::Greek, "JR"}, {L::Hebrew, "IL"}, {L::Hungarian, "HU"}, {L::Icelandic, "IS"},
      {L::Indonesian, "ID"}, {L::Italian, "IT"}, {L::Japanese, "JP"}, {L::Korean, "KR"},
      {L::Latvian, "LV"}, {L::Lithuanian, "LT"}, {L::Norwegian, "NO"}, {L::Polish, "PL"},
      {L::Portuguese, "PT"}, {L::Romanian, "RO"}, {L::Russian, "RU"}, {L::SerboCroatian, "SP"},
      {L::Slovak, "SK"}, {L::Slovenian, "SI"}, {L::Spanish, "ES"}, {L::Swedish, "SE"},
      {L::Thai, "TH"}, {L::Turkish, "TR"}, {L::Ukrainian, "UA"}, {L::Vietnamese, "VN"},
      {L::ChineseSimplified, "CN"}, {L::ChineseTraditional, "CN"}, {L::Unknown, "Null"},
  };
  // One case per enum value, so a new language cannot slip in without a code.
  ASSERT_EQ(cases.size(), static_cast<std::size_t>(L::Unknown) + 1);
  for (const auto& c : cases) {
    EXPECT_EQ(ToCountryCode(c.language), c.code) << static_cast<int>(c.language);
  }
}

TEST(CountryCodes, ValuesOutsideTheEnumGiveNull) {
  // Unknown is the last value, so Unknown + 1 is the first number past the end.
  for (int value : {-1, static_cast<int>(L::Unknown) + 1, 1000}) {
    EXPECT_EQ(ToCountryCode(static_cast<L>(value)), "Null") << value;
  }
}

}  // namespace
