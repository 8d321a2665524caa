#pragma once
// Pages and boxes that later work fills: they open and close like the real ones so the
// run's road stays whole. A page returns to the main page (Play starts the next run at
// once, Home goes to the menu); a box closes, and the keys box, when cancelled, ends the
// run it took over.
#include "engine/scene/Component.h"

class StandInPage : public bw::Component {
  BW_COMPONENT(StandInPage, bw::Component)
 public:
  bool opened = false;
  void Fields(bw::FieldVisitor& v) override { v("opened", opened); }
  static void RegisterMethods(bw::MethodBinder<StandInPage>& m);
  void CallStart();
  void ButtonPlayClick();
  void ButtonHomeClick();

 private:
  void Leave(bool playAgain);
};

class StandInBox : public bw::Component {
  BW_COMPONENT(StandInBox, bw::Component)
 public:
  // The keys box: closing it ends the run it owns.
  bool endsRun = false;
  void Fields(bw::FieldVisitor& v) override { v("endsRun", endsRun); }
  static void RegisterMethods(bw::MethodBinder<StandInBox>& m);
  void CallStart() {}
  void ButtonCloseClick();
};
