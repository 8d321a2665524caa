// The balloon flight to a new scene, the bonus road with its box of prizes, the camera
// gates and the tunnel marks.
#include <cmath>

#include "engine/base/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/runner/CameraController.h"
#include "game/runner/ChangeHeightFog.h"
#include "game/runner/EnemyController.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerCalls.h"
#include "game/runner/RunnerMath.h"
#include "game/runner/ShadowFixed.h"
#include "game/world/HighItemsController.h"
#include "game/world/ItemInformation.h"
#include "game/world/TerrainController.h"

namespace {

// Both waits on the overlay compare its animator state with this name, so the scenes are swapped
// only once the overlay reports it.
constexpr const char* kOverlayCovered = "BGEffectBonusRoadShow";

TerrainController* Track() { return RunLinks::Track(); }

// A missing camera comes back as null, so callers test just this result before they play the loop.
bw::GameObject* MainCameraObject(CameraController* cam) { return cam ? &cam->gameObject() : nullptr; }

void SetChildrenShown(bw::GameObject& obj, bool shown) {
  for (auto& ch : obj.children()) ch->SetActive(shown);
}

}  // namespace

// ---- balloon ----

void HeroController::TakeBalloon(bw::GameObject& pickup) {
  // The hero moves onto the pickup first, so the copy made at the pickup's position starts where
  // the hero stands.
  transform().SetPosition(pickup.transform().position());
  // A balloon still held is destroyed before the pointer is overwritten; otherwise the old copy
  // would stay attached to the hero with nothing left to remove it.
  if (myHotAirBalloon) {
    world().Destroy(myHotAirBalloon.get());
    myHotAirBalloon = nullptr;
  }
  bw::GameObject* copy = world().Instantiate(pickup, pickup.transform().position(), pickup.transform().rotation());
  copy->transform().SetParent(&transform(), true);
  // The copy rides with the hero: it is no pickup any more and never collides.
  if (auto* info = copy->GetComponent<ItemInformation>()) world().Destroy(info);
  std::vector<bw::Collider*> colliders;
  copy->GetComponentsInChildren(colliders, true);
  for (auto* c : colliders) c->SetEnabled(false);
  copy->SetActive(true);
  myHotAirBalloon = copy;
  // The original is reset and hidden rather than destroyed. Only the copy belongs to the hero, and
  // DestroyBalloon removes that one.
  if (auto* item = pickup.GetComponent<ItemInformation>()) item->ResetItem();
  pickup.SetActive(false);
}

// Prepares the flight but does not start the climb: RunFlyBalloon returns at once until FlyBalloon
// sets mesFlyBalloon. The flyScene status makes LaneChangeStep, RiseStep and PushBackStep drop
// whatever they were doing, so no other step moves the hero against the balloon.
void HeroController::StartBalloon(float pointXItems) {
  SetLaneFollowItem(pointXItems);
  RemoveEffectItemFly();
  ResetStatus();
  Modules::distanceEnemy = 2;
  Modules::statusGame = StatusGame::flyScene;
  SetAniAddBalloon();
  if (auto* cam = MainCameraController()) cam->UpdateDeltaPoint({0, 3, 0});
  if (auto* high = HighItemsController::Find()) high->ResetAllItems();
}

// Strips the other flight items before the balloon clip plays. The jumper, rocket and cable flags
// all end up false, so InFlight() no longer holds back SetFallingAfterAction once the balloon ride
// is over.
void HeroController::SetAniAddBalloon() {
  RemoveProgress(TypeItems::jetpack);
  RemoveProgress(TypeItems::hoverbike);
  if (bw::GameObject* hero = Modules::mainCharacter.get())
    skisHide = Modules::HideModelUseItem(&hero->transform(), "Skis");
  if (Modules::useCable) {
    Modules::useCable = false;
    if (bw::GameObject* hero = Modules::mainCharacter.get()) Modules::RemoveModelUseItem(&hero->transform(), "Cable");
  }
  if (Modules::useRocket) {
    Modules::useRocket = false;
    if (bw::GameObject* hero = Modules::mainCharacter.get()) Modules::RemoveModelUseItem(&hero->transform(), "Rocket");
  }
  Modules::useJumper = false;
  SetAniAfterFall();
  CallAniNew(aniMoveUp, TypeAniRun::balloonUp, false, 1, 0, -1);
}

