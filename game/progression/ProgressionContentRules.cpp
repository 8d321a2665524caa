// What the progression pages rely on in content, checked by the content checker: the box
// page's templates with their animators and prizes, shop entries with known codes and cost
// labels that are plain numbers.
#include <vector>

#include "engine/content/ContentChecker.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/OfferRecords.h"
#include "game/progression/PageOpenMysteryBox.h"
#include "game/progression/ShopEntries.h"

namespace {

template <class T>
std::vector<T*> All(const bw::LoadedContent& c) {
  std::vector<T*> out;
  for (bw::GameObject* root : c.roots)
    if (root) root->GetComponentsInChildren<T>(out, true);
  return out;
}

void CheckOne(const bw::LoadedContent& c, bw::ContentErrors& errors) {
  for (auto* page : All<PageOpenMysteryBox>(c)) {
    std::string why;
    if (!page->TemplatesUsable(&why)) errors.Add(c.file, "/" + page->gameObject().name(), "PageOpenMysteryBox: " + why);
  }
  for (auto* item : All<ButtonBuyItem>(c)) {
    const std::string where = "/" + item->gameObject().name();
    if (item->codeItem < ShopRules::kHoverboard || item->codeItem > ShopRules::kScoreBooster)
      errors.Add(c.file, where, "ButtonBuyItem: no single-use item of code " + std::to_string(item->codeItem));
    if (!item->textCost || !OfferRecords::Digits(item->textCost->text))
      errors.Add(c.file, where, "ButtonBuyItem: the cost label must hold a plain number");
  }
  for (auto* up : All<ButtonUpgradesItem>(c))
    if (!ShopRules::UpgradeLevel(up->codeItem))
      errors.Add(c.file, "/" + up->gameObject().name(), "ButtonUpgradesItem: no upgrade of code " + std::to_string(up->codeItem));
}

const bool kRegistered = [] {
  bw::AddContentRule("progression", [](const bw::ContentContext& ctx, bw::ContentErrors& errors) {
    for (const auto& s : ctx.scenes) CheckOne(s, errors);
    for (const auto& p : ctx.prefabs) CheckOne(p, errors);
  });
  return true;
}();

}  // namespace
