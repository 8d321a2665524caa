/*
 * Sells single-use items and upgrades against the coin balance in Modules. ShopRules maps an item
 * code to its counter, limit and save call, and the box page pays its prizes through the same
 * functions. A click settles the price, checks the balance and the limit, and only then changes
 * and saves anything. When coins are short or the limit is reached, a message appears and a
 * delayed ReturnValueTotal takes it away again.
 */
#include "game/progression/ShopEntries.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/OfferRecords.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/progression/PageLinks.h"

BW_REGISTER_COMPONENT(ButtonBuyItem)
BW_REGISTER_COMPONENT(BuyItemController)
BW_REGISTER_COMPONENT(ButtonUpgradesItem)
BW_REGISTER_COMPONENT(UpgradesController)

namespace ShopRules {

// Returns the live counter, so a write through the pointer takes effect at once but is stored only
// by SaveItemCount. The mystery box has no counter and gives null, which callers must test for.
int* ItemCount(int code) {
  switch (code) {
    case kHoverboard: return &Modules::totalSkis;
    case kHeadStart: return &Modules::totalHeadStart;
    case kScoreBooster: return &Modules::totalScoreBooster;
    default: return nullptr;
  }
}

// The 0 for other codes leaves no room to buy, in line with the null from ItemCount.
int ItemLimit(int code) {
  switch (code) {
    case kHoverboard: return Modules::maxHoverboard;
    case kHeadStart: return Modules::maxHeadstart;
    case kScoreBooster: return Modules::maxScorebooster;
    default: return 0;
  }
}

void SaveItemCount(int code) {
  switch (code) {
    case kHoverboard: Modules::SaveSkis(); break;
    case kHeadStart: Modules::SaveHeadStart(); break;
    case kScoreBooster: Modules::SaveScoreBooster(); break;
    default: break;
  }
}

// These codes are numbered apart from the single-use ones: 2 is the magnet here but the hoverboard
// in ItemCount. The content rules use the null result to report an unknown code.
int* UpgradeLevel(int code) {
  switch (code) {
    case 0: return &Modules::levelUpgradeRocket;
    case 1: return &Modules::levelUpgradePower;
    case 2: return &Modules::levelUpgradeMagnet;
    case 3: return &Modules::levelUpgradeXPoint;
    case 4: return &Modules::levelUpgradeCable;
    case 5: return &Modules::levelUpgradeSkis;
    default: return nullptr;
  }
}

// Keep the cases in step with UpgradeLevel. A code added only there would be paid for and raised,
// but its level not saved.
void SaveUpgradeLevel(int code) {
  switch (code) {
    case 0: Modules::SaveLevelRocket(); break;
    case 1: Modules::SaveLevelPower(); break;
    case 2: Modules::SaveLevelMagnet(); break;
    case 3: Modules::SaveLevelXPoint(); break;
    case 4: Modules::SaveLevelCable(); break;
    case 5: Modules::SaveLevelSkis(); break;
    default: break;
  }
}

std::int64_t UpgradePrice(int level, std::int64_t maxCost) {
  // Level 0 costs 500, level 3 costs 4000, and level 9 reaches 256000. The clamp keeps the shift
  // valid: a negative count would be undefined, and 250 shifted by 40 still fits in 64 bits. Level
  // -1 gives the base 250.
  const int doublings = std::clamp(level + 1, 0, 40);
  return std::min<std::int64_t>(250LL << doublings, maxCost);
}

}  // namespace ShopRules

namespace {
bw::Text* SetNoteFont(const bw::Handle<bw::Text>& note) {
  if (note) note->font = UiHelpers::FontB();
  return note.get();
}
}  // namespace

// ---- single-use items --------------------------------------------------------------

void ButtonBuyItem::Fields(bw::FieldVisitor& v) {
  v("codeItem", codeItem);
  v("textCost", textCost);
  v("textNote", textNote);
  v("textCoin", textCoin);
  v("colorNotCoin", colorNotCoin);
}

void ButtonBuyItem::RegisterMethods(bw::MethodBinder<ButtonBuyItem>& m) {
  m.Add("ButtonClick", &ButtonBuyItem::ButtonClick);
  m.Add("ReturnValueTotal", &ButtonBuyItem::ReturnValueTotal);
}

