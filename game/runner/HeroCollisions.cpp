// Solid contacts: landing, stumbling back into the lane, wall rides on the hoverboard,
// slow-down, the chaser closing in, crashes and the save-me box.
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"
#include "game/core/PanelShowUseItem.h"
#include "game/core/RunLinks.h"
#include "game/runner/CameraController.h"
#include "game/runner/ChangeHeightFog.h"
#include "game/runner/ContactSide.h"
#include "game/runner/EnemyController.h"
#include "game/runner/HeroController.h"
#include "game/runner/PlaySparksSkis.h"
#include "game/runner/RunnerCalls.h"
#include "game/world/BarrierController.h"

namespace {
// Used in two ways: OnCollisionEnter drops its reaction to a contact while this is true, and
// ColliderObjectSlowSpeed still shortens the chaser's gap but leaves the speed alone.
bool InFlight() { return Modules::useJumper || Modules::useRocket || Modules::useCable; }
}  // namespace

// Gathers what is known about the contact, lets ClassifyContact name the side, then reacts to that
// side. The state written before the InFlight check (doneJumpHero, typeCollider,
// checkEnterExitCol) is updated even when no reaction follows.
void HeroController::OnCollisionEnter(const bw::Collision& c) {
  bw::GameObject* other = c.gameObject;
  if (!other || onlyShowMenu > 0) return;
  // Outside play and flyScene the contact is only remembered, so that OnCollisionExit can
  // recognise the object once play is on.
  if (Modules::statusGame != StatusGame::play && Modules::statusGame != StatusGame::flyScene) {
    checkEnterExitCol = other;
    return;
  }
  doneJumpHero = true;
  // The clip mark must survive in flyScene, because the balloon landing below tests it for
  // balloonDriver, and during a wall ride, whose clip is still showing.
  if (Modules::statusGame != StatusGame::flyScene && handleJumpSkisWall == 0) mesAniRunNow = TypeAniRun::none;

  auto* info = other->GetComponent<BarrierInformation>();
  ContactFacts facts;
  facts.hasPoint = c.contactCount() > 0;
  if (facts.hasPoint) {
    // The last contact point stands for the whole contact: with three points, index 2 is read. The
    // hasPoint test keeps an empty contact from asking for index -1.
    facts.pointWorld = c.GetContact(c.contactCount() - 1).point;
    facts.pointLocal = myCollider ? myCollider->transform().InverseTransformPoint(facts.pointWorld)
                                  : transform().InverseTransformPoint(facts.pointWorld);
  }
  facts.rolling = isDown;
  facts.otherPosition = other->transform().position();
  // The top of what was hit: its collider's when it has one (obstacles size their colliders,
  // not their transforms), else that of a unit box scaled by the object.
  facts.otherTopY = c.collider && c.collider->isLive()
                        ? c.collider->bounds().max().y
                        : other->transform().localScale().y * 0.5f + facts.otherPosition.y;
  facts.heroZ = transform().position().z;
  facts.laneFromX = oldPointBefore.x;
  if (info) facts.info = ObstacleDescription{info->typeBarrier, info->isWallLeft, info->isWallRight};
  const ContactSide result = ClassifyContact(facts);
  typeCollider = result.side;
  if (result.standsOn) checkEnterExitCol = other;

  if (InFlight()) return;

  switch (typeCollider) {
    case TypeCollider::bottom:
      // Ground contact counts as a landing only when a fall was under way; otherwise the running
      // clip and controls are left alone.
      if (!checkFalling) break;
      if (Modules::statusGame == StatusGame::flyScene && mesAniRunNow == TypeAniRun::balloonDriver) {
        HandleOnTerrain();
        CallAniNew(aniMoveDown, TypeAniRun::balloonDown, false, 1, 0, -1);
        if (bw::GameObject* balloon = myHotAirBalloon.get()) {
          // The balloon is handed to the object landed on and stays behind with it. Clearing
          // myHotAirBalloon ends the hero's hold on it, while landedBalloon keeps it reachable for
          // RemoveLandedBalloon if a crash comes before the three seconds are up.
          balloon->transform().SetParent(&other->transform(), true);
          landedBalloon = balloon;
          myHotAirBalloon = nullptr;
          // The copy removes itself; the hero's own delayed calls may be cancelled by a crash.
          world().Destroy(balloon, 3);
        }
        if (auto* fog = world().FindObjectOfType<ChangeHeightFog>(true)) {
          fog->ResetValue();
          fog->SetEnabled(false);
        }
      } else {
        HandleOnTerrain();
        // A hero who lands while rolling keeps the roll clip.
        if (!isDown) SetReturnRunBasic(false);
        AutoControlLast();
      }
      break;
    case TypeCollider::left:
    case TypeCollider::right: {
      const bool left = typeCollider == TypeCollider::left;
      // doneBackHero splits side hits into two outcomes. When true, the hit is a wall ride or a
      // stumble; when false, an earlier push back is still unfinished and the hit costs the
      // hoverboard or, without one, the run.
      if (doneBackHero) {
        if (handleJumpSkisWall != 0) break;
        if (info && info->supportSkis && Modules::useSkis) {
          JumpHero();
          // 1 means riding a left wall, 2 a right wall, 0 no ride. While it is not 0, further side
          // contacts are ignored by the check above, so the ride isn't started twice.
          handleJumpSkisWall = left ? 1 : 2;
          if (left) {
            if (Modules::useMagnet) CallAniNew(aniLeftSkisWallMagnet, TypeAniRun::wallLeftSkisMagnet, false, 1, 0, -1);
            else CallAniNew(aniLeftSkisWall, TypeAniRun::wallLeftSkis, false, 1, 0, -1);
          } else {
            if (Modules::useMagnet)
              CallAniNew(aniRightSkisWallMagnet, TypeAniRun::wallRightSkisMagnet, false, 1, 0, -1);
            else CallAniNew(aniRightSkisWall, TypeAniRun::wallRightSkis, false, 1, 0, -1);
          }
          if (skisNow)
            if (auto* sparks = skisNow->GetComponentInChildren<PlaySparksSkis>(true)) sparks->PlayParticle(left);
          doneMoveLeftRight = true;
          stopMoveLeftRight = true;
        } else {
          ColliderObjectSlowSpeed();
          GetCollWhenBack();
          HandleBackHero(1);
        }
      } else {
        if (!Modules::useSkis) ColliderWithBarrier(TypeFalling::backScene);
        else RebornSkis();
      }
      break;
    }
    case TypeCollider::front:
      // The hoverboard takes a frontal hit in place of the hero. Without it, the obstacle's own
      // typeFalling picks the crash; an object with no BarrierInformation causes none.
      if (Modules::useSkis) {
        RebornSkis();
      } else if (info) {
        Modules::PlayAudioClipFree(Modules::audioColliderDie, false);
        ColliderWithBarrier(info->typeFalling);
      }
      break;
    case TypeCollider::slower: ColliderObjectSlowSpeed(); break;
    case TypeCollider::top: break;
  }
}

