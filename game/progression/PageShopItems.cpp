/*
 * Fills the shop page with translated texts, balances and the score, and routes its tab and exit
 * buttons. CallStart does the filling; the exits go through PageLinks with the shop's container as
 * the page to hide. Purchases are not handled here: the entries' own buttons change the balance
 * and write the coin label through their own handles.
 */
#include "game/progression/PageShopItems.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/EffectUpScore.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/progression/PageLinks.h"
#include "game/progression/ShopEntries.h"

BW_REGISTER_COMPONENT(PageShopItems)

void PageShopItems::Fields(bw::FieldVisitor& v) {
  v("textKey", textKey);
  v("textCoin", textCoin);
  v("textHighScore", textHighScore);
  v("panelBuyItem", panelBuyItem);
  v("panelUpgrades", panelUpgrades);
  v("textBuyItemA", textBuyItemA);
  v("textBuyItemB", textBuyItemB);
  v("textUpgradeA", textUpgradeA);
  v("textUpgradeB", textUpgradeB);
  v("textSingleUse", textSingleUse);
  v("textPlay", textPlay);
  v("textBuy", textBuy);
  v("textHoverboard", textHoverboard);
  v("textHoverboardU", textHoverboardU);
  v("textHoverboardNote", textHoverboardNote);
  v("textChestBox", textChestBox);
  v("textChestBoxNote", textChestBoxNote);
  v("textHeadStart", textHeadStart);
  v("textHeadStartNote", textHeadStartNote);
  v("textScoreBooster", textScoreBooster);
  v("textScoreBoosterNote", textScoreBoosterNote);
  v("textJetpack", textJetpack);
  v("textSuperSneaker", textSuperSneaker);
  v("textMagnet", textMagnet);
  v("textMultiplier", textMultiplier);
  v("textHoverbike", textHoverbike);
  v("textUpgradeNotes", textUpgradeNotes);
  v("listSingleItems", listSingleItems);
}

void PageShopItems::RegisterMethods(bw::MethodBinder<PageShopItems>& m) {
  m.Add("CallStart", &PageShopItems::CallStart);
  m.Add("ChangeAllLanguage", &PageShopItems::ChangeAllLanguage);
  m.Add("ButtonBuyItemClick", &PageShopItems::ButtonBuyItemClick);
  m.Add("ButtonUpgradesClick", &PageShopItems::ButtonUpgradesClick);
  m.Add("ButtonPlayClick", &PageShopItems::ButtonPlayClick);
  m.Add("ButtonGoHomeClick", &PageShopItems::ButtonGoHomeClick);
  m.Add("ButtonRankClick", &PageShopItems::ButtonRankClick);
}

void PageShopItems::Update() {
  if (RunLinks::TakeBackKey()) ButtonGoHomeClick();
}

void PageShopItems::CallStart() {
  // Also reloads the single-use totals through the item controllers, so a new start picks up
  // counts that box prizes have raised.
  ChangeAllLanguage();
  UpdateCoins();
  UpdateKeys();
  // The score is handed to the label's EffectUpScore; without that component the label keeps its
  // text.
  if (textHighScore)
    if (auto* effect = textHighScore->gameObject().GetComponent<EffectUpScore>()) effect->StartEffect(Modules::totalScore);
}

void PageShopItems::UpdateCoins() { PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin); }
void PageShopItems::UpdateKeys() { PageLinks::ShowNumber(textKey.get(), Modules::totalKey); }

