/*
 * Splits collecting by magnet in two: MagnetController finds coins, and MoveToMagnet carries each
 * one in. A scan of the sphere adds a MoveToMagnet to every coin that qualifies, and its presence
 * keeps later scans from taking the coin twice. From then on the coin moves itself each physics
 * step until it is counted or the pull is called off. DestroyMe ends both ways, putting the coin
 * back under its old parent, hidden.
 */
#include "game/world/MagnetController.h"

#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/world/HighItemsController.h"
#include "game/world/ItemInformation.h"

BW_REGISTER_COMPONENT(MagnetController)
BW_REGISTER_COMPONENT(MoveToMagnet)

void MagnetController::Fields(bw::FieldVisitor& v) {
  v("radiusMagnet", radiusMagnet);
  v("speedMove", speedMove);
  v("radiusEnd", radiusEnd);
  v("typeMagnet", typeMagnet);
}

void MagnetController::FixedUpdate() {
  const float now = static_cast<float>(world().time().time);
  // At most one scan per 0.1 s; oldTime starts at -1000, so the first step scans at once.
  if (now - oldTime < 0.1f) return;
  oldTime = now;
  // The hoverboard stands back for the magnet or power flag, the sneaker for the magnet flag
  // alone.
  if (typeMagnet == TypeMagnet::hoverboard && (Modules::useMagnet || Modules::usePower)) return;
  if (typeMagnet == TypeMagnet::sneaker && Modules::useMagnet) return;
  bw::PhysicsWorld* physics = bw::PhysicsWorld::Of(world());
  if (!physics) return;
  bw::GameObject* hero = Modules::mainCharacter;
  const bw::Vec3 centre = transform().position();
  physics->OverlapSphere(centre, radiusMagnet, near_);
  for (bw::Collider* c : near_) {
    bw::GameObject& coin = c->gameObject();
    auto* info = coin.GetComponent<ItemInformation>();
    if (!info || info->typeItem != TypeItems::coin || coin.GetComponent<MoveToMagnet>()) continue;
    bw::GameObject* first = coin.GetChild(0);
    if (!first || !first->activeSelf()) continue;  // not revealed yet
    if (typeMagnet == TypeMagnet::magnet) {
      SetupCoins(&coin, &gameObject());
      continue;
    }
    if (!hero) continue;
    // Sneakers and hoverboard only catch coins the hero jumped over in its own lane.
    const bw::Vec3 h = hero->transform().position();
    const bw::Vec3 p = coin.transform().position();
    if (std::fabs(p.x - h.x) <= 0.5f && p.y < h.y && p.z < h.z) SetupCoins(&coin, hero);
  }
}

void MagnetController::SetupCoins(bw::GameObject* coinSet, bw::GameObject* objectFollow) {
  if (!coinSet || coinSet->GetComponent<MoveToMagnet>()) return;
  auto* pull = coinSet->AddComponent<MoveToMagnet>();
  pull->myMagnet = objectFollow;
  pull->speedMove = speedMove;
  pull->radiusEnd = radiusEnd;
}

void MoveToMagnet::Fields(bw::FieldVisitor& v) {
  v("myMagnet", myMagnet);
  v("speedMove", speedMove);
  v("radiusEnd", radiusEnd);
}

void MoveToMagnet::Begin() {
  if (begun_) return;
  begun_ = true;
  bw::GameObject& self = gameObject();
  oldParent = self.parent();
  // Off its chunk the coin no longer moves with the track, and with its colliders off it cannot be
  // touched on the way.
  self.SetParent(nullptr, true);
  self.ForEachComponent<bw::Collider>([](bw::Collider& c) { c.SetEnabled(false); });
}

void MoveToMagnet::Start() { Begin(); }

void MoveToMagnet::FixedUpdate() {
  if (finished_) return;
  Begin();
  // A pull cut short adds no coin.
  if (!myMagnet || Modules::statusGame == StatusGame::over) return DestroyMe();
  bw::Transform& t = transform();
  const bw::Vec3 target = myMagnet->transform().position();
  const bw::Vec3 pos = t.position();
  const bw::Vec3 d = target - pos;
  const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (dist > radiusEnd) {
    t.LookAt(target);
    // speedMove is a distance per physics step, not per second. The smaller of the two keeps the
    // coin from overshooting: at 0.1 a step, 0.15 away leaves 0.05, inside a radiusEnd of 0.1.
    t.SetPosition(pos + d * (std::min(speedMove, dist) / dist));
    return;
  }
  if (auto* high = HighItemsController::Find()) high->PlayEffectEatCoins(pos);
  Modules::coinPlayer += 1;
  if (Modules::textCoinPlay) Modules::textCoinPlay->text = std::to_string(Modules::coinPlayer);
  DestroyMe();
}

void MoveToMagnet::DestroyMe() {
  if (finished_) return;
  finished_ = true;
  bw::GameObject& self = gameObject();
  // Only Begin fills oldParent; before it has run, this would pull the coin off its parent.
  if (begun_) self.SetParent(oldParent.get(), true);
  self.ForEachComponent<bw::Collider>([](bw::Collider& c) { c.SetEnabled(true); });
  if (auto* info = self.GetComponent<ItemInformation>()) info->ResetItem();
  self.SetActive(false);
  world().Destroy(this);
}
