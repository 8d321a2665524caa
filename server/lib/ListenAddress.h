#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace bws {

struct ListenAddress {
  std::string host;
  int port = 0;
};

// "HOST:PORT" or "[IPv6]:PORT"; port 0 to 65535 (0: any free port).
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

}  // namespace bws