void HeroController::OnCollisionExit(const bw::Collision& c) {
  if (Modules::statusGame != StatusGame::play || onlyShowMenu > 0) return;
  // Only leaving the remembered object matters. If the hero steps from A to B and B's contact
  // arrives first, checkEnterExitCol is already B and the exit from A is ignored.
  if (!c.gameObject || checkEnterExitCol.get() != c.gameObject) return;
  if (mesStartMove || mesStartJump || mesStartBack) return;
  SetRigibodyNormal();
  AddForceHero(7);
  // A fall starts only when CheckNearGround(5.5f) finds no ground and the hero isn't rolling, so
  // small gaps don't trigger the falling clip. Setting checkFalling is what lets the next bottom
  // contact count as a landing.
  if (!isDown && !CheckNearGround(5.5f)) {
    checkFalling = true;
    SetAniFalling();
    if (auto* cam = MainCameraController()) cam->timeFollow = cam->originTimeFollow;
  }
}

void HeroController::RemoveSpeedSlow() {
  // Lifts a slowed speed back to 1 but never lowers a raised one: 0.5 becomes 1, while 1.5 stays.
  if (Modules::speedAddMoreUse < 1) Modules::speedAddMoreUse = 1;
}

// Each stumble brings the chaser one step closer. From 2 the gap drops to 1 and the hero slows
// down; from 1 it drops to 0 and he is caught, unless the hoverboard is given up to set the gap
// back to 2. Nothing happens outside play or while gameGuide is "YES".
void HeroController::ColliderObjectSlowSpeed() {
  if (Modules::statusGame != StatusGame::play || Modules::gameGuide == "YES") return;
  Modules::distanceEnemy -= 1;
  if (Modules::distanceEnemy > 0) {
    if (!InFlight()) {
      Modules::speedAddMoreUse = Modules::speedSlowCollider;
      Invoke("UpdateFarEnemy", static_cast<float>(Modules::timeFarEnemy));
    }
  } else {
    if (Modules::useSkis) {
      RemoveProgress(TypeItems::hoverboard);
      Modules::distanceEnemy = 2;
      statusHero = StatusHero::run;
    } else {
      ColliderWithBarrier(TypeFalling::policeCatch);
    }
  }
  Modules::PlayAudioClipFree(Modules::audioCollider, false);
}

