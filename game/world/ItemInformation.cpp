/*
 * Runs a pickup from one CallStart to the next. CallStart decides whether it appears and with
 * which model, and sets startNow, without which FixedUpdate does nothing. For coins and raised
 * pickups it also hides the children and sets checkShowItems; FixedUpdate then turns them on when
 * the pickup comes into range. That reveal matters to MagnetController, which takes only coins
 * whose first child is active.
 */
#include "game/world/ItemInformation.h"

#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/world/BarrierController.h"
#include "game/world/HighItemsController.h"
#include "game/world/MagnetController.h"
#include "game/world/RunWindow.h"

BW_REGISTER_COMPONENT(ItemInformation)

void ItemInformation::Fields(bw::FieldVisitor& v) {
  v("typeItem", typeItem);
  v("percentShow", percentShow);
  v("objectOther", objectOther);
  v("pointFllow", pointFllow);
  v("meshShow", meshShow);
  v("speedRotate", speedRotate);
  v("heightItem", heightItem);
  v("valueText", valueText);
  v("indexText", indexText);
}

bool ItemInformation::IsPulled() const {
  // A finished pull that is still attached no longer counts.
  auto* pull = gameObject().GetComponent<MoveToMagnet>();
  return pull && !pull->finished();
}

void ItemInformation::SetChildrenShown(bool shown) {
  for (auto& c : gameObject().children()) c->SetActive(shown);
}

// The model a mission or challenge pickup shows this time; false when there is none.
bool ItemInformation::ReplaceMesh(bw::GameObject* model) {
  if (!model) return false;
  if (meshShow) {
    if (meshMade_)
      world().Destroy(meshShow.get());
    else
      meshShow->SetActive(false);  // an authored model belongs to the chunk: parked, not destroyed
  }
  bw::GameObject* copy = world().Instantiate(*model, &gameObject(), false);
  copy->transform().SetLocalPosition(bw::Vec3(0));
  copy->SetActive(true);
  gameObject().ReserveChildren(gameObject().children().size() + 1);  // the shown effect's room
  meshShow = copy;
  // Marks the copy as made here, so the next replacement destroys it instead of parking it.
  meshMade_ = true;
  return true;
}

void ItemInformation::CallStart() {
  bw::GameObject& self = gameObject();
  auto hide = [&] {
    startNow = false;
    self.SetActive(false);
  };
  if (Modules::gameGuide == "YES" || !world::MayStartAt(transform().position().z)) return hide();
  if ((Modules::useRocket || Modules::useCable) && !heightItem) return hide();
  if (typeItem == TypeItems::missions && Modules::dataMissionsUse.empty()) return hide();
  if (typeItem == TypeItems::challenge && Modules::dataChallengeUse.empty()) return hide();

  const int r = bw::CurrentRandom().Range(0, 100);
  // The draw is 0 to 99, so a percentShow of 100 always passes and 0 never does.
  if (r >= percentShow) {
    startNow = false;
    if (objectOther) StartAlternative(*objectOther);
    self.SetActive(false);
    return;
  }
  if (typeItem == TypeItems::coin || heightItem) {
    SetChildrenShown(false);
    checkShowItems = true;
  }
  if (typeItem == TypeItems::challenge) {
    const std::size_t n = Modules::listTextColect.size();
    // The count collected so far is the index of the next entry: with two collected, entry 2 is
    // shown.
    if (n >= Modules::listTextRequire.size()) return hide();  // the word is complete
    valueText = Modules::listTextRequire[n];
    indexText = static_cast<int>(n);
    bw::GameObject* model = nullptr;
    for (auto& entry : Modules::listChallenge)
      if (entry.value == valueText) {
        model = entry.model;
        break;
      }
    if (!ReplaceMesh(model)) return hide();
  } else if (typeItem == TypeItems::missions) {
    const int i = Modules::indexItemMissions;
    if (i < 0 || i >= static_cast<int>(Modules::listMissions.size())) return hide();
    if (!ReplaceMesh(Modules::listMissions[static_cast<std::size_t>(i)].model)) return hide();
  }
  startNow = true;
}

// Also called when a magnet pull ends: clearing startNow stops spinning and revealing until the
// next CallStart.
void ItemInformation::ResetItem() {
  startNow = false;
  if (meshShow) meshShow->transform().SetLocalEulerAngles(bw::Vec3(0));
}

void ItemInformation::FixedUpdate() {
  if (!startNow) return;
  const float dt = world().time().fixedDeltaTime;
  if (meshShow && meshShow->activeSelf()) {
    bw::Vec3 e = meshShow->transform().localEulerAngles();
    e.y += speedRotate * dt;
    // One subtraction is enough while a step turns less than a full circle: 359.5 plus 1 becomes
    // 0.5.
    if (e.y >= 360) e.y -= 360;
    meshShow->transform().SetLocalEulerAngles(e);
  }
  const float z = transform().position().z;
  if (Modules::statusGame == StatusGame::play && z <= -Modules::rangeHireBack) {
    startNow = false;
    gameObject().SetActive(false);
    return;
  }
  if (!checkShowItems || !(typeItem == TypeItems::coin || heightItem) || IsPulled()) return;
  const bool inAir = Modules::useRocket || Modules::useCable;
  // The jumper is not part of inAir, so under it both ground coins and raised pickups can be
  // revealed.
  if (!heightItem && inAir) return;
  if (heightItem && !(inAir || Modules::useJumper)) return;
  const float heroZ = Modules::mainCharacter ? Modules::mainCharacter->transform().position().z : 0.0f;
  // Revealed only ahead of the hero and no farther than rangeShowCoin; without a hero, 0 stands in
  // for its position.
  if (z > Modules::rangeShowCoin || z <= heroZ) return;
  if (Modules::reducedEffect < 2 && Modules::statusGame == StatusGame::play)
    if (auto* high = HighItemsController::Find()) high->PlayEffectCoin(&gameObject());
  SetChildrenShown(true);
  // One reveal per CallStart.
  checkShowItems = false;
}
