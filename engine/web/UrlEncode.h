#pragma once
// Percent-encoding for form bodies and query strings.
#include <string>

#include "engine/base/Percent.h"
#include "engine/web/WebRequest.h"

namespace bw {

// application/x-www-form-urlencoded body: name=value pairs joined by "&", in
// the order given, names and values both UrlEncode()d.
std::string FormBody(const FormFields& fields);

}  // namespace bw
