/*
 * Joins form fields into one body, encoding each part separately so the separators stay bare.
 */
#include "engine/web/UrlEncode.h"

namespace bw {

std::string FormBody(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Empty only before the first pair, as each pair adds at least its "=".
    if (!body.empty()) body.push_back('&');
    body += UrlEncode(name);
    body.push_back('=');
    body += UrlEncode(value);
  }
  return body;
}

}  // namespace bw
