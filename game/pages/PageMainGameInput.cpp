// Touches into lane changes, jumps, rolls and the double-tap hoverboard. Thresholds are
// in pixels of the 480 x 800 reference screen, scaled to the real one.
#include <cmath>

#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/pages/PageMainGame.h"
#include "game/runner/HeroController.h"

void PageMainGame::InputButtonDown(bw::Vec2 p) {
  if (RunLinks::TimeScale() == 0) return;
  const float limit = 10.0f * screenWidth() / 480.0f;
  // The limit scales with the width, so a 960 pixel wide screen allows 20 pixels between the two
  // taps.
  if (glm::length(p - oldTap) <= limit) {
    if (InPlay())
      if (HeroController* hero = RunLinks::Hero()) hero->UseSkis();
    // oldTap goes back to its far-off point, so a third quick tap starts a new pair instead of
    // calling UseSkis again.
    ResetDoubleTap();
    CancelInvoke("ResetDoubleTap");
  } else {
    oldTap = p;
    // The earlier tap's timer has to go first, or it would cut this tap's quarter second short.
    CancelInvoke("ResetDoubleTap");
    Invoke("ResetDoubleTap", 0.25f);
  }
  startPos = p;
  firstSwipe = true;
}

void PageMainGame::InputButtonStay(bw::Vec2 p) {
  if (!firstSwipe || RunLinks::TimeScale() == 0) return;
  const float dx = p.x - startPos.x;
  const float dy = p.y - startPos.y;
  HeroController* hero = InPlay() ? RunLinks::Hero() : nullptr;
  // True for the first swipe since InputButtonUp last emptied oldSwipe.
  const bool first = oldSwipe.empty();
  if (std::fabs(dx) <= std::fabs(dy)) {
    if (std::fabs(dy) <= minSwipeDistY * screenHeight() / 800.0f || dy == 0) return;
    if (dy > 0) {
      if (hero) hero->MoveUp(first);
      oldSwipe = "up";
    } else {
      if (hero) hero->MoveDown(first);
      oldSwipe = "down";
    }
  } else {
    if (std::fabs(dx) <= minSwipeDistX * screenWidth() / 480.0f) return;
    if (dx > 0) {
      if (hero) hero->MoveRight(first);
      oldSwipe = "right";
    } else {
      if (hero) hero->MoveLeft(first);
      oldSwipe = "left";
    }
  }
  // One move per touch: further Stay calls return at once until InputButtonDown arms the swipe
  // again.
  firstSwipe = false;
}

void PageMainGame::InputButtonUp() {
  oldSwipe.clear();
  firstSwipe = false;
}

void PageMainGame::ResetDoubleTap() { oldTap = {-1000, -1000}; }