// Starts the climb. The speed is worked out once here, so a later change of numSpeedAct does not
// alter a climb under way. The body turns kinematic because RunFlyBalloon sets the position itself
// and gravity would pull against it.
void HeroController::FlyBalloon() {
  checkFalling = false;
  if (auto* cam = MainCameraController()) cam->ResetTimeFollow();
  speedFlying = numSpeedAct * speedBalloonFly;
  if (auto* body = Body()) {
    body->isKinematic = true;
    body->useGravity = false;
  }
  mesFlyBalloon = true;
  if (auto* fog = world().FindObjectOfType<ChangeHeightFog>(true)) fog->SetEnabled(true);
  runTimeFlying = 0;
}

// Works in two phases: it climbs to balloonHeight while levelling the camera, then stays there
// until timeFlying has passed. The target keeps the current x and puts z at 0.
void HeroController::RunFlyBalloon() {
  if (!mesFlyBalloon) return;
  const float dt = bw::Now().deltaTime;
  const bw::Vec3 pos = transform().position();
  const bw::Vec3 target(pos.x, balloonHeight, 0);
  const bw::Vec3 next = MoveTowards(pos, target, speedFlying * dt);
  transform().SetPosition(next);
  if (target.y - next.y <= 0) {
    // This branch runs on each frame spent at the top, so isFlying lets the new scene be requested
    // once per flight. SetFallBalloon clears it for the next one.
    if (!isFlying) {
      if (auto* track = Track()) track->SetNewScene(-1);
      isFlying = true;
    }
    // Only time at full height counts, so a longer climb does not shorten the stay.
    runTimeFlying += dt;
    if (timeFlying <= runTimeFlying) SetFallBalloon();
  } else if (auto* cam = MainCameraController()) {
    bw::Vec3 e = cam->transform().eulerAngles();
    // The pitch drops by 70 degrees a second and stops at level: from 25 degrees it takes about
    // 0.36 seconds.
    e.x = std::max(e.x - 70 * dt, 0.0f);
    cam->transform().SetEulerAngles(e);
  }
}

// Hands the hero back to physics and marks him as falling. The balloon object and statusGame are
// left as they are here.
void HeroController::SetFallBalloon() {
  RemoveSpeedSlow();
  checkFalling = true;
  isFlying = false;
  mesFlyBalloon = false;
  SetRigibodyNormal();
  if (auto* cam = MainCameraController()) cam->ResetDeltaPoint();
}

void HeroController::DestroyBalloon() {
  if (myHotAirBalloon) world().Destroy(myHotAirBalloon.get());
  myHotAirBalloon = nullptr;
}

void HeroController::RemoveLandedBalloon() {
  if (landedBalloon) world().Destroy(landedBalloon.get());
  landedBalloon = nullptr;
}

// ---- bonus road ----

void HeroController::StartBonusRoad(float pointXItems) {
  // The bonusEffect status has to be set before JumpHero, which reads it to choose the bonus
  // take-off; with the play status it would make some other jump.
  SetLaneFollowItem(pointXItems);
  Modules::distanceEnemy = 2;
  Modules::useBonus = true;
  Modules::SetAllowHoverbike(false);
  Modules::statusGame = StatusGame::bonusEffect;
  Modules::runAffterDownBonus = false;
  SetAniAddBonus();
  JumpHero();
}

void HeroController::SetAniAddBonus() {
  // Progress is removed for all six kinds whether or not they are running, while the removals
  // below run only for the items whose flags are set.
  for (TypeItems k : {TypeItems::hoverboard, TypeItems::sneaker, TypeItems::magnet, TypeItems::xpoint,
                      TypeItems::jetpack, TypeItems::hoverbike})
    RemoveProgress(k);
  if (Modules::useSkis) RemoveSkisItem(false);
  if (Modules::usePower) RemovePowerItem();
  if (Modules::useMagnet) RemoveMagnetItem(false);
  if (Modules::useXPoint) RemoveXPointItem();
  if (Modules::useCable) RemoveCableItem(false);
  if (Modules::useRocket) RemoveRocketItem(false);
  typeAniRun = TypeAniRun::runNormal;
  CallAniNew(aniRunBonus, TypeAniRun::runBonus, false, 1, 0, -1);
}

