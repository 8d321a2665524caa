// The column of running power-up panels: which slot a new panel takes and where it sits.
#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/PanelShowUseItem.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"

// Finds the lowest free slot. Even slots use the left panel and odd ones the right, and reserved
// limits the choice to odd slots. With 0, 1 and 3 in use the answer is 2, or 5 when reserved. The
// list is taken by value, so sorting it does not disturb the caller.
int Modules::ChoosePanelSlot(std::vector<int> slotsInUse, bool reserved) {
  if (slotsInUse.empty()) return reserved ? 1 : 0;
  std::sort(slotsInUse.begin(), slotsInUse.end());
  // Two past the highest slot leaves one free even and one free odd number in range: with 3 as the
  // highest, both 4 and 5 are open. For slots counted from 0 the loop therefore finds an answer.
  const int last = slotsInUse.back() + 2;
  for (int s = 0; s <= last; ++s) {
    if (reserved && s % 2 == 0) continue;
    if (!std::binary_search(slotsInUse.begin(), slotsInUse.end(), s)) return s;
  }
  return last + (reserved && last % 2 == 0 ? 1 : 0);
}

void Modules::SetPanelShowItem(TypeItems codeItem, SpriteRef icon) {
  bw::GameObject* column = containMesItems.get();
  if (!column) return;
  std::vector<int> slots;
  for (auto& child : column->children()) {
    auto* panel = child->GetComponent<PanelShowUseItem>();
    // A panel that is being destroyed does not count, so its slot can be taken again and its item
    // gets a new panel.
    if (!panel || child->isDestroying()) continue;
    if (panel->codeItemNow == codeItem) {
      // Both triggers are cleared before opening, so a close still waiting from the old countdown
      // cannot follow the new opening.
      RunLinks::ResetTrigger(child.get(), "TriOpen");
      RunLinks::ResetTrigger(child.get(), "TriClose");
      RunLinks::Trigger(child.get(), "TriOpen");
      panel->ResetTime(GetTimeItemUse(codeItem));
      return;
    }
    slots.push_back(panel->numberSlot);
  }
  // While any head start or score booster is in stock, the left side is kept free of these panels.
  const bool reserved = totalHeadStart != 0 || totalScoreBooster != 0;
  const int slot = ChoosePanelSlot(slots, reserved);
  bw::GameObject* tmpl = (slot % 2 == 0 ? panelShowEatItemsLeft : panelShowEatItemsRight).get();
  if (!tmpl) return;
  bw::GameObject* copy = tmpl->world().Instantiate(*tmpl, column, false);
  copy->SetActive(true);
  copy->transform().SetLocalPosition(PanelShowUseItem::SlotPosition(slot));
  copy->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  auto* panel = copy->GetComponent<PanelShowUseItem>();
  if (!panel) panel = copy->AddComponent<PanelShowUseItem>();
  panel->numberSlot = slot;
  panel->codeItemNow = codeItem;
  panel->timeUseItem = GetTimeItemUse(codeItem);
  if (auto* img = UiHelpers::ImageOf(copy->FindChild("Icon"))) img->sprite = std::move(icon);
  if (auto* bar = UiHelpers::ImageOf(copy->FindChild("RunTime"))) bar->fillAmount = 1;
  if (auto* number = UiHelpers::TextOf(copy->FindChild("Number"))) {
    number->text.clear();
    // The number leaves out one board: a stock of 4 shows 3. Other items show no number.
    if (codeItem == TypeItems::hoverboard) number->text = std::to_string(totalSkis - 1);
  }
  RunLinks::Trigger(copy, "TriOpen");
}
