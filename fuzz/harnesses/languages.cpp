// The language table (game/localisation/AllLanguages) as a translator or a damaged
// install would leave it: the load either succeeds with a whole table or refuses
// with std::runtime_error; nothing else escapes, and a refused file changes nothing.
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "game/localisation/AllLanguages.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  const auto file = bwfuzz::WriteScratch("languages.json", bwfuzz::AsText(data, size));
  const std::vector<std::string> before = AllLanguages::listLangShort;
  try {
    AllLanguages::Load(file);
  } catch (const std::runtime_error&) {
    FuzzCheck(AllLanguages::listLangShort == before, "a refused table leaves the loaded one in place");
    return 0;
  }
  FuzzCheck(AllLanguages::listLangShort.size() == static_cast<std::size_t>(kLanguageCount) &&
                AllLanguages::listLanguage.size() == static_cast<std::size_t>(kLanguageCount) &&
                AllLanguages::listSupport.size() == static_cast<std::size_t>(kLanguageCount),
            "a loaded table has every language");
  for (int i = 0; i < kLanguageCount; ++i) {
    FuzzCheck(AllLanguages::IndexOfCode(AllLanguages::listLangShort[static_cast<std::size_t>(i)]) == i,
              "each language code finds its own entry");
  }
  return 0;
}
