// Form encoding (engine/web/UrlEncode): the output is only unreserved characters and
// %XX escapes, decodes back to the input, and a form body keeps its fields apart.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "engine/web/UrlEncode.h"
#include "fuzz/FuzzSupport.h"

using bwfuzz::FuzzCheck;

namespace {

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not what the encoder writes
}

// Strict decoder of what UrlEncode may produce; false on anything else.
bool Decode(std::string_view encoded, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (Unreserved(c)) {
      out += c;
    } else if (c == '%' && i + 2 < encoded.size() && Hex(encoded[i + 1]) >= 0 && Hex(encoded[i + 2]) >= 0) {
      out += static_cast<char>(Hex(encoded[i + 1]) * 16 + Hex(encoded[i + 2]));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  bw::FormFields fields;
  while (in.remaining_bytes() > 0 && fields.size() < 16) {
    std::string name = in.ConsumeRandomLengthString(64);
    std::string value = in.ConsumeRandomLengthString(256);
    fields.emplace_back(std::move(name), std::move(value));
  }
  std::string decoded;
  for (auto& [name, value] : fields) {
    for (const std::string* text : {&name, &value}) {
      const std::string encoded = bw::UrlEncode(*text);
      FuzzCheck(Decode(encoded, decoded), "UrlEncode writes only unreserved characters and %XX");
      FuzzCheck(decoded == *text, "UrlEncode decodes back to its input");
    }
  }
  // The body splits at '&' and '=' into exactly the fields given, in order.
  const std::string body = bw::FormBody(fields);
  std::size_t start = 0;
  std::size_t index = 0;
  while (!fields.empty()) {
    const std::size_t amp = body.find('&', start);
    const std::string_view pair = std::string_view(body).substr(start, amp == std::string::npos ? amp : amp - start);
    const std::size_t eq = pair.find('=');
    FuzzCheck(index < fields.size() && eq != std::string::npos, "every field of the body is name=value");
    std::string name, value;
    FuzzCheck(Decode(pair.substr(0, eq), name) && Decode(pair.substr(eq + 1), value), "body parts decode");
    FuzzCheck(name == fields[index].first && value == fields[index].second, "the body keeps each field as given");
    ++index;
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  FuzzCheck(index == fields.size(), "the body has one part per field");
  return 0;
}