// The top of the jump into the bonus road; true when the hero may now hang and fall.
bool HeroController::TopOfBonusTakeOff() {
  // Pins the hero at the top, in his current x, while the overlay is still at work.
  auto hold = [this] {
    const bw::Vec3 p = transform().position();
    transform().SetPosition({p.x, jumpBonusHeight, 0});
  };
  // The second phase, entered once startBonusRoad is set after JumpHero cleared it. Returning true
  // lets SetFallJumpHero go on to its usual wait and release the hero into a fall.
  if (Modules::startBonusRoad) {
    Modules::statusGame = StatusGame::play;
    Modules::startBonusRoad = false;
    mesStartMove = false;
    doneMoveLeftRight = true;
    mesStartBack = false;
    doneBackHero = true;
    // Clearing this lets the next bonus road do its hidden scene swap again.
    hideMeshBonus = false;
    if (auto* shadow = GetComponent<ShadowFixed>()) shadow->SetActiveShadow(true);
    SetChildrenShown(gameObject(), true);
    SetAniFalling();
    if (auto* cam = MainCameraController()) cam->ResetTimeFollow();
    return true;
  }
  bw::GameObject* overlay = Modules::panelBGEffectBonus.get();
  // The first phase. SetFallJumpHero gets here again on later frames, and hideMeshBonus keeps the
  // swap from being repeated while the overlay stays in the same state.
  if (!hideMeshBonus && runner_calls::AnimatorState(overlay) == kOverlayCovered) {
    hideMeshBonus = true;
    if (auto* shadow = GetComponent<ShadowFixed>()) shadow->SetActiveShadow(false);
    SetChildrenShown(gameObject(), false);
    numberLaneOld = numberLaneNew = 0;
    const bw::Vec3 p(0, transform().position().y, 0);
    transform().SetPosition(p);
    // The return point moves with the hero, so a later push back aims at the middle lane and not
    // at the lane he took off from.
    oldPointBefore = p;
    if (auto* chaser = Chaser()) chaser->HideMesh();
    if (auto* track = Track()) track->SetBonusScene();
    CameraController* cam = MainCameraController();
    if (cam) cam->SetPointAngle({0, 19.5f, -5.5f}, {25, 0, 0}, Modules::timeShowChest, 1);
    if (bw::GameObject* camObj = MainCameraObject(cam))
      Modules::PlayAudioClipLoop(Modules::audioRoadBonus, &camObj->transform());
    // The overlay is told to close only after the hero is hidden and the bonus scene is requested.
    runner_calls::FireTrigger(overlay, "TriClose");
  }
  hold();
  return false;
}

void HeroController::BonusBox() {
  if (!Modules::useBonus) return;
  Modules::PlayAudioClipFree(Modules::audioEatBonusBox, false);
  const int r = bw::CurrentRandom().Range(1, 5);
  // The draw is used directly as the index and starts at 1, so slot 0 is just padding: a draw of 3
  // gives 10.
  static const int kValues[] = {0, 15, 15, 10, 7};
  Modules::BonusMissionsChallenge(r, "", kValues[r], {0, 0, 0});
  SetDownBonusRoad(2);
}

// Ends the bonus road: 1 plays the fall on the back, 0 a plain fall and other values the idle
// clip. The status test makes a second call do nothing while the first is still under way.
void HeroController::SetDownBonusRoad(int typeAni) {
  if (Modules::statusGame == StatusGame::bonusEffect) return;
  // Take-off and way down share the bonusEffect status. This flag tells them apart, so JumpHero
  // and SetFallJumpHero do not take the way down for a new take-off.
  overBonusRoad = true;
  Modules::statusGame = StatusGame::bonusEffect;
  if (typeAni == 1) CallAniNew(aniDieBack, TypeAniRun::dieBack, false, 1, 0, -1);
  else if (typeAni == 0) SetAniFalling();
  else CallAniNew(aniIdleMenu, TypeAniRun::idleMenu, true, 1, 0, 1);
  runner_calls::OpenOverlay(Modules::panelBGEffectBonus.get());
  Invoke("CheckEffectBonusDone", 0.1f);
}

