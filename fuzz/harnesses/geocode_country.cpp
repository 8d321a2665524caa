// The reverse-geocoding answer: any XML (document types included) gives a country that
// is not empty, or nothing. (Its length is the server's to limit.)
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/online/GeocodeAnswer.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  if (const auto country = online::CountryFromGeocode(bwfuzz::AsText(data, size))) {
    FuzzCheck(!country->empty(), "a country read is not empty");
  }
  return 0;
}
