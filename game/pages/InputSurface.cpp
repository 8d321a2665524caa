/*
 * Passes one pointer's press, hold and release to the main page, or starts the run when a press
 * lands in the menu with no message showing.
 */
#include "game/pages/InputSurface.h"

#include "game/core/Modules.h"
#include "game/pages/PageMainGame.h"

BW_REGISTER_COMPONENT(InputSurface)

void InputSurface::Fields(bw::FieldVisitor& v) {
  v("page", page);
  v("tapToPlay", tapToPlay);
}

void InputSurface::OnPointerDown(bw::PointerEventData& e) {
  PageMainGame* p = page.get();
  if (!p || pointer_ >= 0) return;  // one finger steers
  // Claimed before the menu check, so the finger that starts the run also steers it until lifted;
  // -1 means no finger.
  pointer_ = e.pointerId;
  if (tapToPlay && Modules::statusGame == StatusGame::menu && p->CheckNoMessageShow()) {
    p->ClickPlayGame(true);
    return;
  }
  p->InputButtonDown(e.position);
}

void InputSurface::OnPointerHeld(bw::PointerEventData& e) {
  if (PageMainGame* p = page.get(); p && e.pointerId == pointer_) p->InputButtonStay(e.position);
}

void InputSurface::OnPointerUp(bw::PointerEventData& e) {
  if (e.pointerId != pointer_) return;
  pointer_ = -1;
  if (PageMainGame* p = page.get()) p->InputButtonUp();
}
