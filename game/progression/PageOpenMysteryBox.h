#pragma once
// The mystery-box page: puts up one closed box at a time, opens it on a tap and pays out a
// random prize (coins, keys, hoverboards, head starts or score boosters), saved at once.
// When no box is left a tap leaves to the page the opener named.
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Text;
}

// On each prize template: the range of its amount and the index of its texts.
class ItemBonusInformation : public bw::Component {
  BW_COMPONENT(ItemBonusInformation, bw::Component)
 public:
  int indexInfo = 0;
  bw::Vec2 valueItem{0, 0};
  void Fields(bw::FieldVisitor& v) override {
    v("indexInfo", indexInfo);
    v("valueItem", valueItem);
  }
};

namespace MysteryPrizes {
// Kind of prize for a draw of 0..99: 40 % coins, 20 % keys, 15 % hoverboards, 15 % head
// starts, 10 % score boosters.
int KindOfDraw(int r);
// A coin prize: at least 100, to the nearest hundred (a half to the even hundred).
int CoinAmount(int amount);
}  // namespace MysteryPrizes

class PageOpenMysteryBox : public bw::Component {
  BW_COMPONENT(PageOpenMysteryBox, bw::Component)
 public:
  std::vector<bw::Handle<bw::GameObject>> listItemBonus;
  bw::Handle<bw::GameObject> containItemBonus, mysteryBox, effectExplosion, effectAura;
  // Where the box and its aura stand on the page (an element of it); none: the page container.
  bw::Handle<bw::GameObject> stageBox;
  bw::Handle<bw::Text> textKey, textCoin, textBox, textStatus, textTitleItem, textNoteItem;
  float timeCreateItem = 0.5f;
  bool openDone = false;
  bool allowTap = true;
  bw::Handle<bw::GameObject> mysteryBoxUse, effectAuraUse, itemBonus;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<PageOpenMysteryBox>& m);
  void Start() override;
  void Update() override;

  void CallStart();
  void TapScene();
  void CreateItemBonus();
  void AllowClickTap() { allowTap = true; }

  // The templates the page needs, each with its animator and the prizes with their
  // information; false (and why) when one is missing. The page refuses to open boxes then.
  bool TemplatesUsable(std::string* why = nullptr) const;

 private:
  void Leave();
  void CheckTemplates();
  bool usable_ = false;
  bool warned_ = false;
};
