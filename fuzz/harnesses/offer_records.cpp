// Missions and challenges records as the server sends them: any text gives an offer
// whose fields are in range, or nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "engine/base/Split.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/OfferRecords.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  FuzzedDataProvider in(data, size);
  // FuzzedDataProvider takes this number from the end of the input, so the record keeps the
  // leading bytes. With 0 kinds no item can satisfy the range check below, so ReadMission has to
  // refuse every record.
  const int kinds = in.ConsumeIntegralInRange<int>(0, 40);
  const std::string record = in.ConsumeRemainingBytesAsString();
  // Static, so the list is built on the first run and reused by later ones.
  static const std::vector<std::string> letters = OfferRecords::LettersWithModels();

  if (const auto m = OfferRecords::ReadMission(record, kinds)) {
    FuzzCheck(m->itemKind >= 0 && m->itemKind < kinds, "a mission's item is one of the kinds");
    FuzzCheck(m->itemCount >= 1, "a mission asks for at least one item");
    FuzzCheck(m->rewardKind >= 0 && m->rewardKind < OfferRecords::kRewardKinds, "a mission's reward is a known kind");
  }
  if (const auto c = OfferRecords::ReadChallenge(record, letters)) {
    FuzzCheck(!c->word.empty(), "a challenge has a word");
    FuzzCheck(c->rewardKind >= 0 && c->rewardKind < OfferRecords::kRewardKinds, "a challenge's reward is a known kind");
    // Strictly less: a range such as 5 to 5 fails.
    FuzzCheck(c->rewardMin < c->rewardMax, "a challenge's reward range is not empty");
  }
  // Feeds the raw fields to Digits even when both readers refused the whole record.
  for (std::string_view field : bw::Split(record, ',')) {
    if (const auto d = OfferRecords::Digits(OfferRecords::Trim(std::string(field)))) FuzzCheck(*d >= 0, "digits are not negative");
  }
  return 0;
}
