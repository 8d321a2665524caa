/*
 * Runs each box through a cycle of two taps, tracked by openDone and allowTap. CallStart puts up a
 * closed box and clears the last prize. The first tap opens the box and schedules CreateItemBonus,
 * which draws, pays and shows the prize and then sets openDone. The next tap either starts the
 * cycle again or leaves. The delayed calls are made by name, using the same strings that
 * RegisterMethods binds.
 */
#include "game/progression/PageOpenMysteryBox.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/progression/PageLinks.h"
#include "game/progression/ShopEntries.h"

BW_REGISTER_COMPONENT(ItemBonusInformation)
BW_REGISTER_COMPONENT(PageOpenMysteryBox)

namespace MysteryPrizes {

// The bounds are cumulative, so a share is the gap to the bound before it: 59 gives kind 1, 60
// gives kind 2. The result also indexes listItemBonus, so the prize templates must stand in this
// order.
int KindOfDraw(int r) {
  if (r < 40) return 0;
  if (r < 60) return 1;
  if (r < 75) return 2;
  if (r < 90) return 3;
  return 4;
}

// The floor comes first, so 40 becomes 100. Halves go to the even hundred under the default
// rounding mode: 250 is 2.5 and gives 200, 350 is 3.5 and gives 400.
int CoinAmount(int amount) {
  amount = std::max(amount, 100);
  return static_cast<int>(std::nearbyint(static_cast<double>(amount) / 100.0)) * 100;
}

}  // namespace MysteryPrizes

namespace {
constexpr int kPrizeKinds = 5;

bw::Animator* AnimatorOf(bw::GameObject* obj) { return obj ? obj->GetComponent<bw::Animator>() : nullptr; }

// Destroys the slot's old object before storing the new one, so repeated starts don't pile up
// boxes, auras or prizes. A null next just empties the slot.
void Replace(bw::Handle<bw::GameObject>& slot, bw::GameObject* next) {
  if (bw::GameObject* old = slot.get()) old->world().Destroy(old);
  slot = bw::Handle<bw::GameObject>(next);
}
}  // namespace

void PageOpenMysteryBox::Fields(bw::FieldVisitor& v) {
  v("listItemBonus", listItemBonus);
  v("containItemBonus", containItemBonus);
  v("mysteryBox", mysteryBox);
  v("effectExplosion", effectExplosion);
  v("effectAura", effectAura);
  v("textKey", textKey);
  v("textCoin", textCoin);
  v("textBox", textBox);
  v("textStatus", textStatus);
  v("textTitleItem", textTitleItem);
  v("textNoteItem", textNoteItem);
  v("timeCreateItem", timeCreateItem);
}

void PageOpenMysteryBox::RegisterMethods(bw::MethodBinder<PageOpenMysteryBox>& m) {
  m.Add("CallStart", &PageOpenMysteryBox::CallStart);
  m.Add("TapScene", &PageOpenMysteryBox::TapScene);
  m.Add("CreateItemBonus", &PageOpenMysteryBox::CreateItemBonus);
  m.Add("AllowClickTap", &PageOpenMysteryBox::AllowClickTap);
}

