#pragma once
// The play area: a full-screen interface element under the buttons that hands its
// pointer's press, hold and release to the main page.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerEvents.h"

class PageMainGame;

class InputSurface : public bw::Component,
                     public bw::IPointerDownHandler,
                     public bw::IPointerHeldHandler,
                     public bw::IPointerUpHandler {
  BW_COMPONENT(InputSurface, bw::Component)
 public:
  bw::Handle<PageMainGame> page;
  // In the menu a tap on the play area starts the run.
  bool tapToPlay = true;

  void Fields(bw::FieldVisitor& v) override;
  void OnPointerDown(bw::PointerEventData& e) override;
  void OnPointerHeld(bw::PointerEventData& e) override;
  void OnPointerUp(bw::PointerEventData& e) override;

 private:
  int pointer_ = -1;
};
