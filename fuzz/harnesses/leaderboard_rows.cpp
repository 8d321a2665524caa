// Leaderboard answers: the board rows and the rivals drawn from them, for any text.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/online/LeaderboardProtocol.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  FuzzedDataProvider in(data, size);
  const float ownBest = in.ConsumeFloatingPoint<float>();
  // The provider takes numbers from the end of the input, so the answer is the leading bytes just
  // as they stand.
  const std::string answer = in.ConsumeRemainingBytesAsString();

  if (const auto rows = online::ParseBoard(answer)) {
    // Starting at 0 makes the first rank at least 1. Ranks 1, 2, 2 fail at the third row.
    int last = 0;
    for (const online::BoardRow& row : *rows) {
      FuzzCheck(row.rank > last, "ranks rise down the board");
      last = row.rank;
    }
  }
  // No property is checked from here on; these calls only have to run without a crash or a
  // sanitizer report.
  for (const online::Rival& r : online::ExtractRivals(answer, ownBest)) (void)r.name.size();
  (void)online::IsPostConfirmed(answer);
  (void)online::ParseWholeNumber(answer);
  (void)online::IsPictureAddress(answer);
  return 0;
}
