// In-run banners and the floating "+" points effect.
#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/Gradient.h"
#include "game/core/Modules.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"

using UiHelpers::Child;

namespace {
// Only the gradient's end colour is changed, so its start colour stays as it was; an object with
// no Gradient just gets the text.
void SetBannerText(bw::GameObject* obj, const std::string& value, const bw::Color& endColor) {
  UiHelpers::SetTextFontA(UiHelpers::TextOf(obj), value);
  if (!obj) return;
  if (auto* g = obj->GetComponent<Gradient>()) g->EndColor = endColor;
}

void PlayState(bw::GameObject* obj, const char* state) {
  if (!obj) return;
  if (auto* a = obj->GetComponent<bw::Animator>()) a->Play(state);
}
}  // namespace

// Type 1 is the lose banner and type 0 the win banner; any other value shows the bonus road texts.
// Those other banners can be replaced while visible, but a win or lose one holds until the panel
// goes inactive.
void Modules::ShowMessageBonusRoad(int typeMessage) {
  bw::GameObject* panel = panelTextEffectBonus.get();
  if (!panel) return;
  // A win or lose banner is not replaced while it shows.
  if (panel->activeSelf() && (oldTypeMessage == 0 || oldTypeMessage == 1)) return;
  panel->SetActive(true);
  bw::GameObject* holder = Child(panel, 1);
  const int lang = indexLanguage;
  // These defaults stand unless the type is 0 or 1, so a type of 2 keeps the orange end colour and
  // the bonus road texts.
  bw::Color color{1, 0.59f, 0, 1};
  std::string top = AllLanguages::playBonus[lang], down = AllLanguages::playRoad[lang];
  if (typeMessage == 1) {
    color = {1, 0, 0, 1};
    top = AllLanguages::playLoseTop[lang];
    down = AllLanguages::playLoseDown[lang];
  } else if (typeMessage == 0) {
    color = {0, 1, 0, 1};
    top = AllLanguages::playWinTop[lang];
    down = AllLanguages::playWinDown[lang];
  }
  SetBannerText(Child(holder, 0), top, color);
  SetBannerText(Child(holder, 1), down, color);
  PlayState(panel, "TextEffectBonusRoadRun");
  // The guard at the top reads this on the next call, so it is set only once a banner has really
  // been shown.
  oldTypeMessage = typeMessage;
}

// Besides showing the result, this pays the bonus: each call that reaches the payout branch adds
// coins again, so call it once per result.
void Modules::ShowMessageWinLose(int typeMessage, const std::string& textTitle, int valueBonus) {
  bw::GameObject* panel = panelTextEffectWinLose.get();
  if (!panel) return;
  panel->SetActive(true);
  bw::GameObject* holder = Child(panel, 1);
  bw::GameObject* title = Child(holder, 0);
  bw::GameObject* sub = Child(holder, 1);
  bw::GameObject* value = Child(holder, 2);
  const int lang = indexLanguage;
  // With a type other than 0 or 1 the title keeps its previous text and colour.
  if (typeMessage == 1) SetBannerText(title, AllLanguages::playYouLose[lang], {1, 0, 0, 1});
  if (typeMessage == 0) SetBannerText(title, AllLanguages::playYouWin[lang], {0, 1, 0, 1});
  // Both a positive bonus and a title are needed. A bonus of 50 with an empty title is neither
  // shown nor added to the coins.
  if (valueBonus < 1 || textTitle.empty()) {
    SetShown(sub, false);
    SetShown(value, false);
  } else {
    SetShown(sub, true);
    SetShown(value, true);
    UiHelpers::SetTextFontA(UiHelpers::TextOf(sub), textTitle);
    UiHelpers::SetTextFontA(UiHelpers::TextOf(value),
                            "+" + std::to_string(valueBonus) + " " + AllLanguages::playCoins[lang]);
    // The total is raised before SaveCoin runs, so the save comes after the new amount is in
    // place.
    totalCoin += valueBonus;
    SaveCoin();
  }
  PlayState(panel, "TextEffectWinLoseRun");
}

// Works on a fresh copy of the template, so several effects can be on screen at once, each with
// its own lifetime.
void Modules::ShowPanelEffectAddPoint(int pointAdd, bw::Vec3 location, bw::GameObject* parent, float timeDestroy) {
  bw::GameObject* tmpl = panelEffectAddPoint.get();
  if (!tmpl) return;
  bw::World& world = tmpl->world();
  bw::GameObject* copy = world.Instantiate(*tmpl, location, glm::quat(1, 0, 0, 0));
  copy->SetActive(true);
  // Without a parent the copy stays where Instantiate put it.
  if (parent) copy->SetParent(parent, false);
  if (auto* t = UiHelpers::TextOf(copy->FindDescendant("TextXPoint"))) t->text = "+" + std::to_string(pointAdd);
  // Removal is scheduled here with timeDestroy, so callers need not clean up the copy.
  world.Destroy(copy, timeDestroy);
}