// Stops at the first failure, so why names one problem at a time and stays untouched on success.
// effectExplosion is not checked because TapScene treats it as optional.
bool PageOpenMysteryBox::TemplatesUsable(std::string* why) const {
  const auto fail = [why](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  if (!AnimatorOf(mysteryBox.get())) return fail("mysteryBox has no Animator");
  if (!AnimatorOf(effectAura.get())) return fail("effectAura has no Animator");
  if (!AnimatorOf(containItemBonus.get())) return fail("containItemBonus has no Animator");
  if (listItemBonus.size() != kPrizeKinds) return fail("listItemBonus needs one prize per kind (5)");
  for (std::size_t i = 0; i < listItemBonus.size(); ++i)
    if (!listItemBonus[i] || !listItemBonus[i]->GetComponent<ItemBonusInformation>())
      return fail("listItemBonus[" + std::to_string(i) + "] has no ItemBonusInformation");
  return true;
}

// warned_ follows the failed state: a page that stays unusable logs once, and one that recovered
// in between logs again.
void PageOpenMysteryBox::CheckTemplates() {
  std::string why;
  usable_ = TemplatesUsable(&why);
  if (!usable_ && !warned_) bw::DebugLog("PageOpenMysteryBox: " + why + "; boxes are not opened");
  warned_ = !usable_;
}

void PageOpenMysteryBox::Start() { CheckTemplates(); }

void PageOpenMysteryBox::Update() {
  // The back key counts as a tap, so on a closed box it opens the box instead of leaving.
  if (RunLinks::TakeBackKey()) TapScene();
}

void PageOpenMysteryBox::CallStart() {
  // Checked again on each start, so the page does not depend on Start having run first.
  CheckTemplates();
  openDone = false;
  allowTap = true;
  PageLinks::ShowNumber(textKey.get(), Modules::totalKey);
  PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
  PageLinks::ShowNumber(textBox.get(), Modules::totalMysteryBox);
  bw::GameObject* holder = Modules::containOpenBox.get();
  // With unusable templates the slots are still replaced, by null, which removes what an earlier
  // start left there.
  Replace(mysteryBoxUse, usable_ ? world().Instantiate(*mysteryBox, holder) : nullptr);
  Replace(effectAuraUse, usable_ ? world().Instantiate(*effectAura, holder) : nullptr);
  Replace(itemBonus, nullptr);
  Modules::SetShown(textTitleItem ? &textTitleItem->gameObject() : nullptr, false);
  Modules::SetShown(textNoteItem ? &textNoteItem->gameObject() : nullptr, false);
  UiHelpers::SetTextFontA(textStatus.get(), AllLanguages::otherTapOpen[Modules::indexLanguage]);
  // Without its templates the page opens nothing: a tap leaves at once.
  if (!usable_) openDone = true;
}

void PageOpenMysteryBox::TapScene() {
  // Taps are swallowed from the opening tap until AllowClickTap runs, so one box cannot be opened
  // twice meanwhile.
  if (!allowTap) return;
  if (!openDone) {
    allowTap = false;
    Modules::PlayAudioClipFree(Modules::audioOpenBox, false);
    if (bw::GameObject* box = mysteryBoxUse.get()) {
      RunLinks::Trigger(box, "TriOpen");
      world().Destroy(box, 0.4f);
    }
    if (effectExplosion) world().Instantiate(*effectExplosion, bw::Vec3{0, 0, 0}, glm::quat(1, 0, 0, 0));
    // Keep timeCreateItem below the delay of 1 used for AllowClickTap. The default 0.5 sets
    // openDone before taps count again; a longer wait would admit a tap that still sees a closed
    // box and schedules a second prize.
    Invoke("CreateItemBonus", timeCreateItem);
    Invoke("AllowClickTap", 1);
    return;
  }
  PageLinks::PlayClick();
  // CreateItemBonus has already taken the opened box off the count, so 1 or more means another one
  // is waiting.
  if (usable_ && Modules::totalMysteryBox >= 1) {
    CallStart();
    return;
  }
  Leave();
}

// The box page is hidden whatever nextPageOpenBox holds; a name other than these two shows no page
// in its place.
void PageOpenMysteryBox::Leave() {
  if (Modules::nextPageOpenBox == "ShowAchievement") {
    Modules::SetShown(Modules::containAchievement.get(), true);
    RunLinks::StartPage(Modules::containAchievement.get());
  } else if (Modules::nextPageOpenBox == "ShopItems") {
    Modules::SetShown(Modules::containShopItem.get(), true);
    RunLinks::StartPage(Modules::containShopItem.get());
  }
  Modules::SetShown(Modules::containOpenBox.get(), false);
}

void PageOpenMysteryBox::CreateItemBonus() {
  // The template and component dereferences below have no checks of their own and rely on this
  // one.
  if (!usable_) return;
  if (bw::Animator* aura = AnimatorOf(effectAuraUse.get())) {
    aura->ResetTrigger("TriOpen");
    aura->SetTrigger("TriOpen");
  }
  const int kind = MysteryPrizes::KindOfDraw(bw::CurrentRandom().Range(0, 100));
  bw::GameObject* prize = world().Instantiate(*listItemBonus[static_cast<std::size_t>(kind)], containItemBonus.get());
  prize->transform().SetLocalPosition({0, 0, 0});
  prize->transform().SetLocalEulerAngles({0, 0, 0});
  Replace(itemBonus, prize);
  RunLinks::Trigger(containItemBonus.get(), "TriOpen");
  const auto* info = prize->GetComponent<ItemBonusInformation>();
  // The draw is fractional and rounded afterwards, so 2.6 pays 3. Coins are rounded once more, to
  // hundreds.
  const float drawn = bw::CurrentRandom().Range(info->valueItem.x, info->valueItem.y);
  int amount = static_cast<int>(std::nearbyint(drawn));
  const char* mark = "";
  switch (kind) {
    case 0:
      amount = MysteryPrizes::CoinAmount(amount);
      Modules::totalCoin += amount;
      PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
      Modules::SaveCoin();
      break;
    case 1:
      Modules::totalKey += amount;
      PageLinks::ShowNumber(textKey.get(), Modules::totalKey);
      Modules::SaveKey();
      break;
    default: {
      // Kinds and item codes differ: kinds 2, 3 and 4 become codes 2, 4 and 5, skipping the
      // mystery box's 3. All three have a counter, so ItemCount is not null here.
      const int code = kind == 2 ? ShopRules::kHoverboard : kind == 3 ? ShopRules::kHeadStart : ShopRules::kScoreBooster;
      int* count = ShopRules::ItemCount(code);
      *count = std::min(*count + amount, ShopRules::ItemLimit(code));
      ShopRules::SaveItemCount(code);
      mark = "x";
      break;
    }
  }
  const int lang = Modules::indexLanguage;
  Modules::SetShown(textTitleItem ? &textTitleItem->gameObject() : nullptr, true);
  Modules::SetShown(textNoteItem ? &textNoteItem->gameObject() : nullptr, true);
  // A negative index is raised to 0 before the cast, which would otherwise turn it into a huge
  // one.
  const auto index = static_cast<std::size_t>(std::max(0, info->indexInfo));
  UiHelpers::SetTextFontA(textTitleItem.get(), std::to_string(amount) + mark + " " +
                                                   AllLanguages::ItemText(AllLanguages::otherNameItemBonus, index, lang));
  if (textNoteItem) {
    textNoteItem->font = UiHelpers::FontB();
    textNoteItem->text = AllLanguages::ItemText(AllLanguages::otherInfoItemBonus, index, lang);
  }
  // ButtonBuyItem opens this page without raising the count, so it can be 0 here; the floor keeps
  // it from reaching -1.
  Modules::totalMysteryBox = std::max(0, Modules::totalMysteryBox - 1);
  UiHelpers::SetText(textStatus.get(), AllLanguages::otherTapContinue[lang]);
  openDone = true;
}
