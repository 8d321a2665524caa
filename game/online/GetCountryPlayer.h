#pragma once
// Keeps the player's country code under "CodeCountry": a guess from the system language
// when none is saved, then, when the player allows location, the country the
// reverse-geocoding service finds for the device's position.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

class GetCountryPlayer : public bw::Component {
  BW_COMPONENT(GetCountryPlayer, bw::Component)
 public:
  std::string nameVarCodeCountry = "CodeCountry";
  // Whole seconds the location service may take to start.
  int maxLocationWaits = 20;

  void Fields(bw::FieldVisitor& v) override {
    v("nameVarCodeCountry", nameVarCodeCountry);
    v("maxLocationWaits", maxLocationWaits);
  }
  void Start() override;

  // The language guess alone (step one of Start).
  void GuessFromLanguage();

 private:
  bw::Routine LookUpPosition();
};
