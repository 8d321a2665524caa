// The mission and challenge of the run: their counters and HUD panels. Records come from
// the web service and the save store: a field that is missing, not a number or out of
// range means "no offer", never an out-of-range read.
#include <charconv>
#include <optional>

#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/UiHelpers.h"

namespace {
std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::optional<int> ParseField(const std::vector<std::string>& fields, std::size_t i) {
  if (i >= fields.size()) return std::nullopt;
  const std::string& f = fields[i];
  int v = 0;
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc{} || p != f.data() + f.size()) return std::nullopt;
  return v;
}
}  // namespace

void Modules::ResetMissions() {
  runItemMissions = 0;
  indexItemMissions = -1;
  totalItemMissions = 0;
  indexBonusMissions = 0;
  totalBonusMissions = 0;
  if (dataMissionsUse.empty()) return;
  const auto fields = SplitOn(dataMissionsUse, ';');
  const auto item = ParseField(fields, 2), total = ParseField(fields, 3), bonusKind = ParseField(fields, 4),
             bonus = ParseField(fields, 5);
  if (!item || !total || !bonusKind || !bonus) return;
  if (*item < 0 || *item >= static_cast<int>(listMissions.size()) || *total < 1 || *bonusKind < 0 || *bonusKind > 4)
    return;
  indexItemMissions = *item;
  totalItemMissions = *total;
  indexBonusMissions = *bonusKind;
  totalBonusMissions = *bonus;
}

bool Modules::HasMissionOffer() {
  return indexItemMissions >= 0 && indexItemMissions < static_cast<int>(listMissions.size()) &&
         totalItemMissions > 0;
}

void Modules::ResetChallenge() {
  if (dataChallengeUse.empty()) return;
  listTextRequire.clear();
  listTextColect.clear();
  indexBonusChallenge = 0;
  totalBonusChallenge = 0;
  const auto fields = SplitOn(dataChallengeUse, ';');
  const auto bonusKind = ParseField(fields, 3);
  if (fields.size() < 5 || !bonusKind || *bonusKind < 0 || *bonusKind > 4) return;
  const auto range = SplitOn(fields[4], ',');
  const auto a = ParseField(range, 0), b = ParseField(range, 1);
  if (!a || !b) return;
  for (char c : fields[2]) listTextRequire.emplace_back(1, c);
  indexBonusChallenge = *bonusKind;
  totalBonusChallenge = *b > *a ? bw::Random::Global().Range(*a, *b) : *a;
}

bool Modules::HasChallengeOffer() { return !listTextRequire.empty(); }

void Modules::UpdateValueMissions() {
  bw::GameObject* panel = panelMissions.get();
  if (!panel || !HasMissionOffer()) return;
  if (auto* img = UiHelpers::ImageOf(panel->FindDescendant("IconMissions")))
    img->sprite = listMissions[static_cast<std::size_t>(indexItemMissions)].icon;
  bw::GameObject* outer = panel->FindDescendant("TextMissions");
  bw::GameObject* inner = outer ? outer->FindChild("TextMissions") : nullptr;
  UiHelpers::SetText(UiHelpers::TextOf(inner ? inner : outer),
                     std::to_string(runItemMissions) + "/" + std::to_string(totalItemMissions));
}

void Modules::UpdateValueChallenge() {
  bw::GameObject* panel = panelChallenge.get();
  bw::GameObject* content = panel ? panel->FindDescendant("Content") : nullptr;
  if (!content) return;
  bw::GameObject* first = content->FindChild("Text");
  std::vector<bw::GameObject*> extra;
  for (auto& c : content->children())
    if (c.get() != first) extra.push_back(c.get());
  for (auto* e : extra) e->world().DestroyImmediate(e);
  if (!first) return;
  const bw::Color blue{0, 40.0f / 255, 70.0f / 255, 1};
  const bw::Color yellow{1, 235.0f / 255, 4.0f / 255, 1};
  for (std::size_t i = 0; i < listTextRequire.size(); ++i) {
    bw::GameObject* cell = i == 0 ? first : first->world().Instantiate(*first, content, false);
    if (auto* t = UiHelpers::TextOf(cell)) {
      t->text = listTextRequire[i];
      t->color = i < listTextColect.size() ? yellow : blue;
    }
  }
}