// Looks again every 0.1 seconds until the overlay reports the covered state, then does the whole
// change back to the normal road in one call.
void HeroController::CheckEffectBonusDone() {
  if (runner_calls::AnimatorState(Modules::panelBGEffectBonus.get()) != kOverlayCovered) {
    Invoke("CheckEffectBonusDone", 0.1f);
    return;
  }
  RemoveSpeedSlow();
  Modules::useBonus = false;
  Modules::SetAllowHoverbike(true);
  numberLaneOld = numberLaneNew = 0;
  // The hero is put high over the middle lane and dropped from there, so he comes back to the road
  // by falling.
  transform().SetPosition({0, jumpCableHeight, 0});
  mesStartMove = false;
  doneMoveLeftRight = true;
  mesStartJump = false;
  mesStartBack = false;
  doneBackHero = true;
  // The drop counts as an unfinished jump: MoveUp refuses to start another until HandleOnTerrain
  // or MoveDown sets this flag again.
  doneJumpHero = false;
  checkFalling = true;
  SetAniFalling();
  SetRigibodyNormal();
  AddForceHero(7);
  // StartBonusRoad put the distance at 2, so a lower value means it dropped since then. Only then
  // does the chaser, hidden at take-off, show again, with a timer to let it fall back.
  if (Modules::distanceEnemy < 2) {
    if (auto* chaser = Chaser()) chaser->ShowMesh();
    Invoke("UpdateFarEnemy", static_cast<float>(Modules::timeFarEnemy));
  }
  CameraController* cam = MainCameraController();
  if (cam) cam->ResetTimeFollow();
  if (auto* track = Track()) track->SetNewScene(-1);
  Modules::runAffterDownBonus = true;
  if (bw::GameObject* camObj = MainCameraObject(cam))
    Modules::PlayAudioClipLoop(Modules::audioBackgrond, &camObj->transform());
  runner_calls::FireTrigger(Modules::panelBGEffectBonus.get(), "TriClose");
  Modules::statusGame = StatusGame::play;
  overBonusRoad = false;
}

// ---- camera gates ----

void HeroController::TakeGate(bw::GameObject& gate, bw::GameObject* pointFollow, float timeFollow) {
  // A gate still held from an earlier touch goes back to its chunk first.
  PutGateBack();
  itemCamera = &gate;
  // Parent and local pose are saved before the gate is detached, because PutGateBack needs the
  // values that were relative to the chunk.
  gateParent_ = gate.parent();
  gateLocalPoint_ = gate.transform().localPosition();
  gateLocalEuler_ = gate.transform().localEulerAngles();
  gate.transform().SetParent(nullptr, true);
  if (auto* cam = MainCameraController()) {
    cam->SetObjectFollow(pointFollow);
    cam->timeFollow = timeFollow;
  }
  // The two seconds start afresh with each gate. Without the cancel, a gate taken 1.5 seconds
  // after another would be let go after only half a second.
  CancelInvoke("SetBackObjectFollow");
  Invoke("SetBackObjectFollow", 2);
}

// The gate belongs to a pooled chunk: it goes back where it was, hidden, never destroyed.
void HeroController::PutGateBack() {
  // The handle is cleared at once and an empty one ends the call, so TakeGate and ReStart can call
  // this whether or not a gate is held.
  bw::GameObject* gate = itemCamera.get();
  itemCamera = nullptr;
  if (!gate) return;
  // If the chunk no longer exists there is no place to return to, and the gate is just hidden.
  if (bw::GameObject* parent = gateParent_.get()) {
    gate->transform().SetParent(&parent->transform(), false);
    gate->transform().SetLocalPosition(gateLocalPoint_);
    gate->transform().SetLocalEulerAngles(gateLocalEuler_);
  }
  gate->SetActive(false);
  gateParent_ = nullptr;
}

// Runs from the timer set in TakeGate: the camera follows the hero again before the gate is
// hidden.
void HeroController::SetBackObjectFollow() {
  if (auto* cam = MainCameraController()) {
    cam->ResetTimeFollow();
    cam->SetObjectFollow(Modules::mainCharacter.get());
  }
  PutGateBack();
}
