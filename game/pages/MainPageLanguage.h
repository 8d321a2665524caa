#pragma once
// On the main page's container: the language box refreshes "the main page" through the
// container it knows (Modules::containMainGame); this passes it on to the page itself,
// which sits on the main camera.
#include "engine/scene/Component.h"
#include "engine/scene/Methods.h"

class MainPageLanguage : public bw::Component {
  BW_COMPONENT(MainPageLanguage, bw::Component)
 public:
  static void RegisterMethods(bw::MethodBinder<MainPageLanguage>& m);
  void ChangeAllLanguage();
};
