/*
 * Shows a language table entry on the text beside it and redraws when the current language
 * changes. Update compares the language last shown with the one in Modules, so no one has to
 * notify the label. A content rule uses the same key lookup to report labels with an unknown key
 * or no text.
 */
#include "game/pages/LanguageText.h"

#include <map>
#include <vector>

#include "engine/content/ContentChecker.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"

void LanguageText::Fields(bw::FieldVisitor& v) {
  v("key", key);
  v("secondFont", secondFont);
}

const TextList* LanguageText::Find(const std::string& key) {
  static const std::map<std::string, const TextList*, std::less<>> byName = [] {
    std::map<std::string, const TextList*, std::less<>> m;
// Turns each key into a pair of its own spelling and the address of its list, so menuPlay is found
// under "menuPlay". The map is built once, on the first lookup.
#define BW_NAME_TEXT(k) m.emplace(#k, &AllLanguages::k);
    BW_LANGUAGE_KEYS(BW_NAME_TEXT)
#undef BW_NAME_TEXT
    return m;
  }();
  const auto it = byName.find(key);
  return it == byName.end() ? nullptr : it->second;
}

void LanguageText::OnEnable() { Show(); }

void LanguageText::Update() {
  if (shown_ != Modules::indexLanguage) Show();
}

void LanguageText::Show() {
  // Recorded before the lookup, so a label with an unknown key does not search again every frame.
  shown_ = Modules::indexLanguage;
  const TextList* list = Find(key);
  if (!list) return;
  SetLanguageText(GetComponent<bw::Text>(), (*list)[shown_], secondFont);
}

BW_REGISTER_COMPONENT(LanguageText)

namespace {

// Every such label names a key the table has, and sits beside a text.
const bool kRegistered = [] {
  bw::AddContentRule("language labels", [](const bw::ContentContext& ctx, bw::ContentErrors& errors) {
    auto check = [&errors](const bw::LoadedContent& c) {
      std::vector<LanguageText*> labels;
      for (bw::GameObject* root : c.roots)
        if (root) root->GetComponentsInChildren<LanguageText>(labels, true);
      for (const LanguageText* l : labels) {
        const std::string where = "/" + l->gameObject().name();
        if (!LanguageText::Find(l->key)) errors.Add(c.file, where, "LanguageText: no text \"" + l->key + "\" in the language table");
        if (!l->GetComponent<bw::Text>()) errors.Add(c.file, where, "LanguageText: no Text beside it");
      }
    };
    for (const auto& c : ctx.scenes) check(c);
    for (const auto& c : ctx.prefabs) check(c);
  });
  return true;
}();

}  // namespace
