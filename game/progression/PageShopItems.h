#pragma once
// The shop page: two tabs (single-use items over upgrades), the balances and the best
// score, and the ways out (play, home, leaderboards; the back key goes home).
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Text;
}

class PageShopItems : public bw::Component {
  BW_COMPONENT(PageShopItems, bw::Component)
 public:
  bw::Handle<bw::Text> textKey, textCoin, textHighScore;
  bw::Handle<bw::GameObject> panelBuyItem, panelUpgrades;
  bw::Handle<bw::Text> textBuyItemA, textBuyItemB, textUpgradeA, textUpgradeB, textSingleUse, textPlay;
  std::vector<bw::Handle<bw::Text>> textBuy;
  bw::Handle<bw::Text> textHoverboard, textHoverboardU, textHoverboardNote, textChestBox, textChestBoxNote,
      textHeadStart, textHeadStartNote, textScoreBooster, textScoreBoosterNote;
  bw::Handle<bw::Text> textJetpack, textSuperSneaker, textMagnet, textMultiplier, textHoverbike;
  // The six upgrade notes in upgrade-code order (jetpack ... hoverboard).
  std::vector<bw::Handle<bw::Text>> textUpgradeNotes;
  std::vector<bw::Handle<bw::GameObject>> listSingleItems;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<PageShopItems>& m);
  void Update() override;

  void CallStart();
  void ChangeAllLanguage();
  void UpdateCoins();
  void UpdateKeys();
  void ButtonBuyItemClick();
  void ButtonUpgradesClick();
  void ButtonPlayClick();
  void ButtonGoHomeClick();
  void ButtonRankClick();
};