void ButtonBuyItem::Start() {
  // Kept before a message can recolour the note, so that ReturnValueTotal can put the authored
  // colour back.
  if (textNote) originColorNote = textNote->color;
}

void ButtonBuyItem::ShowMessage(const std::string& text) {
  if (textNote) {
    textNote->text = text;
    textNote->color = colorNotCoin;
  }
  // Drops a pending reset, so a second refusal shortly after the first stays up for its full
  // delay.
  CancelInvoke("ReturnValueTotal");
  Invoke("ReturnValueTotal", 1);
}

void ButtonBuyItem::ButtonClick() {
  SetNoteFont(textNote);
  PageLinks::PlayClick();
  const int lang = Modules::indexLanguage;
  // The label is authored with the page; one that is not a plain number sells nothing.
  const auto price = OfferRecords::Digits(textCost ? textCost->text : std::string{});
  if (!price) return;
  if (Modules::totalCoin < *price) {
    ShowMessage(AllLanguages::shopNotEnough[lang]);
    return;
  }
  // Handled ahead of the counter lookup, which would return null for this code and end the sale.
  // The coins are saved before the page changes.
  if (codeItem == ShopRules::kMysteryBox) {
    Modules::totalCoin -= *price;
    Modules::SaveCoin();
    PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
    // Must be set before the box page is left: its Leave reads this name to come back to the shop.
    Modules::nextPageOpenBox = "ShopItems";
    Modules::SetShown(Modules::containOpenBox.get(), true);
    Modules::SetShown(Modules::containShopItem.get(), false);
    RunLinks::StartPage(Modules::containOpenBox.get());
    return;
  }
  int* count = ShopRules::ItemCount(codeItem);
  // An unknown code ends here, before coins are taken.
  if (!count) return;
  // Tested before payment, so a full stock costs nothing. With a limit of 10, a count of 9 still
  // sells and 10 is refused.
  if (*count >= ShopRules::ItemLimit(codeItem)) {
    ShowMessage(AllLanguages::shopMaxNumber[lang]);
    return;
  }
  *count += 1;
  Modules::totalCoin -= *price;
  Modules::SaveCoin();
  PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
  ShopRules::SaveItemCount(codeItem);
  UiHelpers::SetText(textNote.get(), AllLanguages::shopTotal[lang] + " " + std::to_string(*count));
}

void ButtonBuyItem::ReturnValueTotal() {
  const int lang = Modules::indexLanguage;
  if (!textNote) return;
  // Builds the text from the live count instead of restoring the old one, so a purchase made while
  // a message was up is not overwritten with a stale number. Codes without a counter show the
  // use-at-once text.
  const int* count = ShopRules::ItemCount(codeItem);
  textNote->text = count ? AllLanguages::shopTotal[lang] + " " + std::to_string(*count) : AllLanguages::shopUseRight[lang];
  textNote->color = originColorNote;
}

void BuyItemController::Fields(bw::FieldVisitor& v) {
  v("codeItem", codeItem);
  v("textTotal", textTotal);
}

void BuyItemController::RegisterMethods(bw::MethodBinder<BuyItemController>& m) {
  m.Add("LoadDataNow", &BuyItemController::LoadDataNow);
}

// Builds the same text as ButtonBuyItem::ReturnValueTotal; change both together or the entry's
// wording will shift after a message.
void BuyItemController::LoadDataNow() {
  const int lang = Modules::indexLanguage;
  const int* count = ShopRules::ItemCount(codeItem);
  UiHelpers::SetText(textTotal.get(), count ? AllLanguages::shopTotal[lang] + " " + std::to_string(*count)
                                            : AllLanguages::shopUseRight[lang]);
}

// ---- upgrades ----------------------------------------------------------------------

void ButtonUpgradesItem::Fields(bw::FieldVisitor& v) {
  v("codeItem", codeItem);
  v("progressBox", progressBox);
  v("textCost", textCost);
  v("textNote", textNote);
  v("textCoin", textCoin);
  v("colorError", colorError);
}

