// Rewards of missions, challenges and watched adverts, and the head-start permission.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"

using UiHelpers::Child;

namespace {
// Adds without passing the cap (and without overflowing on a huge grant).
int AddCapped(int total, int value, int cap) {
  // The sum is taken in 64 bits, so two large ints cannot wrap. The upper limit is the larger of
  // cap and total, so a stock already above the cap is kept, not cut: total 12, value 3 and cap 10
  // give 12, while total 8 and value 5 give 10.
  const long long sum = static_cast<long long>(total) + value;
  return static_cast<int>(std::clamp<long long>(sum, 0, std::max(cap, total)));
}

// The message goes to the main camera by name and is skipped when there is none. Callers save the
// new count first, so the stock does not depend on it.
void RebuildItemButtons() {
  if (bw::GameObject* cam = RunLinks::MainCamera()) cam->SendMessage("ReCreateButtonItemBuys");
}
}  // namespace

void Modules::BonusMissionsChallenge(int indexBonus, const std::string& title, int valueBonus, bw::Vec3 /*pointShow*/) {
  SetShown(panelBonus.get(), true);
  // Children are taken by position, so their order in the panel matters: the holder is child 1,
  // and inside it come icon, value and title.
  bw::GameObject* holder = Child(panelBonus.get(), 1);
  bw::GameObject* icon = Child(holder, 0);
  bw::GameObject* valueText = Child(holder, 1);
  bw::GameObject* titleText = Child(holder, 2);
  if (title.empty()) {
    SetShown(titleText, false);
  } else {
    SetShown(titleText, true);
    UiHelpers::SetTextFontA(UiHelpers::TextOf(titleText), title);
  }
  int value = valueBonus;
  switch (indexBonus) {
    case 0:
      // Coins are raised to at least 100 and rounded to whole hundreds: 50 becomes 100, and 260
      // becomes 2.6, then 3, then 300. The label at the end shows this adjusted value, not
      // valueBonus.
      value = std::max(value, 100);
      value = bw::RoundToInt(static_cast<float>(value) / 100.0f) * 100;
      totalCoin = AddCapped(totalCoin, value, std::numeric_limits<int>::max());
      SaveCoin();
      break;
    case 1:
      totalKey = AddCapped(totalKey, value, std::numeric_limits<int>::max());
      SaveKey();
      break;
    case 2:
      totalSkis = AddCapped(totalSkis, value, maxHoverboard);
      SaveSkis();
      break;
    case 3:
      totalHeadStart = AddCapped(totalHeadStart, value, maxHeadstart);
      SaveHeadStart();
      RebuildItemButtons();
      break;
    case 4:
      totalScoreBooster = AddCapped(totalScoreBooster, value, maxScorebooster);
      SaveScoreBooster();
      RebuildItemButtons();
      break;
    default:
      break;
  }
  // The icon has its own range check, since the list's length is independent of the switch;
  // without an entry the previous sprite stays.
  if (indexBonus >= 0 && indexBonus < static_cast<int>(listIconBonus.size()))
    if (auto* img = UiHelpers::ImageOf(icon)) img->sprite = listIconBonus[static_cast<std::size_t>(indexBonus)];
  UiHelpers::SetText(UiHelpers::TextOf(valueText), "x" + std::to_string(value));
}

void Modules::RewardKeysSkis() {
  auto draw = [](bw::Vec2 range) {
    const int lo = bw::RoundToInt(range.x);
    const int hi = bw::RoundToInt(range.y);
    // The upper end is exclusive, so 2 to 5 draws 2, 3 or 4. An equal or reversed pair skips the
    // draw and grants the lower end.
    return hi > lo ? bw::CurrentRandom().Range(lo, hi) : lo;
  };
  if (itemBonusViewAds == "Skis") {
    totalSkis = AddCapped(totalSkis, draw(numberSkisBonus), maxHoverboard);
    SaveSkis();
  } else if (itemBonusViewAds == "Key") {
    totalKey = AddCapped(totalKey, draw(numberKeyBonus), std::numeric_limits<int>::max());
    SaveKey();
  }
}

void Modules::SetAllowHoverbike(bool valueSet) {
  // The buttons are touched only on a change of the flag. ResetGame sets the flag directly, but it
  // also empties containButtonBuy.
  if (allowUseHoverbike == valueSet) return;
  allowUseHoverbike = valueSet;
  RunLinks::LockHeadStartButtons(containButtonBuy.get(), !valueSet);
}

void Modules::SetStatusButShareVideo(bw::GameObject* objButton) {
  if (!objButton) return;
  objButton->SendMessage(RunLinks::VideoAvailable() ? "Enable" : "Disable");
}
