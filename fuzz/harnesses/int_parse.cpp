// Modules::IntParseFast reads saved and downloaded numbers. Any text is defined
// behaviour (wraps, never overflows), and decimal digits of an int read exactly.
#include <charconv>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/core/Modules.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(bwfuzz::AsText(data, size));
  const int parsed = Modules::IntParseFast(text);
  bool digits = !text.empty();
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    int expected = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (error == std::errc() && end == text.data() + text.size()) {
      FuzzCheck(parsed == expected, "digits that fit an int read as that int");
    }
  }
  return 0;
}
