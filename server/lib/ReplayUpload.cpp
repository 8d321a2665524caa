// The upload's fields, apart from the route: the fuzzer takes this file alone.
#include "app/verify/ReplayPack.h"
#include "server/lib/FieldRules.h"
#include "server/lib/ReplayRoutes.h"

namespace bws {

std::optional<ReplayUpload> ReadReplayUpload(const std::string& id, const std::string& score,
                                             const std::string& replay) {
  ReplayUpload up;
  up.id = CleanText(id, kMaxIdBytes);
  // An id that cleaning would change is refused rather than repaired.
  if (up.id.empty() || up.id != id || up.id == "Null") return std::nullopt;
  const auto s = ParseCount(score, kMaxScore);
  if (!s) return std::nullopt;
  up.score = *s;
  // Checked before decoding: 47104 bytes make 62808 characters. Rounding up to whole groups admits
  // 47106 bytes, hence the exact check after decoding.
  if (replay.size() > (kMaxPackedReplayBytes + 2) / 3 * 4) return std::nullopt;
  auto packed = bwreplay::DecodeBase64(replay);
  if (!packed || packed->empty() || packed->size() > kMaxPackedReplayBytes) return std::nullopt;
  try {
    // Unpacking also proves the data inflates; the recording is queued still packed.
    up.content = bwreplay::ContentOf(bwreplay::Unpack(*packed));
  } catch (const bwreplay::PackError&) {
    return std::nullopt;
  }
  up.packed = std::move(*packed);
  return up;
}

}  // namespace bws
