/*
 * Takes an online race from the opponent panel to the banked run. BeginRace clears the panel,
 * StartView records the first result and the counters, and HideEffect, reached from the animation
 * or a timed Invoke, stops the hero and opens the result box. The box reads mesWin, stringTitle
 * and bonusCoins back from the panel, so they must stay as they are until it is filled; its button
 * then adds the run to the totals. Repeats are held off by statusRun for the result, effectEnded_
 * for the effect and Modules::gameOverHandled for the banking.
 */
#include "game/multiplayer/RunEffectViewEnemy.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/DisplayHelpers.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/multiplayer/RaceRewards.h"
#include "game/runner/HeroController.h"

BW_REGISTER_COMPONENT(RunEffectViewEnemy)
BW_REGISTER_COMPONENT(MessageResultOnline)

void RunEffectViewEnemy::Fields(bw::FieldVisitor& v) {
  v("textMessage", textMessage);
  v("colorWin", colorWin);
  v("colorLose", colorLose);
  v("audioEffect", audioEffect);
  v("avatarEnemy", avatarEnemy);
  v("imageCheck", imageCheck);
  v("imageLoading", imageLoading);
  v("textDistance", textDistance);
}

void RunEffectViewEnemy::RegisterMethods(bw::MethodBinder<RunEffectViewEnemy>& m) {
  m.Add("ResetView", &RunEffectViewEnemy::ResetView);
  m.Add("HideEffect", &RunEffectViewEnemy::HideEffect);
}

void RunEffectViewEnemy::BeginRace() {
  // Set back to true for each race, so a ghost race has to clear it after this call.
  countsRace = true;
  ShowOpponentDistance(-1);
  ResetView();
  // Raised after ResetView, which uses the flag up: set earlier, it would be spent on the call
  // above and not on the main page's later one.
  pageResetDue_ = true;
}

// The flag is cleared by whichever reset comes first after BeginRace, so at most one reset is
// skipped, and only while a result's effect is running. After StartView(false), statusRun is true
// and effectEnded_ false: the page's reset returns and the pending HideEffect survives.
void RunEffectViewEnemy::ResetView() {
  // The main page resets the panel a second or more into the run: a race decided before
  // then (the opponent out at once) keeps its result, or the run would never end.
  if (std::exchange(pageResetDue_, false) && statusRun && !effectEnded_) return;
  if (avatarEnemy) avatarEnemy->sprite = Modules::fbEnemyAvatar ? Modules::fbEnemyAvatar : Modules::iconAvatarNull;
  // Pending win and lose triggers are dropped first, so that neither fires after the close.
  RunLinks::ResetTrigger(&gameObject(), "TriWin");
  RunLinks::ResetTrigger(&gameObject(), "TriLose");
  RunLinks::Trigger(&gameObject(), "TriClose");
  if (imageCheck) imageCheck->sprite = nullptr;
  Modules::SetShown(imageLoading.get(), true);
  statusRun = false;
  // A timer left from an earlier result would otherwise end the new race.
  CancelInvoke("HideEffect");
}

