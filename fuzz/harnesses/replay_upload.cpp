// PostReplay.php's fields: any id, score and replay text are read as an upload or refused,
// and an upload's file always inflates within the cap.
#include <stdexcept>
#include <string>

#include "app/verify/ReplayPack.h"
#include "fuzz/FuzzSupport.h"
#include "server/lib/ReplayRoutes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  // Three fields, split at the first two newlines.
  const std::string text(bwfuzz::AsText(data, size));
  const std::size_t a = text.find('\n');
  const std::size_t b = a == std::string::npos ? a : text.find('\n', a + 1);
  const std::string id = text.substr(0, a);
  const std::string score = a == std::string::npos ? "" : text.substr(a + 1, b - a - 1);
  const std::string replay = b == std::string::npos ? "" : text.substr(b + 1);
  if (const auto up = bws::ReadReplayUpload(id, score, replay)) {
    if (up->packed.size() > bws::kMaxPackedReplayBytes) __builtin_trap();
    (void)bwreplay::Unpack(up->packed);
  }
  // Base64 both ways: whatever decodes encodes back to the same text.
  if (const auto bytes = bwreplay::DecodeBase64(replay))
    if (bwreplay::EncodeBase64(*bytes) != replay) __builtin_trap();
  return 0;
}
