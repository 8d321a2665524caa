#include "app/verify/ReplayPack.h"

#include <zlib.h>

#include <vector>

namespace bwreplay {

std::string Pack(std::string_view text) {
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
      if (digest.empty() || digest.size() > 64 || digest.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return {};
      return std::string(digest);
    }
    if (line.rfind("event ", 0) == 0 || line == "end") break;
    at = end + 1;
  }
  return {};
}

}  // namespace bwreplay