void RunEffectViewEnemy::StartView(bool gameWin) {
  if (statusRun) return;  // one result per race
  statusRun = true;
  // Arms HideEffect, which returns at once while this is true.
  effectEnded_ = false;
  // The result is labelled in the panel's own text, plain: nothing from outside is shown.
  if (gameWin) {
    RunLinks::ResetTrigger(&gameObject(), "TriLose");
    RunLinks::ResetTrigger(&gameObject(), "TriClose");
    RunLinks::Trigger(&gameObject(), "TriWin");
    if (textMessage) {
      textMessage->SetPlainText("YOU\nWIN");
      textMessage->color = colorWin;
    }
    if (countsRace) ++Modules::winNow;
    mesWin = true;
    stringTitle.clear();
    bonusCoins = 0;
    // The count ends at 100: a total of 99 still passes and becomes 100, after which neither the
    // total nor a milestone changes here.
    if (countsRace && Modules::totalWin <= 99) {
      ++Modules::totalWin;
      // The total is raised first, as ForWin expects it to include this win. Going from 9 to 10
      // wins with bonusWin 1 pays 6000 - 1000 = 5000 and sets bonusWin to 2; the 11th win then
      // pays 0.
      const RaceRewards::Milestone m = RaceRewards::ForWin(Modules::totalWin, Modules::bonusWin);
      if (m.bonusCoins > 0) {
        Modules::bonusWin = m.bonusWinAfter;
        std::string title = AllLanguages::playWinXTimes[Modules::indexLanguage];
        // Only the first "?" gives way to the number; a text without one is used unchanged.
        if (auto at = title.find('?'); at != std::string::npos) title.replace(at, 1, m.title);
        stringTitle = title;
        bonusCoins = m.bonusCoins;
      }
      // Stands outside the milestone test, so a counted win without a bonus reaches it too.
      Modules::SaveBonusWinFirst();
    }
  } else {
    RunLinks::ResetTrigger(&gameObject(), "TriWin");
    RunLinks::ResetTrigger(&gameObject(), "TriClose");
    RunLinks::Trigger(&gameObject(), "TriLose");
    if (textMessage) {
      textMessage->SetPlainText("YOU\nLOSE");
      textMessage->color = colorLose;
    }
    if (countsRace) ++Modules::loseNow;
    mesWin = false;
  }
  Modules::PlayAudioClipFree(audioEffect, false);
  // The panel's animation ends the effect; a panel without one ends it after a while.
  if (!RunLinks::AnimatorUses(&gameObject(), gameWin ? "TriWin" : "TriLose")) Invoke("HideEffect", kEffectSeconds);
}

// The animation and the timer can both end the effect; the first call wins and cancels the timer.
void RunEffectViewEnemy::HideEffect() {
  if (effectEnded_) return;
  effectEnded_ = true;
  CancelInvoke("HideEffect");
  // The panel is switched off, not destroyed: ShowMessageBox still reads the result from it.
  gameObject().SetActive(false);
  Modules::SetShown(Modules::panelHighScoreNow.get(), true);
  // The run stops on either result: a loss by a lost link leaves the hero running
  // otherwise, and a crash's own save-me step must not open after the race.
  HeroController* hero = Modules::mainCharacter ? Modules::mainCharacter->GetComponent<HeroController>() : nullptr;
  if (hero) hero->SetStopGame();
  if (Modules::statusGame == StatusGame::play || Modules::statusGame == StatusGame::over)
    Modules::statusGame = StatusGame::stop;
  RunLinks::MainPageHideRunButtons();
  if (mesWin)
    Modules::ShowMessageWinLose(0, stringTitle, bonusCoins);
  else
    Modules::ShowMessageWinLose(1, "", 0);

  bw::World& w = world();
  // The model of the previous race goes first, so that results do not pile up under the parent.
  if (bw::GameObject* old = modelResultOnline.get()) w.Destroy(old);
  modelResultOnline = nullptr;
  bw::GameObject* parent = Modules::parentResultOnline.get();
  if (hero && parent) {
    if (bw::GameObject* pose = (mesWin ? hero->modelIdelWin : hero->modelIdelLose).get()) {
      bw::GameObject* copy = w.Instantiate(*pose, parent);
      // The copy drops the pose's own local placement and stands at the parent's origin, unrotated
      // and at unit scale.
      copy->transform().SetLocalPosition(bw::Vec3(0.0f));
      copy->transform().SetLocalEulerAngles(bw::Vec3(0.0f));
      copy->transform().SetLocalScale(bw::Vec3(1.0f));
      copy->SetActive(true);
      modelResultOnline = copy;
    }
  }
  if (parent) {
    if (auto* bg = parent->GetComponent<ColorBGWinLose>()) bg->SetColor(mesWin);
    parent->SetActive(true);
  }
  if (bw::GameObject* box = Modules::resultOnlineBox.get()) {
    box->SetActive(true);
    if (auto* result = box->GetComponent<MessageResultOnline>()) result->ShowMessageBox();
  }
  Modules::startViewOnline = false;
}

