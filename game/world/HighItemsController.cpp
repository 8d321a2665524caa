/*
 * Feeds sky coins onto the track one at a time while the jumper, rocket or cable flag is set
 * during play. Each physics step looks at the coin laid last and lays another at farMaxItems once
 * that one has come nearer by distance. Coins go in runs along one of three lanes, and partway
 * through a run LayItems may put pickups in the other lanes. With none of the flags set everything
 * is put away once, and lockAllItem keeps that from repeating. The effect methods stand apart:
 * each looks for an idle entry in its pool.
 */
#include "game/world/HighItemsController.h"

#include "engine/audio/AudioClip.h"
#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/world/ItemInformation.h"
#include "game/world/Particles.h"
#include "game/world/TerrainController.h"

BW_REGISTER_COMPONENT(PlayParticle)
BW_REGISTER_COMPONENT(HighItemsController)

void PlayParticle::Fields(bw::FieldVisitor& v) { v("audioPlay", audioPlay); }

// The first child answers for the whole effect; without one it reads as idle.
bool PlayParticle::IsPlay() const {
  bw::GameObject* first = gameObject().GetChild(0);
  return first && world::IsParticlePlaying(*first);
}

void PlayParticle::Play(bool isCoins) {
  if (audioPlay) Modules::PlayAudioClipFree(audioPlay, isCoins);
  for (auto& c : gameObject().children()) world::PlayParticle(*c);
}

void HighItemsController::Fields(bw::FieldVisitor& v) {
  v("heighItems", heighItems);
  v("farMaxItems", farMaxItems);
  v("rangeChange", rangeChange);
  v("percentItems", percentItems);
  v("listCoins", listCoins);
  v("listItems", listItems);
  v("listParCoins", listParCoins);
  v("listParEatCoins", listParEatCoins);
  v("listParEatItems", listParEatItems);
  v("distance", distance);
}

HighItemsController* HighItemsController::Find() {
  bw::GameObject* pool = Modules::poolOthers;
  return pool ? pool->GetComponentInChildren<HighItemsController>(true) : nullptr;
}

// What a run lays and plays is made ready while loading: sky pickups get room for the
// effect a shown coin carries, and each effect is woken once.
void HighItemsController::Start() {
  for (auto* list : {&listCoins, &listItems})
    for (auto& item : *list)
      if (item) item->ReserveChildren(item->children().size() + 1);
  for (auto* list : {&listParCoins, &listParEatCoins, &listParEatItems})
    for (auto& effect : *list)
      if (effect) world::PrepareEffect(*effect);
}

std::size_t HighItemsController::SkyPickupCount() const { return listCoins.size() + listItems.size(); }

void HighItemsController::ResetAllItems() {
  for (auto& c : listCoins)
    if (c) c->SetActive(false);
  for (auto& c : listItems)
    if (c) c->SetActive(false);
}

// An entry still playing is passed over. When none is free the collect goes without particles and
// without sound, since the sound starts in Play.
void HighItemsController::PlayFirstFree(const std::vector<ObjectLink>& pool, const bw::Vec3& point, bool isCoins) {
  for (auto& e : pool) {
    if (!e) continue;
    auto* p = e->GetComponent<PlayParticle>();
    if (!p || p->IsPlay()) continue;
    e->transform().SetPosition(point);
    p->Play(isCoins);
    return;
  }
}

void HighItemsController::PlayEffectEatCoins(const bw::Vec3& pointShow) { PlayFirstFree(listParEatCoins, pointShow, true); }
void HighItemsController::PlayEffectEatItems(const bw::Vec3& pointShow) { PlayFirstFree(listParEatItems, pointShow, false); }

void HighItemsController::PlayEffectCoin(bw::GameObject* parent) {
  if (!parent) return;
  // The first idle effect, or better one the coin still carries from its last showing:
  // a coin then carries at most one.
  bw::GameObject* pick = nullptr;
  for (auto& e : listParCoins) {
    if (!e || world::IsParticlePlaying(*e)) continue;
    if (e->parent() == parent) {
      pick = e.get();
      break;
    }
    if (!pick) pick = e.get();
  }
  if (!pick) return;
  pick->SetParent(parent, false);
  pick->transform().SetLocalPosition(bw::Vec3(0));
  // An effect left on a coin is switched off with its other children in
  // ItemInformation::CallStart, so it has to be switched on before it plays again.
  pick->SetActive(true);
  world::PlayParticle(*pick);
}

namespace {
// The chunk laid last, so sky pickups travel with the track.
bw::GameObject* LastChunk() {
  TerrainController* terrain = TerrainController::Find();
  if (!terrain || terrain->listShowTerrain.empty()) return nullptr;
  return terrain->listShowTerrain.back();
}
// The upper end is left out, so {15, 30} gives 15 to 29.
int DrawRunLength(const bw::Vec2& range) {
  return bw::CurrentRandom().Range(bw::RoundToInt(range.x), bw::RoundToInt(range.y));
}
}  // namespace

