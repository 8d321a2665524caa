/*
 * Finds labels, images and children of interface objects and puts text into labels, in the current
 * language's font where asked. The helpers pass null through, so a chain such as TextOf(Child(obj,
 * 0)) handed to SetText does nothing when a link is missing.
 */
#include "game/core/UiHelpers.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/LanguageFonts.h"

namespace UiHelpers {
namespace {
// The index is checked against this list's own size, so a list not yet filled gives null.
std::shared_ptr<bw::Font> FontOf(const std::vector<std::shared_ptr<bw::Font>>& list) {
  const int i = Modules::indexLanguage;
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : nullptr;
}
}  // namespace

std::shared_ptr<bw::Font> FontA() { return FontOf(AllLanguages::listFontLangA); }
std::shared_ptr<bw::Font> FontB() { return FontOf(AllLanguages::listFontLangB); }

void SetText(bw::Text* label, const std::string& value) {
  if (label) label->text = value;
}

void SetTextFontA(bw::Text* label, const std::string& value) {
  if (!label) return;
  // Without a font for the language the label keeps the one it has, and the text is still set.
  if (auto f = FontA()) label->font = f;
  label->SetRichText(value);
}

bw::Text* TextOf(bw::GameObject* obj) { return obj ? obj->GetComponent<bw::Text>() : nullptr; }
bw::Image* ImageOf(bw::GameObject* obj) { return obj ? obj->GetComponent<bw::Image>() : nullptr; }
bw::GameObject* Child(bw::GameObject* obj, int index) {
  return obj && index >= 0 && index < obj->childCount() ? obj->GetChild(index) : nullptr;
}
}  // namespace UiHelpers

void SetLanguageText(bw::Text* text, const std::string& value, bool secondFont) {
  if (!text) return;
  const int lang = Modules::indexLanguage;
  if (auto font = secondFont ? FontLangB(lang) : FontLangA(lang)) text->font = std::move(font);
  text->SetRichText(value);
}
