/*
 * Runs the clock of one active power-up and removes its panel when the time is up. Start places
 * the panel and draws a duration, FixedUpdate counts steps and drains the bar, and SetClosePanel
 * starts the closing animation and schedules DestroyPanel. The closing_ flag marks the gap between
 * those two, in which ResetTime can still call the removal off.
 */
#include "game/core/PanelShowUseItem.h"

#include <cmath>

#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"

BW_REGISTER_COMPONENT(PanelShowUseItem)

void PanelShowUseItem::Fields(bw::FieldVisitor& v) {
  v("numberSlot", numberSlot);
  v("codeItemNow", codeItemNow);
  v("timeUseItem", timeUseItem);
  v("totalTime", totalTime);
  v("runTimeCool", runTimeCool);
  v("imgProgressBar", imgProgressBar);
  v("handleContent", handleContent);
}

void PanelShowUseItem::RegisterMethods(bw::MethodBinder<PanelShowUseItem>& m) {
  m.Add("DestroyPanel", &PanelShowUseItem::DestroyPanel);
  m.Add("SetClosePanel", &PanelShowUseItem::SetClosePanel);
}

bw::Vec3 PanelShowUseItem::SlotPosition(int slot) {
  // Two slots share a row: slots 0 and 1 sit at y 0, slots 2 and 3 at y 60.
  const float x = slot % 2 == 0 ? -490.0f : 250.0f;
  return {x, 60.0f * static_cast<float>(slot / 2), 0};
}

void PanelShowUseItem::Push() {
  // The column is laid out by slot: a panel drops straight into its row.
  transform().SetLocalPosition(SlotPosition(numberSlot));
}

void PanelShowUseItem::Start() {
  Push();
  ResetTime(timeUseItem);
  if (bw::GameObject* bar = gameObject().FindChild("RunTime")) imgProgressBar = bw::Handle<bw::Image>(bar->GetComponent<bw::Image>());
}

void PanelShowUseItem::ResetTime(bw::Vec2 newTime) {
  timeUseItem = newTime;
  const float drawn = bw::CurrentRandom().Range(newTime.x, newTime.y);
  // The draw is rounded to whole seconds before it becomes a step count.
  totalTime = Modules::SecondsToTimePerFrame(bw::RoundToInt(drawn));
  runTimeCool = 0;
  // A renewal while the panel closes keeps it (and the power-up) alive.
  if (closing_) {
    CancelInvoke("DestroyPanel");
    closing_ = false;
    handleContent = true;
  }
}

void PanelShowUseItem::FixedUpdate() {
  if (Modules::statusGame == StatusGame::over) {
    // A game over skips DestroyPanel, so the hero is not told to end the power-up and the other
    // panels are not moved.
    gameObject().world().Destroy(&gameObject());
    return;
  }
  if (closing_) return;
  // RemovePanel relies on this test: it sets runTimeCool to totalTime, and the next step starts
  // the close.
  if (runTimeCool >= totalTime) {
    if (imgProgressBar) imgProgressBar->fillAmount = 0;
    SetClosePanel();
    return;
  }
  const bool ownClock = codeItemNow == TypeItems::jetpack || codeItemNow == TypeItems::hoverbike;
  const bool runs = ownClock || (!Modules::useRocket && !Modules::useJumper && !Modules::useCable &&
                                 Modules::statusGame == StatusGame::play);
  if (runs) ++runTimeCool;
  if (imgProgressBar && totalTime > 0)
    imgProgressBar->fillAmount = static_cast<float>(totalTime - runTimeCool) / static_cast<float>(totalTime);
}

void PanelShowUseItem::SetClosePanel() {
  if (closing_) return;
  closing_ = true;
  RunLinks::Trigger(&gameObject(), "TriClose");
  Invoke("DestroyPanel", 0.3f);
}

void PanelShowUseItem::DestroyPanel() {
  // When RemovePanel was given false, the panel goes but the hero's power-up is left alone.
  if (handleContent) {
    RunLinks::HeroEndPowerUp(codeItemNow);
  }
  if (bw::GameObject* column = gameObject().parent()) {
    for (auto& child : column->children()) {
      auto* other = child->GetComponent<PanelShowUseItem>();
      // Only panels on the same side with a higher slot move, one row each: when slot 1 closes, 3
      // becomes 1 and 5 becomes 3, while 0, 2 and 4 stay.
      if (!other || other == this || other->numberSlot % 2 != numberSlot % 2 || other->numberSlot <= numberSlot)
        continue;
      other->numberSlot -= 2;
      other->Push();
    }
  }
  gameObject().world().Destroy(&gameObject());
}

void PanelShowUseItem::RemovePanel(bool handleContentInput) {
  handleContent = handleContentInput;
  runTimeCool = totalTime;
}
