// The verify worker's reader: any queued bytes are inflated, their build found and read as a
// replay with the caps, or refused with an error the worker logs as "malformed file".
#include <stdexcept>
#include <string>

#include "app/verify/ReplayJudge.h"
#include "app/verify/ReplayPack.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  const std::string bytes(bwfuzz::AsText(data, size));
  // Both as sent (deflated) and as the text itself, so the reader sees the fuzzer's lines.
  for (int packed = 0; packed < 2; ++packed) {
    try {
      const std::string text = packed ? bwreplay::Unpack(bytes, 1 << 20) : bytes;
      (void)bwreplay::ContentOf(text);
      const Recording r = bwreplay::ReadReplay(text, bwreplay::Caps{});
      (void)bwreplay::ScoresOf(r);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