void PageShopItems::ChangeAllLanguage() {
  const int lang = Modules::indexLanguage;
  // Two writers for two fonts: a sets titles and buttons through the helper, b sets the
  // descriptive notes in font B. b writes to the label directly, so it needs its own null check.
  const auto a = [](const bw::Handle<bw::Text>& t, const TextList& key) {
    UiHelpers::SetTextFontA(t.get(), key[Modules::indexLanguage]);
  };
  const auto b = [](const bw::Handle<bw::Text>& t, const std::string& text) {
    if (!t) return;
    t->font = UiHelpers::FontB();
    t->text = text;
  };
  a(textBuyItemA, AllLanguages::shopBuyItem);
  a(textBuyItemB, AllLanguages::shopBuyItem);
  a(textUpgradeA, AllLanguages::shopUpgrades);
  a(textUpgradeB, AllLanguages::shopUpgrades);
  a(textSingleUse, AllLanguages::shopSingleUse);
  a(textPlay, AllLanguages::menuPlay);
  // The buy buttons share one caption, so the list may have any length and order.
  for (const auto& t : textBuy) a(t, AllLanguages::shopButtonBuy);
  a(textHoverboard, AllLanguages::shopHoverboard);
  a(textHoverboardU, AllLanguages::shopHoverboard);
  b(textHoverboardNote, AllLanguages::shopDetailHoverboard[lang]);
  a(textChestBox, AllLanguages::shopChestBox);
  b(textChestBoxNote, AllLanguages::shopDetailChestbox[lang]);
  a(textHeadStart, AllLanguages::shopHeadStart);
  b(textHeadStartNote, AllLanguages::shopDetailHeadstart[lang]);
  a(textScoreBooster, AllLanguages::shopScoreBooster);
  b(textScoreBoosterNote, AllLanguages::shopDetailScoreBooster[lang]);
  a(textJetpack, AllLanguages::shopJetpack);
  a(textSuperSneaker, AllLanguages::shopSneaker);
  a(textMagnet, AllLanguages::shopCoinMagnet);
  a(textMultiplier, AllLanguages::shop2xMultiplier);
  a(textHoverbike, AllLanguages::shopHoverbike);
  // Stands in upgrade-code order to match textUpgradeNotes, since the loop pairs them by index:
  // note 2 gets the shared upgrade sentence, a space and the magnet's name. Reordering one list
  // alone would put names on the wrong entries.
  const TextList* names[] = {&AllLanguages::shopJetpack,      &AllLanguages::shopSneaker,
                             &AllLanguages::shopCoinMagnet,   &AllLanguages::shop2xMultiplier,
                             &AllLanguages::shopHoverbike,    &AllLanguages::shopHoverboard};
  // 6 is the length of names and must change with it. Fewer notes are fine; further ones keep
  // their authored text.
  for (std::size_t i = 0; i < textUpgradeNotes.size() && i < 6; ++i)
    b(textUpgradeNotes[i], AllLanguages::shopDetailUpgrades[lang] + " " + (*names[i])[lang]);
  // The totals contain a translated word as well as the count, so a language change has to rebuild
  // them too. Empty slots and objects without a controller are skipped.
  for (const auto& item : listSingleItems)
    if (item)
      if (auto* c = item->GetComponent<BuyItemController>()) c->LoadDataNow();
}

void PageShopItems::ButtonBuyItemClick() {
  PageLinks::PlayClick();
  // Only panelBuyItem is switched. It lies over the upgrades, so showing it covers them.
  Modules::SetShown(panelBuyItem.get(), true);
}

void PageShopItems::ButtonUpgradesClick() {
  PageLinks::PlayClick();
  // Hiding the upper panel is what reveals the upgrades; panelUpgrades itself is not touched and
  // has to be visible already.
  Modules::SetShown(panelBuyItem.get(), false);
}

void PageShopItems::ButtonPlayClick() {
  // Play has its own sound in place of the common click. The true passed below sets autoTapPlay,
  // while going home passes false.
  Modules::PlayAudioClipFree(Modules::audioTapPlay, false);
  PageLinks::BackToMain(Modules::containShopItem.get(), true);
}

void PageShopItems::ButtonGoHomeClick() {
  PageLinks::PlayClick();
  PageLinks::BackToMain(Modules::containShopItem.get(), false);
}

// No PlayClick here, unlike the other buttons: OpenRank plays it, and a second call would double
// the sound.
void PageShopItems::ButtonRankClick() { PageLinks::OpenRank(Modules::containShopItem.get()); }
