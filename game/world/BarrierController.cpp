/*
 * Runs obstacles from chunk restart to hiding, and clears them around a point on request.
 * CallStart decides whether an obstacle appears and sets startNow, without which FixedUpdate does
 * nothing; FixedUpdate then moves it, hides it once it is behind, and tries the horn once.
 * BarrierInformation links a colliding part to its root, which ClearBarriersAround resets and
 * hides as a whole.
 */
#include "game/world/BarrierController.h"

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/base/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/world/ItemInformation.h"
#include "game/world/RunWindow.h"

BW_REGISTER_COMPONENT(BarrierController)
BW_REGISTER_COMPONENT(BarrierInformation)

void BarrierController::Fields(bw::FieldVisitor& v) {
  v("lengthBarrier", lengthBarrier);
  v("percentShow", percentShow);
  v("speedMove", speedMove);
  v("objectOther", objectOther);
  v("farMoreHide", farMoreHide);
  v("listLights", listLights);
  v("audioHorn", audioHorn);
  v("percentPlay", percentPlay);
  v("distancePlay", distancePlay);
}

void BarrierController::CallStart() {
  bw::GameObject& self = gameObject();
  // The position is taken as the middle of the length: at z 50 with length 10 the near end is at
  // 45.
  const float nearEnd = transform().position().z - 0.5f * lengthBarrier;
  if (Modules::gameGuide == "YES" || !world::MayStartAt(nearEnd)) {
    startNow = false;
    self.SetActive(false);
    return;
  }
  // During a rocket or cable ride, obstacles of length 3 or less are left out. As in the case
  // above, objectOther is not started; only a failed roll below does that.
  if ((Modules::useRocket || Modules::useCable) && lengthBarrier <= 3) {
    startNow = false;
    self.SetActive(false);
    return;
  }
  const int r = bw::CurrentRandom().Range(0, 100);
  if (r < percentShow) {
    // The lights go off and the horn is rearmed, since the same object is used again at later
    // restarts.
    if (listLights) listLights->SetActive(false);
    statusPlay = false;
    startNow = true;
    return;
  }
  startNow = false;
  if (objectOther) StartAlternative(*objectOther);
  self.SetActive(false);
}

void BarrierController::ResetBarrier() { startNow = false; }

void BarrierController::FixedUpdate() {
  if (!startNow || Modules::statusGame != StatusGame::play) return;
  bw::Transform& t = transform();
  const bw::Vec3 pos = t.position();
  const float nearEnd = pos.z - 0.5f * lengthBarrier;
  if (nearEnd <= Modules::rangeRunObj && speedMove != 0) {
    bw::Vec3 local = t.localPosition();
    local.z += speedMove * Modules::speedGame;  // the parents of obstacles are never scaled on z
    t.SetLocalPosition(local);
  }
  // Hidden once the far end is beyond the margin. With length 10 and margins adding up to 15, that
  // means a near end at or below -25, so a far end at or below -15.
  if (nearEnd <= -lengthBarrier - Modules::rangeHireBack - farMoreHide) {
    startNow = false;
    gameObject().SetActive(false);
    return;
  }
  if (statusPlay || pos.z > distancePlay) return;
  // Set before the checks, so there is one attempt per start: a hero too far to the side or in
  // height, or a failed roll, uses it up.
  statusPlay = true;
  bw::GameObject* hero = Modules::mainCharacter;
  if (!hero) return;
  const bw::Vec3 h = hero->transform().position();
  if (std::fabs(h.y - pos.y) < 7 && std::fabs(h.x - pos.x) < 5 &&
      bw::CurrentRandom().Range(0, 100) < percentPlay) {
    if (audioHorn) Modules::PlayAudioClipFree(audioHorn, false);
    if (listLights) listLights->SetActive(true);
  }
}

void BarrierInformation::Fields(bw::FieldVisitor& v) {
  v("supportSkis", supportSkis);
  v("typeBarrier", typeBarrier);
  v("typeFalling", typeFalling);
  v("isWallLeft", isWallLeft);
  v("isWallRight", isWallRight);
  v("neverDestroy", neverDestroy);
  v("parentBarrier", parentBarrier);
}

void BarrierInformation::Start() {
  if (!parentBarrier) parentBarrier = &gameObject();
}

void StartAlternative(bw::GameObject& other) {
  // Shown before CallStart, which may hide it again.
  other.SetActive(true);
  if (auto* barrier = other.GetComponent<BarrierController>()) {
    barrier->CallStart();
    return;
  }
  if (auto* item = other.GetComponent<ItemInformation>()) {
    item->CallStart();
    return;
  }
  for (auto& child : other.children()) {
    child->SetActive(true);
    if (auto* item = child->GetComponent<ItemInformation>()) item->CallStart();
  }
}

void ClearBarriersAround(const bw::Vec3& center, float radius) {
  bw::PhysicsWorld* physics = bw::PhysicsWorld::Current();
  if (!physics) return;
  for (bw::Collider* c : physics->OverlapSphere(center, radius)) {
    if (!c || !c->isLive()) continue;  // an earlier root in this pass may have hidden it
    bw::GameObject& o = c->gameObject();
    auto* info = o.GetComponent<BarrierInformation>();
    if (!info || info->neverDestroy) continue;
    // Falls back to the part itself when parentBarrier is not set, for instance before Start has
    // filled it in.
    bw::GameObject* root = info->parentBarrier ? info->parentBarrier.get() : &o;
    if (auto* barrier = root->GetComponent<BarrierController>()) barrier->ResetBarrier();
    root->SetActive(false);
  }
}
