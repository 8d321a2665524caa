/*
 * Runs the pause box from stopping the clock to either resuming or leaving the run. Closing the
 * box hands over to MessageTimeCount, which creates a figure whose UpdateCountTime counts down and
 * restarts the clock at zero. Going home restarts the clock at once, banks score and coins and
 * resets the page. A time scale of 0 is the shared sign that the game is paused, and both buttons
 * refuse to act without it. MessageBonusFirst is separate and ends the run when its box is closed.
 */
#include "game/pages/MessagePauseGame.h"

#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/PageMainGame.h"

BW_REGISTER_COMPONENT(MessagePauseGame)
BW_REGISTER_COMPONENT(MessageTimeCount)
BW_REGISTER_COMPONENT(UpdateCountTime)
BW_REGISTER_COMPONENT(MessageBonusFirst)

void MessagePauseGame::Fields(bw::FieldVisitor& v) {
  v("countTimeResume", countTimeResume);
  v("effectCount", effectCount);
  v("butShareVideo", butShareVideo);
  v("textSetting", textSetting);
  v("textGoHome", textGoHome);
  v("textButUpVideo", textButUpVideo);
}

void MessagePauseGame::RegisterMethods(bw::MethodBinder<MessagePauseGame>& m) {
  m.Add("ShowMessageBox", &MessagePauseGame::ShowMessageBox);
  m.Add("ButtonCloseClick", &MessagePauseGame::ButtonCloseClick);
  m.Add("ButtonHomeClick", &MessagePauseGame::ButtonHomeClick);
  m.Add("UpdateLanguages", &MessagePauseGame::UpdateLanguages);
}

void MessagePauseGame::ShowMessageBox() {
  Modules::SetStatusButShareVideo(butShareVideo.get());
  UpdateLanguages();
  resuming_ = false;
  // Pausing stops the clock only; the run keeps its state (play, a flight...).
  RunLinks::SetTimeScale(0);
}

void MessagePauseGame::UpdateLanguages() {
  const int l = Modules::indexLanguage;
  UiHelpers::SetTextFontA(textSetting.get(), AllLanguages::playSetting[l]);
  UiHelpers::SetTextFontA(textGoHome.get(), AllLanguages::playGoHome[l]);
  UiHelpers::SetTextFontA(textButUpVideo.get(), AllLanguages::menuUpVideo[l]);
}

void MessagePauseGame::Update() {
  // The back key is asked for last, so it is not taken while a countdown is already under way.
  if (gameObject().activeInHierarchy() && !resuming_ && RunLinks::TakeBackKey()) ButtonCloseClick();
}