void HeroController::ColliderWithBarrier(TypeFalling typeDie) {
  // Once the run is over (or stopped) it belongs to the game core: a second hit must not
  // reopen the save-me box nor bank the coins again.
  if (Modules::statusGame == StatusGame::stop || Modules::statusGame == StatusGame::over) return;
  // A crash on the bonus road ends only that road: the status moves to bonusEffect and
  // CheckEffectBonusDone takes over, with no save-me box. The status test below makes a second hit
  // harmless to this sequence.
  if (Modules::useBonus) {
    if (Modules::statusGame == StatusGame::bonusEffect) return;
    overBonusRoad = true;
    Modules::statusGame = StatusGame::bonusEffect;
    CallAniNew(aniDieBack, TypeAniRun::dieBack, false, 1, 0, -1);
    runner_calls::OpenOverlay(Modules::panelBGEffectBonus.get());
    Invoke("CheckEffectBonusDone", 0.1f);
    return;
  }
  mesStartJump = false;
  doneJumpHero = true;
  SetBackObjectFollow();
  HandleBackHero(1);
  // Drops the delayed calls still pending, so it has to come before ShowBoxSaveMe is scheduled at
  // the end, or the box would be cancelled too.
  CancelInvoke();
  RemoveLandedBalloon();
  // Seconds before the save-me box: 1 after a front or back fall, 2 for backScene, 3 when caught,
  // which is also the default case that policeCatch reaches.
  float delay = 1;
  switch (typeDie) {
    case TypeFalling::front:
      statusHero = StatusHero::fallA;
      CallAniNew(aniDieFront, TypeAniRun::dieFront, false, 1, 0, -1);
      break;
    case TypeFalling::back:
      statusHero = StatusHero::fallA;
      CallAniNew(aniDieBack, TypeAniRun::dieBack, false, 1, 0, -1);
      break;
    case TypeFalling::backScene:
      statusHero = StatusHero::fallB;
      CallAniNew(aniDieBackScene, TypeAniRun::dieBackScene, false, 1, 0, -1);
      if (auto* cam = MainCameraController()) cam->timeFollow = 0.01f;
      delay = 2;
      break;
    default:
      statusHero = StatusHero::fallC;
      CallAniNew(aniDieCatch, TypeAniRun::dieCatch, false, 1, 0, -1);
      // The gap is forced to 0 here because a caught fall need not come from
      // ColliderObjectSlowSpeed counting it down.
      Modules::distanceEnemy = 0;
      if (auto* chaser = Chaser()) chaser->SetNearFarPoint(false);
      delay = 3;
      break;
  }
  if (Modules::panelChallenge) Modules::panelChallenge->SetActive(false);
  Modules::statusGame = StatusGame::over;
  Invoke("ShowBoxSaveMe", delay);
}

// Runs some seconds after the crash, so it checks the status again: a run stopped meanwhile shows
// nothing, and offline the box opens only if the run is still over. An online view resets its room
// instead.
void HeroController::ShowBoxSaveMe() {
  if (Modules::statusGame == StatusGame::stop) return;
  runner_calls::StopRunVideo();
  if (!Modules::startViewOnline) {
    if (Modules::statusGame != StatusGame::over) return;
    bw::GameObject* box = Modules::mesSaveMeBox.get();
    if (!box) return;
    box->SetActive(true);
    runner_calls::FireTrigger(box, "TriOpen");
    RunLinks::StartSaveMeBox(box);
  } else {
    runner_calls::ResetOnlineRoom();
  }
}

void HeroController::ShowPanelCrack() {
  bw::GameObject* panel = Modules::panelCrackGlass.get();
  // An already open panel returns early, so the glass sound isn't repeated.
  if (!panel || panel->activeSelf()) return;
  panel->SetActive(true);
  Modules::PlayAudioClipFree(Modules::audioBrokenGlass, false);
  // Restores the follow time that a backScene crash cuts to 0.01.
  if (auto* cam = MainCameraController()) cam->timeFollow = cam->originTimeFollow;
}

// The stop status makes Update return early and ColliderWithBarrier ignore hits; CancelInvoke also
// drops a ShowBoxSaveMe that is still waiting.
void HeroController::SetStopGame() {
  SetRigibodyNormal();
  CallAniNew(aniIdleMenu, TypeAniRun::idleMenu, true, 1, 0, 1);
  statusHero = StatusHero::fallB;
  Modules::statusGame = StatusGame::stop;
  runner_calls::StopRunVideo();
  CancelInvoke();
}
