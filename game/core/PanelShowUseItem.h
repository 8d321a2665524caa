#pragma once
// One running power-up's panel in the column under Modules::containMesItems. Its time is
// counted in physics steps; it stands still while a flight, a trampoline jump or a
// hoverbike ride runs (except for the jetpack's and hoverbike's own panels).
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameTypes.h"

namespace bw {
class Image;
}

class PanelShowUseItem : public bw::Component {
  BW_COMPONENT(PanelShowUseItem, bw::Component)
 public:
  int numberSlot = 0;
  TypeItems codeItemNow = TypeItems::coin;
  bw::Vec2 timeUseItem{0, 0};
  int totalTime = 0;
  int runTimeCool = 0;
  bw::Handle<bw::Image> imgProgressBar;
  bool handleContent = true;

  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;

  // Restarts the time with a duration drawn from newTime; a pending close is cancelled
  // (a renewal while the panel closes keeps the power-up).
  void ResetTime(bw::Vec2 newTime);
  // Ends the panel at its next step.
  void RemovePanel(bool handleContentInput);
  void SetClosePanel();
  void DestroyPanel();
  bool closing() const { return closing_; }
  // Where a slot sits in the column: even slots left at x -490, odd right at x 250, 60 a row.
  static bw::Vec3 SlotPosition(int slot);

  static void RegisterMethods(bw::MethodBinder<PanelShowUseItem>& m);

 private:
  void Push();
  bool closing_ = false;
};