void MessagePauseGame::ButtonCloseClick() {
  // One countdown per pause: a second tap (or the back key) while it runs adds none.
  if (resuming_ || RunLinks::TimeScale() != 0) return;
  // Stays true until ShowMessageBox clears it at the next pause, which blocks both buttons and the
  // back key in between.
  resuming_ = true;
  RunLinks::Trigger(&gameObject(), "TriClose");
  // The box's close has nothing to show and would wait for the game time, which the
  // countdown holds at 0: it goes at once, so the countdown is not drawn over its buttons
  // and the box is not left on the screen after play restarts.
  gameObject().SetActive(false);
  if (bw::GameObject* count = countTimeResume.get()) {
    count->SetActive(true);
    if (auto* timer = count->GetComponent<MessageTimeCount>()) {
      // The figure to create is passed in before StartCount, which returns early when it has none.
      timer->effectTimeShow = effectCount;
      timer->StartCount();
    }
  }
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

// Leaves the run from the pause box. The run's score and coins are banked before ResetGame, since
// they are read from the state of the run being left.
void MessagePauseGame::ButtonHomeClick() {
  if (resuming_ || RunLinks::TimeScale() != 0) return;
  Modules::CheckShowAds();
  RunLinks::SetTimeScale(1);
  {
    // Terrain index, best score and coins are saved in one batch, so they are committed together.
    bw::PrefTransaction batch(bw::Prefs());
    Modules::UpdateIndexRunTerrain();
    // The score is kept only when it beats the best, so an equal one writes nothing. Coins are
    // added up: 200 held and 35 collected give 235.
    if (Modules::scorePlayer > Modules::totalScore) {
      Modules::totalScore = Modules::scorePlayer;
      Modules::SaveScore();
    }
    Modules::totalCoin += Modules::coinPlayer;
    Modules::SaveCoin();
    batch.Commit();
  }
  Modules::gameOverHandled = true;  // banked: nothing may bank this run again
  gameObject().SetActive(false);
  Modules::autoTapPlay = false;
  if (PageMainGame* page = PageMainGame::Current()) page->ResetGame();
}

void MessageTimeCount::Fields(bw::FieldVisitor& v) {
  v("effectTimeShow", effectTimeShow);
  v("pointShow", pointShow);
  v("numberBegin", numberBegin);
  v("textStartIn", textStartIn);
}

void MessageTimeCount::RegisterMethods(bw::MethodBinder<MessageTimeCount>& m) {
  m.Add("StartCount", &MessageTimeCount::StartCount);
}

void MessageTimeCount::StartCount() {
  UiHelpers::SetTextFontA(textStartIn.get(), AllLanguages::playStartIn[Modules::indexLanguage]);
  if (!effectTimeShow) return;
  // The figure is created as a child of this object, so hiding this object at the end of the count
  // hides the figure with it.
  bw::GameObject* figure = gameObject().world().Instantiate(*effectTimeShow, &gameObject(), false);
  figure->transform().SetLocalPosition(pointShow);
  // A figure laid out by the interface stands where its rectangle is placed.
  if (auto* rt = figure->GetComponent<bw::RectTransform>()) rt->anchoredPosition = {pointShow.x, pointShow.y};
  figure->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  figure->SetActive(true);
  if (auto* counter = figure->GetComponent<UpdateCountTime>()) {
    // The figure gets this object as its parent handle, so UpdateValueCount can hide the countdown
    // when it finishes.
    counter->parentMe = bw::Handle<bw::GameObject>(&gameObject());
    counter->timeBegin = numberBegin;
    // Shows the first number at once; the figure's Start writes it again after finding its text if
    // the handle was empty.
    UiHelpers::SetText(counter->myText.get(), std::to_string(numberBegin));
  }
}

void UpdateCountTime::Fields(bw::FieldVisitor& v) {
  v("parentMe", parentMe);
  v("timeBegin", timeBegin);
  v("myText", myText);
}

void UpdateCountTime::RegisterMethods(bw::MethodBinder<UpdateCountTime>& m) {
  m.Add("UpdateValueCount", &UpdateCountTime::UpdateValueCount);
}

void UpdateCountTime::Start() {
  if (!myText) myText = bw::Handle<bw::Text>(gameObject().GetComponent<bw::Text>());
  UiHelpers::SetText(myText.get(), std::to_string(timeBegin));
}

void UpdateCountTime::UpdateValueCount() {
  // Destruction may not take effect at once, so a further animation call on a figure already going
  // must not count below zero or restart the clock again.
  if (isDestroying()) return;
  timeBegin -= 1;
  UiHelpers::SetText(myText.get(), std::to_string(timeBegin));
  // With the default of 3, the calls leave 2, 1 and 0. The third one restarts the clock, hides the
  // countdown and destroys the figure.
  if (timeBegin > 0) return;
  RunLinks::SetTimeScale(1);
  Modules::SetShown(parentMe.get(), false);
  gameObject().world().Destroy(&gameObject());
}

void MessageBonusFirst::RegisterMethods(bw::MethodBinder<MessageBonusFirst>& m) {
  m.Add("ButtonCloseBox", &MessageBonusFirst::ButtonCloseBox);
}

// Closing this box is what ends the run after MessageSaveMe chose to show the first bonus instead
// of calling HandleGameOver itself.
void MessageBonusFirst::ButtonCloseBox() {
  gameObject().SetActive(false);
  Modules::HandleGameOver();
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}