// Distances are compared after rounding: 12.4 and then 12.3 both give 12, so the second call
// leaves the text alone, while 12.6 writes "13 m". Hiding sets shownDistance_ to -1, which no
// shown distance equals, so the next known one is written again.
void RunEffectViewEnemy::ShowOpponentDistance(double distance) {
  bw::Text* t = textDistance.get();
  if (!t) return;
  const bool shown = distance >= 0;
  if (t->gameObject().activeSelf() != shown) t->gameObject().SetActive(shown);
  if (!shown) {
    shownDistance_ = -1;
    return;
  }
  const long long metres = std::llround(distance);
  if (metres == shownDistance_) return;  // the text is laid out again only when it changes
  shownDistance_ = metres;
  t->SetPlainText(std::to_string(metres) + " m");
}

void MessageResultOnline::Fields(bw::FieldVisitor& v) {
  v("textButOkay", textButOkay);
  v("textResult", textResult);
}

void MessageResultOnline::RegisterMethods(bw::MethodBinder<MessageResultOnline>& m) {
  m.Add("ShowMessageBox", &MessageResultOnline::ShowMessageBox);
  m.Add("UpdateLanguages", &MessageResultOnline::UpdateLanguages);
  m.Add("ButtonOkayClick", &MessageResultOnline::ButtonOkayClick);
}

// The button label is set in any case; the outcome needs both the text and the panel.
void MessageResultOnline::ShowMessageBox() {
  UpdateLanguages();
  // The box covers the opponent panel that showed the outcome: it says it again.
  bw::GameObject* panelObject = Modules::panelViewEnemy.get();
  auto* panel = panelObject ? panelObject->GetComponent<RunEffectViewEnemy>() : nullptr;
  if (bw::Text* t = textResult.get(); t && panel) {
    const int lang = Modules::indexLanguage;
    std::string text = panel->mesWin ? AllLanguages::playYouWin[lang] : AllLanguages::playYouLose[lang];
    if (panel->mesWin && !panel->stringTitle.empty() && panel->bonusCoins > 0)
      text += "\n" + panel->stringTitle + "\n+" + std::to_string(panel->bonusCoins);
    if (auto font = UiHelpers::FontA()) t->font = font;
    t->SetPlainText(text);
    t->color = panel->mesWin ? panel->colorWin : panel->colorLose;
  }
}

void MessageResultOnline::UpdateLanguages() {
  UiHelpers::SetTextFontA(textButOkay.get(), AllLanguages::playBonusButton[Modules::indexLanguage]);
}

// Only the banking is limited to one press; closing the box and resetting the game happen on each
// call.
void MessageResultOnline::ButtonOkayClick() {
  // The race's end banks the run once; nothing may bank it again afterwards.
  if (!Modules::gameOverHandled) {
    Modules::gameOverHandled = true;
    Modules::CheckShowAds();
    // The saves from here to Commit belong to one batch; a new value to be stored with the run
    // must be saved before Commit.
    bw::PrefTransaction batch(bw::Prefs());
    Modules::UpdateIndexRunTerrain();
    // The score is a best, the coins a sum: with a total of 500, a run of 400 leaves the score
    // unsaved, yet its coins are still added.
    if (Modules::scorePlayer > Modules::totalScore) {
      Modules::totalScore = Modules::scorePlayer;
      Modules::SaveScore();
    }
    Modules::totalCoin += Modules::coinPlayer;
    Modules::SaveCoin();
    batch.Commit();
  }
  gameObject().SetActive(false);
  Modules::autoTapPlay = false;
  RunLinks::MainPageResetGame();
}
