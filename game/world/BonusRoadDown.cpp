/*
 * Makes a road piece dip, rise and later fall away after the hero touches it. A successful touch
 * starts the first phase; Update runs the dip and the rise, then books StartTrap after a random
 * wait, and that begins the final fall. At most one of the three phase flags is set at a time, and
 * during the wait none is. OnEnable puts everything back for the next pass.
 */
#include "game/world/BonusRoadDown.h"

#include "engine/base/Random.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/world/GameLayers.h"

BW_REGISTER_COMPONENT(BonusRoadDown)

void BonusRoadDown::Fields(bw::FieldVisitor& v) {
  v("parentTran", parentTran);
  v("timeFall", timeFall);
  v("timeDownStart", timeDownStart);
  v("timeDownEnd", timeDownEnd);
  v("timeDownTrap", timeDownTrap);
  v("speedDownStart", speedDownStart);
  v("speedDownEnd", speedDownEnd);
  v("speedDownTrap", speedDownTrap);
  v("percentPlay", percentPlay);
}

void BonusRoadDown::RegisterMethods(bw::MethodBinder<BonusRoadDown>& m) { m.Add("StartTrap", &BonusRoadDown::StartTrap); }

void BonusRoadDown::Awake() {
  if (!parentTran) parentTran = &gameObject();
  // Taken before any movement, as the place OnEnable returns the piece to.
  restPosition_ = parentTran->transform().localPosition();
  haveRest_ = true;
}

void BonusRoadDown::OnEnable() {
  statusRun = false;
  // A fall still booked from the last pass would otherwise drop the restored piece.
  CancelInvoke("StartTrap");
  runStart = runEnd = runTrap = 0;
  startRunStart = startRunEnd = startRunTrap = false;
  // A piece that fell away on the last pass stands in its place again.
  if (haveRest_ && parentTran) parentTran->transform().SetLocalPosition(restPosition_);
}

void BonusRoadDown::StartTrap() {
  runTrap = 0;
  startRunTrap = true;
}

void BonusRoadDown::Touched(bw::GameObject& other) {
  // Stays set until the next OnEnable, so one pass gives one fall. A failed roll does not set it,
  // so a later touch rolls again.
  if (statusRun) return;
  const int r = bw::CurrentRandom().Range(0, 100);
  if (r < percentPlay && other.layer() == bw::Layers::NameToLayer(world::kLayerHero)) {
    statusRun = true;
    runStart = 0;
    startRunStart = true;
  }
}

void BonusRoadDown::OnCollisionEnter(const bw::Collision& collision) {
  if (collision.gameObject) Touched(*collision.gameObject);
}

void BonusRoadDown::OnTriggerEnter(bw::Collider& other) { Touched(other.gameObject()); }

void BonusRoadDown::Update() {
  if (!parentTran) return;
  const float dt = world().time().deltaTime;
  bw::Transform& t = parentTran->transform();
  auto down = [&](float amount) {
    bw::Vec3 p = t.localPosition();
    p.y -= amount;
    t.SetLocalPosition(p);
  };
  if (startRunStart) {
    // The time is checked before each step, so a phase can overrun by part of a frame: a 0.1 s
    // phase with 0.04 s frames moves for three frames, 0.12 s.
    if (runStart < timeDownStart) {
      down(speedDownStart * dt);
      runStart += dt;
    } else {
      startRunStart = false;
      runEnd = 0;
      startRunEnd = true;
    }
  } else if (startRunEnd) {
    if (runEnd < timeDownEnd) {
      down(-speedDownEnd * dt);
      runEnd += dt;
    } else {
      startRunEnd = false;
      Invoke("StartTrap", bw::CurrentRandom().Range(timeFall.x, timeFall.y));
    }
  } else if (startRunTrap) {
    if (runTrap < timeDownTrap) {
      down(speedDownTrap * dt);
      runTrap += dt;
    } else {
      startRunTrap = false;
    }
  }
}
