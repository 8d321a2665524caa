#pragma once
// Reading the reverse-geocoding service: the request address and the country in its
// XML answer.
#include <optional>
#include <string>
#include <string_view>

namespace online {

// host + "/maps/api/geocode/xml?latlng=LAT,LON&sensor=true" (+ "&key=..." when the
// setting has one). Numbers in their shortest float form with "." whatever the locale.
std::string GeocodeAddress(const std::string& host, double latitude, double longitude, const std::string& key = {});

// The short name of the first "address_component" of the first "result" whose "type"
// is "country"; nullopt when the answer is not XML, holds a document type declaration,
// has a status other than "OK" or has no country.
std::optional<std::string> CountryFromGeocode(std::string_view xml);

// Settings: BRINDLEWICK_GEOCODE_HOST (empty: the position lookup is off) and
// BRINDLEWICK_GEOCODE_KEY.
std::string GeocodeHost();
std::string GeocodeKey();

}  // namespace online
