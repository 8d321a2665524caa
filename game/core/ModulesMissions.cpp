// The mission and challenge of the run: their counters and HUD panels. Records come from
// the web service and the save store: a field that is missing, not a number or out of
// range means "no offer", never an out-of-range read.
#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/OfferRecords.h"
#include "game/core/UiHelpers.h"

// The zeroes and the -1 go in before the record is read, so both early returns leave a state that
// HasMissionOffer answers with false, and nothing of the previous run's mission survives.
void Modules::ResetMissions() {
  runItemMissions = 0;
  indexItemMissions = -1;
  totalItemMissions = 0;
  indexBonusMissions = 0;
  totalBonusMissions = 0;
  if (dataMissionsUse.empty()) return;
  // The list's size is the upper bound for the item kind; a record naming a kind past the list
  // comes back as no offer.
  const auto offer = OfferRecords::ReadMission(OfferRecords::Trim(dataMissionsUse), static_cast<int>(listMissions.size()));
  if (!offer) return;
  indexItemMissions = offer->itemKind;
  totalItemMissions = offer->itemCount;
  indexBonusMissions = offer->rewardKind;
  totalBonusMissions = offer->rewardAmount;
}

// Tests the index against the list's present size rather than the size at the reset, because
// UpdateValueMissions indexes listMissions on the strength of this answer alone.
bool Modules::HasMissionOffer() {
  return indexItemMissions >= 0 && indexItemMissions < static_cast<int>(listMissions.size()) &&
         totalItemMissions > 0;
}

void Modules::ResetChallenge() {
  // An empty record clears the word too: a completed challenge leaves nothing on the track.
  listTextRequire.clear();
  listTextColect.clear();
  indexBonusChallenge = 0;
  totalBonusChallenge = 0;
  if (dataChallengeUse.empty()) return;
  const auto offer = OfferRecords::ReadChallenge(OfferRecords::Trim(dataChallengeUse), OfferRecords::LettersWithModels());
  if (!offer) return;
  // One string per letter, repeats included: the word "SEES" gives four entries, which
  // UpdateValueChallenge shows as four cells.
  for (char c : offer->word) listTextRequire.emplace_back(1, c);
  indexBonusChallenge = offer->rewardKind;
  // The upper bound is exclusive, so a range of 2,5 yields 2, 3 or 4. ReadChallenge has already
  // refused a range whose maximum is not above its minimum, so there is always a value to draw.
  totalBonusChallenge = bw::CurrentRandom().Range(offer->rewardMin, offer->rewardMax);
}

bool Modules::HasChallengeOffer() { return !listTextRequire.empty(); }

void Modules::UpdateValueMissions() {
  bw::GameObject* panel = panelMissions.get();
  if (!panel || !HasMissionOffer()) return;
  if (auto* img = UiHelpers::ImageOf(panel->FindDescendant("IconMissions")))
    img->sprite = listMissions[static_cast<std::size_t>(indexItemMissions)].icon;
  bw::GameObject* outer = panel->FindDescendant("TextMissions");
  // The label may hold a child of the same name; that inner one is preferred, and the outer one
  // serves when there is none.
  bw::GameObject* inner = outer ? outer->FindChild("TextMissions") : nullptr;
  UiHelpers::SetText(UiHelpers::TextOf(inner ? inner : outer),
                     std::to_string(runItemMissions) + "/" + std::to_string(totalItemMissions));
}

void Modules::UpdateValueChallenge() {
  bw::GameObject* panel = panelChallenge.get();
  bw::GameObject* content = panel ? panel->FindDescendant("Content") : nullptr;
  if (!content) return;
  bw::GameObject* first = content->FindChild("Text");
  // The cells are gathered first and destroyed afterwards, so the loop over children() never runs
  // while the list is being changed.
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
      // The colour follows how many letters are collected, not which: with two entries in
      // listTextColect, cells 0 and 1 are yellow and the others blue.
      t->color = i < listTextColect.size() ? yellow : blue;
    }
  }
}
