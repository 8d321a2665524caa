/*
 * Turns the device's system language into the country string a player is ranked under, with a
 * single switch and no state. The mapping runs one way: several languages share a code, so a
 * language cannot be recovered from the result.
 */
#include "game/localisation/CountryCodes.h"

std::string ToCountryCode(bw::SystemLanguage language) {
  using L = bw::SystemLanguage;
  // There is no default label: a value without a case leaves the switch and reaches the return
  // below it.
  switch (language) {
    case L::Afrikaans: return "ZA";
    case L::Arabic: return "SA";
    case L::Basque: return "US";
    case L::Belarusian: return "BY";
    case L::Bulgarian: return "BJ";
    case L::Catalan: return "ES";
    case L::Chinese: return "CN";
    case L::Czech: return "HK";
    case L::Danish: return "DK";
    case L::Dutch: return "BE";
    case L::English: return "US";
    case L::Estonian: return "EE";
    case L::Faroese: return "FU";
    case L::Finnish: return "FI";
    case L::French: return "FR";
    case L::German: return "DE";
    case L::Greek: return "JR";
    case L::Hebrew: return "IL";
    case L::Hungarian: return "HU";
    case L::Icelandic: return "IS";
    case L::Indonesian: return "ID";
    case L::Italian: return "IT";
    case L::Japanese: return "JP";
    case L::Korean: return "KR";
    case L::Latvian: return "LV";
    case L::Lithuanian: return "LT";
    case L::Norwegian: return "NO";
    case L::Polish: return "PL";
    case L::Portuguese: return "PT";
    case L::Romanian: return "RO";
    case L::Russian: return "RU";
    case L::SerboCroatian: return "SP";
    case L::Slovak: return "SK";
    case L::Slovenian: return "SI";
    case L::Spanish: return "ES";
    case L::Swedish: return "SE";
    case L::Thai: return "TH";
    case L::Turkish: return "TR";
    case L::Ukrainian: return "UA";
    case L::Vietnamese: return "VN";
    // Both written forms give the same code as plain Chinese, so all three are ranked together.
    case L::ChineseSimplified: return "CN";
    case L::ChineseTraditional: return "CN";
    // This is the four-letter text "Null", not an empty string, so a test for emptiness does not
    // catch it.
    case L::Unknown: return "Null";
  }
  // Values read from saved data or a platform call may lie outside the enum.
  return "Null";
}
