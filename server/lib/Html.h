#pragma once
#include <string>
#include <string_view>

namespace bws {

// Text safe inside HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);


}  // namespace bws
