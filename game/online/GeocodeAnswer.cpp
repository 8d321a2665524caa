/*
 * Builds the reverse-geocoding request address and picks the country out of the XML answer. Both
 * functions work on their arguments alone; host and key are read from the environment separately,
 * on each call.
 */
#include "game/online/GeocodeAnswer.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/web/UrlEncode.h"

namespace online {
namespace {

std::string ShortFloat(double value) {
  char buffer[64];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  // libc++ before 14 has no float to_chars: the fewest digits that read back the same.
  const float f = static_cast<float>(value);
  // Nine significant digits bring back any finite float exactly, so no more are tried.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buffer, nullptr) == f) break;
  }
  return buffer;
#else
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
  // to_chars writes no terminating zero, so the string is made from the range up to end.
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
#endif
}

// getenv gives null for an unset name, which a std::string must not be built from; unset and empty
// look alike to callers.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::string GeocodeAddress(const std::string& host, double latitude, double longitude, const std::string& key) {
  std::string url = host + "/maps/api/geocode/xml?latlng=" + ShortFloat(latitude) + "," + ShortFloat(longitude) +
                    "&sensor=true";
  // Encoded so that a character such as "&" in the key cannot start another parameter.
  if (!key.empty()) url += "&key=" + bw::UrlEncode(key);
  return url;
}

std::optional<std::string> CountryFromGeocode(std::string_view xml) {
  pugi::xml_document doc;
  // Parse the declaration only to see it: a document type can declare entities, and an
  // answer of this service never needs one.
  auto parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed) return std::nullopt;
  // The default flags leave a document type out of the tree; parse_doctype keeps it as a node that
  // this loop can find.
  for (auto node : doc.children()) {
    if (node.type() == pugi::node_doctype) return std::nullopt;
  }
  auto status = doc.select_node("//status");
  if (!status || std::strcmp(status.node().child_value(), "OK") != 0) return std::nullopt;
  auto result = doc.select_node("//result");
  if (!result) return std::nullopt;
  for (auto component : result.node().children("address_component")) {
    std::optional<std::string> candidate;
    bool found = false;
    // All children are read before deciding, since a component can hold several "type" entries and
    // their order against "short_name" is not relied on.
    for (auto child : component.children()) {
      if (std::strcmp(child.name(), "short_name") == 0) candidate = child.child_value();
      if (std::strcmp(child.name(), "type") == 0 && std::strcmp(child.child_value(), "country") == 0) found = true;
    }
    // The first country component settles it: if its short name is empty or absent, later ones are
    // not tried.
    if (found) return candidate && !candidate->empty() ? candidate : std::nullopt;
  }
  return std::nullopt;
}

std::string GeocodeHost() { return Env("BRINDLEWICK_GEOCODE_HOST"); }
std::string GeocodeKey() { return Env("BRINDLEWICK_GEOCODE_KEY"); }

}  // namespace online
