/*
 * Closes the simple pages and boxes and passes control back to the game. A page accepts a button
 * only after CallStart has marked it open, then hides its container and resets the main page. A
 * box plays its closing animation or is switched off, and one with endsRun set then carries a
 * finished run on to the bonus or the game over step.
 */
#include "game/pages/StandIns.h"

#include "engine/scene/GameObject.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/pages/PageMainGame.h"

BW_REGISTER_COMPONENT(StandInPage)
BW_REGISTER_COMPONENT(StandInBox)

void StandInPage::RegisterMethods(bw::MethodBinder<StandInPage>& m) {
  m.Add("CallStart", &StandInPage::CallStart);
  m.Add("ButtonPlayClick", &StandInPage::ButtonPlayClick);
  m.Add("ButtonHomeClick", &StandInPage::ButtonHomeClick);
}

void StandInPage::CallStart() { opened = true; }
void StandInPage::ButtonPlayClick() { Leave(true); }
void StandInPage::ButtonHomeClick() { Leave(false); }

void StandInPage::Leave(bool playAgain) {
  if (!opened) return;
  // Cleared at once, so a second tap cannot reset the game twice.
  opened = false;
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // The container is this camera's parent.
  if (bw::GameObject* container = gameObject().parent()) container->SetActive(false);
  // Set before ResetGame, so the choice is in place when the reset runs.
  Modules::autoTapPlay = playAgain;
  if (PageMainGame* page = PageMainGame::Current()) page->ResetGame();
}

void StandInBox::RegisterMethods(bw::MethodBinder<StandInBox>& m) {
  m.Add("CallStart", &StandInBox::CallStart);
  m.Add("ButtonCloseClick", &StandInBox::ButtonCloseClick);
}

void StandInBox::ButtonCloseClick() {
  if (!gameObject().activeSelf()) return;
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  RunLinks::Trigger(&gameObject(), "TriClose");
  // Without an animator that uses the trigger, nothing here would hide the box.
  if (!RunLinks::AnimatorUses(&gameObject(), "TriClose")) gameObject().SetActive(false);
  if (!endsRun || Modules::statusGame != StatusGame::over) return;
  if (Modules::bonusFirst < 1)
    Modules::ShowBonusFirst();
  else
    Modules::HandleGameOver();
}
