/*
 * Looks up a language's fonts and icon by index in the AllLanguages lists, with one bounds-checked
 * helper behind all three functions.
 */
#include "game/localisation/LanguageFonts.h"

#include <string>
#include <vector>

#include "game/localisation/AllLanguages.h"

namespace {

template <class T>
std::shared_ptr<T> At(const std::vector<std::shared_ptr<T>>& list, int index) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)];
}

}  // namespace

std::shared_ptr<bw::Font> FontLangA(int language) { return At(AllLanguages::listFontLangA, language); }
std::shared_ptr<bw::Font> FontLangB(int language) { return At(AllLanguages::listFontLangB, language); }
std::shared_ptr<bw::Sprite> IconLang(int language) { return At(AllLanguages::listIconLang, language); }

