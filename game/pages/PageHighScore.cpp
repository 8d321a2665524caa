/*
 * Stages a new best score: a text that counts up, a fresh hero clone that runs from a start point
 * to a resting point, and the way on to the next page. CallStart sets the language, starts the
 * count and replaces the clone; Update then moves the object myHero holds. TapToContinue, which
 * the back key also triggers, plays a sound and passes to MovePageOver, which picks the next page.
 * Score, chosen hero and page containers come from the shared statics in Modules.
 */
#include "game/pages/PageHighScore.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/EffectUpScore.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/runner/HeroController.h"
#include "game/runner/ShadowFixed.h"

BW_REGISTER_COMPONENT(PageHighScore)

void PageHighScore::Fields(bw::FieldVisitor& v) {
  v("textHighScore", textHighScore);
  v("pointBeginHero", pointBeginHero);
  v("pointShowHero", pointShowHero);
  v("angleBeginHero", angleBeginHero);
  v("speedMove", speedMove);
  v("myHero", myHero);
  v("textTitleHighScore", textTitleHighScore);
  v("textTapToContinue", textTapToContinue);
  v("stageHero", stageHero);
}

void PageHighScore::RegisterMethods(bw::MethodBinder<PageHighScore>& m) {
  m.Add("CallStart", &PageHighScore::CallStart);
  m.Add("ChangeAllLanguage", &PageHighScore::ChangeAllLanguage);
  m.Add("TapToContinue", &PageHighScore::TapToContinue);
  m.Add("MovePageOver", &PageHighScore::MovePageOver);
}

void PageHighScore::ChangeAllLanguage() {
  const int l = Modules::indexLanguage;
  UiHelpers::SetTextFontA(textTitleHighScore.get(), AllLanguages::otherNewHighScore[l]);
  UiHelpers::SetTextFontA(textTapToContinue.get(), AllLanguages::otherTapContinue[l]);
}

void PageHighScore::CallStart() {
  ChangeAllLanguage();
  if (textHighScore)
    if (auto* effect = textHighScore->gameObject().GetComponent<EffectUpScore>()) effect->StartEffect(Modules::totalScore);
  // The clone of an earlier showing goes first, or two heroes would share the page. Its shadow is
  // removed while the hero still exists to be searched.
  if (bw::GameObject* old = myHero.get()) {
    if (auto* shadow = old->GetComponentInChildren<ShadowFixed>(true)) shadow->RemoveShadow();
    old->world().Destroy(old);
  }
  // Stays empty when no template carries the chosen id; Update then skips the movement.
  myHero = {};
  for (auto& t : Modules::listHeroUse) {
    auto* h = t ? t->GetComponent<HeroController>() : nullptr;
    if (!h || h->idHero != Modules::codeHeroUse) continue;
    bw::GameObject* copy = t->world().Instantiate(*t, pointBeginHero, glm::quat(glm::radians(angleBeginHero)));
    if (bw::GameObject* stage = stageHero.get()) {
      // On the page's stage he is drawn over the page, not behind it in the world.
      copy->SetParent(stage, false);
      copy->transform().SetLocalPosition(pointBeginHero);
      copy->transform().SetLocalEulerAngles(angleBeginHero);
    } else {
      copy->SetParent(Modules::containHighScore.get(), true);
    }
    copy->SetActive(true);
    myHero = bw::Handle<bw::GameObject>(copy);
    auto* hero = copy->GetComponent<HeroController>();
    hero->SetupShowMenu(1);
    hero->CallAniMenu(hero->aniRunNormal, 1, true);
    break;
  }
}

void PageHighScore::Update() {
  if (bw::GameObject* hero = myHero.get()) {
    const bool staged = stageHero && hero->parent() == stageHero.get();
    bw::Transform& tr = hero->transform();
    const bw::Vec3 p = staged ? tr.localPosition() : tr.position();
    const bw::Vec3 d = pointShowHero - p;
    const float len = glm::length(d);
    const float step = speedMove * gameObject().world().time().deltaTime;
    // At speed 3 and a frame of 0.02 s the step is 0.06, so x goes from -3 to -2.94. Once the rest
    // is no longer than a step he lands exactly on the point.
    const bw::Vec3 next = len <= step || len == 0 ? pointShowHero : p + d * (step / len);
    if (staged) {
      tr.SetLocalPosition(next);
    } else {
      tr.SetPosition(next);
    }
  }
  // The visibility test comes first, so a hidden page does not take the key from the page on view.
  if (gameObject().activeInHierarchy() && RunLinks::TakeBackKey()) TapToContinue();
}

void PageHighScore::TapToContinue() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  MovePageOver();
}

void PageHighScore::MovePageOver() {
  bw::GameObject* next = nullptr;
  if (Modules::totalMysteryBox >= 1) {
    // Set before StartPage below, so the box page already knows where to lead afterwards.
    Modules::nextPageOpenBox = "ShowAchievement";
    next = Modules::containOpenBox.get();
  } else {
    next = Modules::containAchievement.get();
  }
  Modules::SetShown(next, true);
  Modules::SetShown(Modules::containHighScore.get(), false);
  RunLinks::StartPage(next);
}
