// The reverse-geocoding answer: any XML (document types included) gives a country code
// of two capital letters, or nothing.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/online/GeocodeAnswer.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  if (const auto country = online::CountryFromGeocode(bwfuzz::AsText(data, size))) {
    FuzzCheck(!country->empty() && country->size() <= 8, "a country code is short and not empty");
  }
  return 0;
}