// CallStart comes last because it reads the item's position, and it may switch the item off again.
void HighItemsController::LayAt(bw::GameObject& item, float x) {
  item.SetActive(true);
  item.SetParent(LastChunk(), true);
  item.transform().SetPosition(bw::Vec3(x, heighItems, farMaxItems));
  if (auto* info = item.GetComponent<ItemInformation>()) info->CallStart();
}

void HighItemsController::NewLaneRun() {
  // Starts at 1 for the coin already out: with a total of 15, fourteen more follow before the lane
  // changes.
  runCoinLane = 1;
  totalCoinLane = DrawRunLength(rangeChange);
}

void HighItemsController::FixedUpdate() {
  if (Modules::statusGame != StatusGame::play) return;
  if (!Modules::useJumper && !Modules::useRocket && !Modules::useCable) {
    if (!lockAllItem) {
      ResetAllItems();
      lockAllItem = true;
    }
    return;
  }
  lockAllItem = false;
  if (listCoins.empty()) return;
  if (oldIndexCoins < 0 || oldIndexCoins >= static_cast<int>(listCoins.size())) oldIndexCoins = 0;
  bw::GameObject* last = listCoins[static_cast<std::size_t>(oldIndexCoins)];
  if (!last) return;
  // A coin whose chunk has left the track counts as gone, like a collected one.
  if (!last->activeInHierarchy()) {
    LayAt(*last, static_cast<float>(indexLane) * 5);
    NewLaneRun();
    return;
  }
  // With 50 and 5 the next coin waits until the last one is at 45 or nearer.
  if (last->transform().position().z > farMaxItems - distance) return;

  int freeIndex = -1;
  for (std::size_t i = 0; i < listCoins.size(); ++i)
    if (listCoins[i] && !listCoins[i]->activeInHierarchy()) {
      freeIndex = static_cast<int>(i);
      break;
    }
  if (freeIndex < 0) return;  // every sky coin is out: none this step
  float x = static_cast<float>(indexLane) * 5;
  // The first coin after a lane change lies halfway: from lane 0 to 1, or back from 1 to 0, x is
  // 2.5, between 0 and 5.
  if (oldLane != indexLane) {
    x = 2.5f * static_cast<float>(indexLane != 0 ? indexLane : oldLane);
    oldLane = indexLane;
  }
  LayAt(*listCoins[static_cast<std::size_t>(freeIndex)], x);
  oldIndexCoins = freeIndex;
  runCoinLane += 1;

  // Taken from the lower end of the range, not this run's own length, so longer runs pass it too;
  // the equality test allows one try per run.
  const int half = bw::RoundToInt(rangeChange.x / 2);
  if (runCoinLane == half &&
      (bw::CurrentRandom().Range(0, 100) < percentItems || Modules::useJumper))
    LayItems();

  if (runCoinLane >= totalCoinLane) {
    oldLane = indexLane;
    // From the middle a draw picks a side; from a side the run goes back to the middle, so it
    // never skips a lane.
    indexLane = indexLane == 0 ? (bw::CurrentRandom().Range(0, 2) == 0 ? -1 : 1) : 0;
    NewLaneRun();
  }
}

void HighItemsController::LayItems() {
  std::vector<bw::GameObject*> candidates;
  for (auto& e : listItems) {
    if (!e || e->activeInHierarchy()) continue;
    if (!Modules::useJumper) {
      auto* info = e->GetComponent<ItemInformation>();
      if (info && (info->typeItem == TypeItems::jetpack || info->typeItem == TypeItems::hoverbike)) continue;
    }
    candidates.push_back(e);
  }
  int lanes[2];
  int count = 0;
  int twoLanes = bw::CurrentRandom().Range(0, 2);
  if (Modules::useJumper) twoLanes = 1;
  // The loop skips the coin lane, leaving two: coins in lane 1 give -1 and 0. With only one
  // candidate nothing is laid here.
  if (twoLanes == 1 && candidates.size() >= 2) {
    for (int lane = -1; lane <= 1; ++lane)
      if (lane != indexLane) lanes[count++] = lane;
  } else if (twoLanes == 0 && !candidates.empty()) {
    lanes[count++] = indexLane == 0 ? (bw::CurrentRandom().Range(0, 2) == 0 ? -1 : 1) : 0;
  }
  for (int i = 0; i < count && !candidates.empty(); ++i) {
    const int pick = bw::CurrentRandom().Range(0, static_cast<int>(candidates.size()));
    LayAt(*candidates[static_cast<std::size_t>(pick)], static_cast<float>(lanes[i]) * 5);
    // Removed so that the second lane cannot get the same item.
    candidates.erase(candidates.begin() + pick);
  }
}
