#pragma once
// Lines of coins laid high above the track while the hero is in the air, with an
// occasional power-up beside them, and the pooled effects of collecting.
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class AudioClip;
}  // namespace bw

// One pooled collect effect: a sound and the particle systems of its children.
class PlayParticle : public bw::Component {
  BW_COMPONENT(PlayParticle, bw::Component)
 public:
  std::shared_ptr<bw::AudioClip> audioPlay;
  bool IsPlay() const;
  void Play(bool isCoins);
  void Fields(bw::FieldVisitor& v) override;
};

class HighItemsController : public bw::Component {
  BW_COMPONENT(HighItemsController, bw::Component)
 public:
  using ObjectLink = bw::Handle<bw::GameObject>;

  float heighItems = 27;
  float farMaxItems = 50;
  bw::Vec2 rangeChange{15, 30};
  int percentItems = 5;
  std::vector<ObjectLink> listCoins;
  std::vector<ObjectLink> listItems;
  std::vector<ObjectLink> listParCoins;
  std::vector<ObjectLink> listParEatCoins;
  std::vector<ObjectLink> listParEatItems;
  bool lockAllItem = true;
  int oldIndexCoins = 0;
  int runCoinLane = 0;
  int totalCoinLane = 15;
  int indexLane = 0;
  int oldLane = 0;
  float distance = 5;

  // The one on Modules::poolOthers, or null.
  static HighItemsController* Find();
  // Sky coins and items it lays on chunks.
  std::size_t SkyPickupCount() const;

  void ResetAllItems();
  void PlayEffectEatCoins(const bw::Vec3& pointShow);
  void PlayEffectEatItems(const bw::Vec3& pointShow);
  void PlayEffectCoin(bw::GameObject* parent);
  void Start() override;
  void FixedUpdate() override;
  void Fields(bw::FieldVisitor& v) override;

 private:
  void LayAt(bw::GameObject& item, float x);
  void LayItems();
  void NewLaneRun();
  static void PlayFirstFree(const std::vector<ObjectLink>& pool, const bw::Vec3& point, bool isCoins);
};
