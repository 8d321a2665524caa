#pragma once
// A replay on its way to the server and in its queue: the recording's text deflated
// (zlib), inflated again with a cap, and the content digest its header names.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bwreplay {

// Biggest replay text taken in (a long run with busy input is a few hundred KiB).
constexpr std::size_t kMaxReplayText = 4u << 20;
// Biggest packed replay a client may send.
constexpr std::size_t kMaxPackedReplay = 1u << 20;

struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Pack(std::string_view text);
// Throws PackError when the bytes are not a whole zlib stream or inflate past `cap`.
std::string Unpack(std::string_view packed, std::size_t cap = kMaxReplayText);
// The digest on the header's "content" line; empty when there is none (a malformed file).
std::string ContentOf(std::string_view text);

// Standard base64 with padding, for the form field the replay travels in.
std::string EncodeBase64(std::string_view bytes);
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace bwreplay
