/*
 * Converts replay text to and from the form it is sent in, with zlib for size and base64 for
 * passing bytes as text, and picks the content digest out of a header without parsing the
 * recording. The functions keep no state between calls. Failures differ by kind: zlib trouble
 * throws PackError, bad base64 gives nullopt, and a missing or ill-formed digest gives an empty
 * string.
 */
#include "app/verify/ReplayPack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bwreplay {
namespace {

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace


std::string Pack(std::string_view text) {
  // The worst-case size, so the single call has room enough. `size` goes in as the capacity and
  // comes back as the length used, which the resize below cuts to.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw PackError("cannot deflate the replay");
  out.resize(size);
  return out;
}

std::string Unpack(std::string_view packed, std::size_t cap) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw PackError("cannot inflate");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  // Inflates in pieces of at most 16 KiB and checks the cap after each, so a small input that
  // expands enormously is stopped no more than one buffer past `cap`.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    if (out.size() > cap) {
      inflateEnd(&z);
      throw PackError("the replay is over " + std::to_string(cap) + " bytes");
    }
    // No progress with input left over means the stream is stuck (cut short).
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      rc = Z_BUF_ERROR;
      break;
    }
  }
  // Bytes left over after the end of the stream are refused just as a missing end is.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) throw PackError("not a whole zlib stream");
  return out;
}

std::string ContentOf(std::string_view text) {
  // The header comes first, one key a line; stop at the first input line.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.rfind("content ", 0) == 0) {
      const std::string_view digest = line.substr(8);
      // Takes 1 to 64 lowercase hex digits. An ill-formed content line ends the search, so a later
      // one cannot stand in for it.
      if (digest.empty() || digest.size() > 64 || digest.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return {};
      return std::string(digest);
    }
    if (line.rfind("event ", 0) == 0 || line == "end") break;
    at = end + 1;
  }
  return {};
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // A group of n bytes gives n + 1 characters, then '='. For the one byte 0x4D, v is 0x4D0000,
    // whose first sextets 19 and 16 give "TQ", so the group is "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  // Empty text passes this test and decodes to an empty string, not to nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int s = Sextet(c);
      if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
        s = 0;
        ++pad;
      } else if (s < 0 || pad) {
        return std::nullopt;
      }
      v = v << 6 | static_cast<std::uint32_t>(s);
    }
    for (int k = 0; k < 3 - pad; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 255);
  }
  // Only the one spelling of the bytes: padding bits must be zero.
  if (EncodeBase64(out) != text) return std::nullopt;
  return out;
}

}  // namespace bwreplay
