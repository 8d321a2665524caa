/*
 * Spends one head start or score booster per tap and starts its effect on the hero. ClickButton
 * picks the item by codeItem, checks the game state and the guide's step, lowers and saves the
 * count in Modules, then refreshes the number through ShowCount. A head start used at the guide's
 * step also ends the guide, and RemoveGuide clears its panel a moment later.
 */
#include "game/pages/ButtonItemBuy.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiBody2D.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/PageMainGame.h"
#include "game/runner/HeroController.h"

BW_REGISTER_COMPONENT(ButtonItemBuy)

void ButtonItemBuy::RegisterMethods(bw::MethodBinder<ButtonItemBuy>& m) {
  m.Add("ClickButton", &ButtonItemBuy::ClickButton);
  // ClickButton schedules this method by its name, so the name here and the one passed to Invoke
  // must match.
  m.Add("RemoveGuide", &ButtonItemBuy::RemoveGuide);
  m.Add("SetCodeItem", &ButtonItemBuy::SetCodeItem);
  m.Add("AddForeDown", &ButtonItemBuy::AddForeDown);
}

void ButtonItemBuy::ShowCount(int count) {
  UiHelpers::SetText(UiHelpers::TextOf(gameObject().FindChild("Number")), std::to_string(count));
  // The last item used up sends the button away through its close trigger.
  if (count <= 0) RunLinks::Trigger(&gameObject(), "TriClose");
}

void ButtonItemBuy::ClickButton() {
  if (Modules::statusGame != StatusGame::play) return;
  HeroController* hero = RunLinks::Hero();
  // Read once before the branch below changes gameGuide, so this whole tap is still treated as a
  // guided one.
  const bool guide = Modules::gameGuide == "YES";
  if (codeItem == "headStart") {
    if (!Modules::allowUseHoverbike) return;
    if (guide && Modules::stepGuide != 5) return;
    if (guide) {
      Modules::stepGuide = 6;
      SetLanguageText(RunLinks::ChildText(Modules::panelGameGuide.get(), "TextGuide"),
                      AllLanguages::playBeginMove[Modules::indexLanguage]);
      RunLinks::SetChildImageEnabled(Modules::panelGameGuide.get(), "IconItemBuy", false);
      // The guide is marked finished and saved before the stock is checked, so it ends here even
      // when there is no head start to spend.
      Modules::gameGuide = "NO";
      Modules::SaveGameGuide();
      Invoke("RemoveGuide", 1);
    }
    if (Modules::totalHeadStart < 1) return;
    Modules::totalHeadStart -= 1;
    Modules::SaveHeadStart();
    if (hero) hero->RunFunctionItem(TypeItems::hoverbike, hero->transform().position().x, true);
    if (Modules::totalHeadStart <= 0) Modules::totalHeadStart = 0;
    ShowCount(Modules::totalHeadStart);
  } else if (codeItem == "scoreBooster") {
    if (guide || Modules::totalScoreBooster < 1) return;
    Modules::totalScoreBooster -= 1;
    Modules::SaveScoreBooster();
    if (hero) hero->RunFunctionItem(TypeItems::scoreBooster, hero->transform().position().x, true);
    if (Modules::totalScoreBooster <= 0) Modules::totalScoreBooster = 0;
    ShowCount(Modules::totalScoreBooster);
  }
}

void ButtonItemBuy::RemoveGuide() {
  Modules::SetShown(Modules::panelGameGuide.get(), false);
  if (PageMainGame* page = PageMainGame::Current()) page->ShowMissionsChallenge();
}

void ButtonItemBuy::AddForeDown() {
  bw::GameObject* parent = Modules::containButtonBuy.get();
  if (!parent) return;
  // Siblings with this button's own codeItem are skipped, and so are children without a
  // ButtonItemBuy.
  for (const auto& child : parent->children()) {
    auto* other = child->GetComponent<ButtonItemBuy>();
    if (!other || other->codeItem == codeItem) continue;
    if (auto* body = child->GetComponent<UiBody2D>()) body->AddForce({1, -7000});
  }
}
