/*
 * Collects a chunk's child objects into two lists, displays and insteads, each paired with a list
 * of authored local positions, and puts them back whenever the chunk is placed. GetStart has to
 * run before the first Restart, because the resets index into the lists it fills. Restart either
 * does all the work in the call or arms a small state machine that Update advances frame by frame.
 * Both ways hide the insteads first and start the displays afterwards.
 */
#include "game/world/TerrainInformation.h"

#include "engine/scene/GameObject.h"
#include "game/core/Modules.h"
#include "game/world/BarrierController.h"
#include "game/world/ItemInformation.h"

BW_REGISTER_COMPONENT(TerrainInformation)

void TerrainInformation::Fields(bw::FieldVisitor& v) {
  v("codeTerrain", codeTerrain);
  v("lengthTerrain", lengthTerrain);
  v("listTerrainRan", listTerrainRan);
  v("percentRan", percentRan);
  v("supportMenu", supportMenu);
  v("objectTwoSide", objectTwoSide);
  v("containDisplays", containDisplays);
  v("containInsteads", containInsteads);
  v("coinDisplays", coinDisplays);
  v("coinInsteads", coinInsteads);
  v("listObjectChilds", listObjectChilds);
  v("handelPerTime", handelPerTime);
}

namespace {
void AppendChildren(bw::GameObject* parent, std::vector<bw::Handle<bw::GameObject>>& out) {
  if (!parent) return;
  for (auto& c : parent->children()) out.emplace_back(c.get());
}
void AppendGrandChildren(bw::GameObject* parent, std::vector<bw::Handle<bw::GameObject>>& out) {
  if (!parent) return;
  for (auto& c : parent->children()) AppendChildren(c.get(), out);
}
// Decides in GetStart whether a listed object is itself a display or just a holder whose children
// are.
bool IsDisplay(const bw::GameObject& o) {
  return o.GetComponent<BarrierController>() || o.GetComponent<ItemInformation>();
}
}  // namespace

void TerrainInformation::GetStart() {
  listDisplays.clear();
  listInsteads.clear();
  AppendChildren(containDisplays, listDisplays);
  AppendChildren(containInsteads, listInsteads);
  // Coin objects sit one level deeper than the others: the children of a coin group are holders,
  // and only their children are collected.
  AppendGrandChildren(coinDisplays, listDisplays);
  AppendGrandChildren(coinInsteads, listInsteads);
  for (auto& entry : listObjectChilds) {
    if (!entry) continue;
    if (IsDisplay(*entry))
      listDisplays.push_back(entry);
    else
      AppendChildren(entry, listDisplays);
  }
  // Entry i of a position list belongs to entry i of its object list, so an empty link still gets
  // a zero position to keep the indices aligned.
  listOriginPointDisplays.clear();
  listOriginPointInsteads.clear();
  listOriginPointDisplays.reserve(listDisplays.size());
  listOriginPointInsteads.reserve(listInsteads.size());
  for (auto& d : listDisplays) listOriginPointDisplays.push_back(d ? d->transform().localPosition() : bw::Vec3(0));
  for (auto& d : listInsteads) listOriginPointInsteads.push_back(d ? d->transform().localPosition() : bw::Vec3(0));
}

void TerrainInformation::ResetInstead(std::size_t i) {
  bw::GameObject* o = listInsteads[i];
  if (!o) return;  // a part destroyed by someone else is left alone
  o->SetActive(false);
  o->transform().SetLocalPosition(listOriginPointInsteads[i]);
}

void TerrainInformation::StartDisplay(std::size_t i) {
  bw::GameObject* o = listDisplays[i];
  if (!o) return;
  // Position and activation come before CallStart, so the barrier or item starts in place and
  // active. An object with both components gets only the barrier's start.
  o->transform().SetLocalPosition(listOriginPointDisplays[i]);
  o->SetActive(true);
  if (auto* barrier = o->GetComponent<BarrierController>())
    barrier->CallStart();
  else if (auto* item = o->GetComponent<ItemInformation>())
    item->CallStart();
}

void TerrainInformation::Restart(bool handleSafe) {
  if (objectTwoSide) objectTwoSide->SetActive(Modules::reducedEffect != 2);
  if (handleSafe) {
    // Clearing both counters makes a chunk that is placed again halfway through a spread reset
    // begin anew at the first instead.
    runReset = 0;
    typeReset = 0;
    startReset = true;
    return;
  }
  for (std::size_t i = 0; i < listInsteads.size(); ++i) ResetInstead(i);
  for (std::size_t i = 0; i < listDisplays.size(); ++i) StartDisplay(i);
}

void TerrainInformation::Update() {
  if (!startReset) return;
  // Moving between phases and finishing each use up a turn. With 12 insteads, 5 displays and 10
  // turns a frame, the first frame resets 10 insteads; the second resets 2, switches phase, starts
  // 5 displays and ends on its ninth turn.
  for (int n = 0; n < handelPerTime; ++n) {
    if (typeReset == 0) {
      if (runReset < static_cast<int>(listInsteads.size())) {
        ResetInstead(static_cast<std::size_t>(runReset));
        ++runReset;
      } else {
        runReset = 0;
        typeReset = 1;
      }
    } else {
      if (runReset >= static_cast<int>(listDisplays.size())) {
        runReset = 0;
        typeReset = 0;
        startReset = false;
        return;
      }
      StartDisplay(static_cast<std::size_t>(runReset));
      ++runReset;
    }
  }
}