void ButtonUpgradesItem::RegisterMethods(bw::MethodBinder<ButtonUpgradesItem>& m) {
  m.Add("ButtonClick", &ButtonUpgradesItem::ButtonClick);
  m.Add("ReturnValueTotal", &ButtonUpgradesItem::ReturnValueTotal);
  m.Add("ShowError", &ButtonUpgradesItem::ShowError);
}

void ButtonUpgradesItem::Start() {
  if (textNote) originColorNote = textNote->color;
}

void ButtonUpgradesItem::ShowError(std::string errorData) {
  // The progress bar and the note take turns: the bar goes while the error shows, and
  // ReturnValueTotal swaps them back.
  Modules::SetShown(progressBox.get(), false);
  if (textNote) {
    textNote->gameObject().SetActive(true);
    textNote->text = std::move(errorData);
    textNote->color = colorError;
  }
  CancelInvoke("ReturnValueTotal");
  Invoke("ReturnValueTotal", 1);
}

void ButtonUpgradesItem::ReturnValueTotal() {
  Modules::SetShown(progressBox.get(), true);
  if (textNote) {
    textNote->color = originColorNote;
    textNote->gameObject().SetActive(false);
  }
}

void ButtonUpgradesItem::ButtonClick() {
  SetNoteFont(textNote);
  PageLinks::PlayClick();
  int* level = ShopRules::UpgradeLevel(codeItem);
  if (!level) return;
  // The entry (the button's grandparent) prices the next level; its label shows the same.
  bw::GameObject* entry = gameObject().parent() ? gameObject().parent()->parent() : nullptr;
  // Without a grandparent or its controller the sale still works, at the fallback price below. Its
  // cap of 256000 equals the controller's default maxCost, so both agree unless an entry sets its
  // own.
  UpgradesController* controller = entry ? entry->GetComponent<UpgradesController>() : nullptr;
  const std::int64_t price = controller ? controller->NextPrice() : ShopRules::UpgradePrice(*level, 256000);
  const int lang = Modules::indexLanguage;
  // Coins are checked before the level, so an entry at its maximum reports missing coins first if
  // the balance is too low.
  if (Modules::totalCoin < price) {
    ShowError(AllLanguages::shopNotEnough[lang]);
    return;
  }
  if (*level >= Modules::maxLevelItem) {
    ShowError(AllLanguages::shopMaxLevel[lang]);
    return;
  }
  *level += 1;
  // The price is capped by an int maxCost or by 256000, so the narrowing cast loses nothing.
  Modules::totalCoin -= static_cast<int>(price);
  Modules::SaveCoin();
  PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
  ShopRules::SaveUpgradeLevel(codeItem);
  // Runs after the level has risen, so the label moves on to the following price and the bar
  // grows.
  if (controller) controller->LoadDataNow();
}

void UpgradesController::Fields(bw::FieldVisitor& v) {
  v("codeItem", codeItem);
  v("progressBox", progressBox);
  v("textCost", textCost);
  v("textNote", textNote);
  v("maxCost", maxCost);
}

void UpgradesController::RegisterMethods(bw::MethodBinder<UpgradesController>& m) {
  m.Add("LoadDataNow", &UpgradesController::LoadDataNow);
}

void UpgradesController::Start() {
  // The note serves only for errors, so it stays hidden until ShowError activates it.
  if (textNote) textNote->gameObject().SetActive(false);
  LoadDataNow();
}

// ButtonClick charges this same value, which keeps label and charge equal. An unknown code is
// priced as level 0.
std::int64_t UpgradesController::NextPrice() const {
  const int* level = ShopRules::UpgradeLevel(codeItem);
  return ShopRules::UpgradePrice(level ? *level : 0, maxCost);
}

void UpgradesController::LoadDataNow() {
  const int* level = ShopRules::UpgradeLevel(codeItem);
  // The label is output only here, unlike in ButtonBuyItem, where the label's text is the price.
  UiHelpers::SetText(textCost.get(), std::to_string(NextPrice()));
  // The test for a positive maximum prevents a division by zero. Level 3 of 6 fills half the bar,
  // and the clamp holds a level beyond the maximum at a full one.
  if (progressBox && level && Modules::maxLevelItem > 0)
    progressBox->fillAmount = std::clamp(static_cast<float>(*level) / static_cast<float>(Modules::maxLevelItem), 0.0f, 1.0f);
}
