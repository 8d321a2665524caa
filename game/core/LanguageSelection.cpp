/*
 * Settles Modules::indexLanguage from the device's language while autoCheckLang is 1, and from the
 * saved code when that check is off or finds no supported language.
 */
#include "game/core/LanguageSelection.h"

#include "engine/device/Device.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/CountryCodes.h"

namespace {
bool Supported(int index) {
  return index >= 0 && index < static_cast<int>(AllLanguages::listSupport.size()) &&
         AllLanguages::listSupport[static_cast<std::size_t>(index)];
}
}  // namespace

bool ChooseLanguageAtLoading() {
  AllLanguages::EnsureLoaded();
  if (Modules::autoCheckLang == 1) {
    const int index = AllLanguages::IndexOfCode(ToCountryCode(bw::CurrentDevice().Language()));
    if (index >= 0 && Supported(index)) {
      Modules::indexLanguage = index;
      Modules::autoCheckLang = 0;
      return true;
    }
  }
  std::string code = SaveLoadData::LoadData("SaveSetLanguage", true);
  if (code.empty()) code = "EN";
  int index = AllLanguages::IndexOfCode(code);
  if (index < 0) index = 0;
  // An unsupported saved language leaves the index as it was; the next line replaces it with 0
  // only if it is negative.
  if (Supported(index)) Modules::indexLanguage = index;
  if (Modules::indexLanguage < 0) Modules::indexLanguage = 0;
  return false;
}
