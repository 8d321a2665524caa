#pragma once
// Percent-encoding for form bodies and query strings.
#include <string>
#include <string_view>

#include "engine/web/WebRequest.h"

namespace bw {

// Keeps the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~) and writes
// every other byte as %XX with upper-case hex. A space becomes "%20", never "+":
// "%20" means a space in both a query string and a form body, while "+" only
// does in forms. Text is taken as UTF-8 bytes.
std::string UrlEncode(std::string_view text);

// application/x-www-form-urlencoded body: name=value pairs joined by "&", in
// the order given, names and values both UrlEncode()d.
std::string FormBody(const FormFields& fields);

}  // namespace bw
