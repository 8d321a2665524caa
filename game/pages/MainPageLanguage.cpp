/*
 * Forwards ChangeAllLanguage, bound by name, to the current PageMainGame and does nothing while
 * there is none.
 */
#include "game/pages/MainPageLanguage.h"

#include "game/pages/PageMainGame.h"

BW_REGISTER_COMPONENT(MainPageLanguage)

void MainPageLanguage::RegisterMethods(bw::MethodBinder<MainPageLanguage>& m) {
  m.Add("ChangeAllLanguage", &MainPageLanguage::ChangeAllLanguage);
}

void MainPageLanguage::ChangeAllLanguage() {
  if (PageMainGame* page = PageMainGame::Current()) page->ChangeAllLanguage();
}
