/*
 * Splits at the last colon, so colons inside a bracketed IPv6 host stay with the host:
 * "[::1]:8080" gives host "::1" and port 8080.
 */
#include "server/lib/ListenAddress.h"

#include "server/lib/FieldRules.h"

namespace bws {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[') {
    // At least one character must stand between the brackets.
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  auto port = ParseCount(text.substr(colon + 1), 65535);
  if (!port) return std::nullopt;
  return ListenAddress{std::string(host), static_cast<int>(*port)};
}

}  // namespace bws
