// Lanes, lane changes, jumps, rolls, the push back into the lane, the buffered move,
// the guided first run, leaving the track, and the ground and ceiling rays.
#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/PanelShowUseItem.h"
#include "game/localisation/AllLanguages.h"
#include "game/runner/CameraController.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerCalls.h"
#include "game/runner/RunnerMath.h"
#include "game/world/BarrierController.h"
#include "game/world/BonusRoadDown.h"
#include "game/world/GameLayers.h"

namespace {

// True for the flights with a fixed target height. The power jump is not among them, as it rises
// from the hero's own height, and the balloon is told by its flyScene status instead.
bool InFlight() { return Modules::useJumper || Modules::useRocket || Modules::useCable; }

float FrameTime() { return bw::Now().deltaTime; }

}  // namespace

// Only the height and the vertical offset change; the other axes are read first and written back
// as they were.
void HeroController::ApplyColliderProfile(const ColliderProfile& p) {
  if (!myCollider) return;
  auto& t = myCollider->transform();
  bw::Vec3 s = t.localScale();
  bw::Vec3 pos = t.localPosition();
  s.y = p.scaleY;
  pos.y = p.pointY;
  t.SetLocalScale(s);
  t.SetLocalPosition(pos);
}

// Lane change, jump and push back each have a pair of flags, one for running and one for finished.
// This puts all three pairs at rest but leaves the lane numbers and the roll alone.
void HeroController::ResetStatus() {
  mesStartMove = false;
  doneMoveLeftRight = true;
  mesStartJump = false;
  doneJumpHero = true;
  mesStartBack = false;
  doneBackHero = true;
}

// A positive value pushes down. Old velocity is cleared first so pushes do not add up: value 7
// with speedGame 2 and numSpeedAct 1 gives a change of -14 however fast the hero was moving.
void HeroController::AddForceHero(float value) {
  auto* body = Body();
  if (!body) return;
  body->SetVelocity({0, 0, 0});
  body->SetAngularVelocity({0, 0, 0});
  body->AddForce(bw::Vec3(0, -value * Modules::speedGame * numSpeedAct, 0), bw::ForceMode::VelocityChange);
  body->WakeUp();
}

void HeroController::RemoveForceHero(bool sleep) {
  auto* body = Body();
  if (!body) return;
  body->SetVelocity({0, 0, 0});
  body->SetAngularVelocity({0, 0, 0});
  if (sleep) body->Sleep();
}

// Undoes the kinematic state of the flights and the switched-off gravity of a jump. Where
// AddForceHero follows, this has to come first, since a kinematic body does not respond to forces.
void HeroController::SetRigibodyNormal() {
  if (auto* body = Body()) {
    body->isKinematic = false;
    body->useGravity = true;
  }
}

// Puts the hero back in the middle lane at his present height, running, with nothing buffered or
// half done. It does nothing while onlyShowMenu is above zero.
void HeroController::ReStart() {
  if (onlyShowMenu > 0) return;
  if (auto* cam = MainCameraController()) cam->ResetTimeFollow();
  ResetStatus();
  ResetDown(false, false);
  numberLaneOld = numberLaneNew = 0;
  handleJumpSkisWall = 0;
  addMoreMove = 0;
  const bw::Vec3 p(0, transform().position().y, 0);
  transform().SetPosition(p);
  oldPointBefore = p;
  overBonusRoad = false;
  checkFalling = false;
  // A continue starts clean: no balloon held or left on the track, no gate held.
  DestroyBalloon();
  RemoveLandedBalloon();
  PutGateBack();
  AddForceHero(7);
  statusHero = StatusHero::run;
  typeAniRun = TypeAniRun::runNormal;
  CallAniNew(aniRunNormal, TypeAniRun::runNormal, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
  // This drops all of the hero's pending timers, including the gate's return, which is why the
  // gate is put back above. The two timers below must be set after it or they would be dropped
  // too.
  CancelInvoke();
  Invoke("UpdateFarEnemy", static_cast<float>(Modules::timeFarEnemy));
  InvokeRepeating("CheckCeintBlock", 0.5f, 0.5f);
}

void HeroController::ShowGuideStep(int step) {
  // step is the new value of Modules::stepGuide
  bw::GameObject* panel = Modules::panelGameGuide.get();
  if (!panel) return;
  // Both tables are indexed by the step itself, so slot 0 is only a filler that the range test
  // keeps out of use. After the first left swipe the step is 1, which shows playSwipeRight with
  // the arrow at 180.
  static const TextList* const kTexts[] = {nullptr, &AllLanguages::playSwipeRight, &AllLanguages::playSwipeUp,
                                           &AllLanguages::playSwipeDown, &AllLanguages::playUseHoverboard};
  static const float kArrow[] = {0, 180, 270, 90, 0};
  if (step < 1 || step > 4) return;
  runner_calls::SetGuideText((*kTexts[step])[Modules::indexLanguage]);
  if (auto* arrow = panel->transform().Find("ArrowGuide")) {
    // The last step asks for the hoverboard, not a swipe, so it has no arrow. The other steps
    // switch the arrow on again in case an earlier guide hid it.
    if (step == 4) {
      arrow->gameObject().SetActive(false);
    } else {
      arrow->gameObject().SetActive(true);
      arrow->SetLocalEulerAngles({0, 0, kArrow[step]});
    }
  }
}

// A swipe that comes during a lane change or push back is not lost if checkMoreMove is set: it is
// stored as 1, and AutoControlLast plays it when the lane change ends.
void HeroController::MoveLeft(bool checkMoreMove) {
  if (Modules::statusGame != StatusGame::play) return;
  if (!doneBackHero || !doneMoveLeftRight) {
    if (checkMoreMove) addMoreMove = 1;
    return;
  }
  // In the left lane the move is refused during the guide, the bonus road and flights. Otherwise
  // it goes through, and MoveHero aims at lane -2, outside the three lanes.
  if (numberLaneOld < 0 && (Modules::gameGuide == "YES" || Modules::useBonus || InFlight())) return;
  // The guide advances only on the move it is waiting for: left at step 0, right at 1, up at 2 and
  // down at 3. Other moves still work but leave the step alone.
  if (Modules::gameGuide == "YES" && Modules::stepGuide == 0) {
    Modules::stepGuide += 1;
    ShowGuideStep(Modules::stepGuide);
  }
  Modules::PlayAudioClipFree(Modules::audioSwipeMove, false);
  MoveHero(true);
  // A jumping or falling hero keeps his air clip. Flights are let through because doneJumpHero
  // stays false during them.
  if ((doneJumpHero || InFlight()) && !checkFalling) PlaySideClip(true);
}

// The mirror of MoveLeft: the buffered code is 2, the blocked edge is lane 1 and the guide step is
// 1.
void HeroController::MoveRight(bool checkMoreMove) {
  if (Modules::statusGame != StatusGame::play) return;
  if (!doneBackHero || !doneMoveLeftRight) {
    if (checkMoreMove) addMoreMove = 2;
    return;
  }
  if (numberLaneOld > 0 && (Modules::gameGuide == "YES" || Modules::useBonus || InFlight())) return;
  if (Modules::gameGuide == "YES" && Modules::stepGuide == 1) {
    Modules::stepGuide += 1;
    ShowGuideStep(Modules::stepGuide);
  }
  Modules::PlayAudioClipFree(Modules::audioSwipeMove, false);
  MoveHero(false);
  if ((doneJumpHero || InFlight()) && !checkFalling) PlaySideClip(false);
}

void HeroController::MoveHero(bool moveLeft) {
  // During a wall jump, 1 blocks a move to the left and 2 a move to the right. A move away from
  // the wall is allowed and starts from the old lane.
  if (handleJumpSkisWall != 0) {
    numberLaneNew = numberLaneOld;
    if ((moveLeft && handleJumpSkisWall == 1) || (!moveLeft && handleJumpSkisWall == 2)) return;
  }
  ResetDown(false, false);
  speedMove = numSpeedAct * speedMoveLeftRight;
  if (auto* cam = MainCameraController()) cam->ResetTimeFollow();
  // The return point is computed from the lane number, not from the hero's x, so a push back ends
  // exactly in the lane he left.
  oldPointBefore = bw::Vec3(static_cast<float>(numberLaneOld) * moveLeftRight, transform().position().y, 0);
  doneMoveLeftRight = false;
  numberLaneNew = numberLaneOld + (moveLeft ? -1 : 1);
  sightCheckMove = numberLaneNew < numberLaneOld ? -1 : 1;
  stopMoveLeftRight = false;
  mesStartMove = true;
  addMoreMove = 0;
}

// Only x is driven here. The height is read anew each frame, so a jump or fall can go on during
// the lane change.
void HeroController::LaneChangeStep() {
  if (Modules::statusGame == StatusGame::flyScene || Modules::statusGame == StatusGame::bonusEffect)
    mesStartMove = false;
  if (stopMoveLeftRight || !mesStartMove) return;
  const bw::Vec3 pos = transform().position();
  const bw::Vec3 target(static_cast<float>(numberLaneNew) * moveLeftRight, pos.y, 0);
  const bw::Vec3 next = MoveTowards(pos, target, speedMove * FrameTime());
  transform().SetPosition(next);
  // Multiplying by the direction makes one test serve both sides. Going left with moveLeftRight at
  // 4, x = -3 gives (-4 + 3) * -1 = 1 and goes on, while x = -4 gives 0 and ends the move.
  if ((target.x - next.x) * static_cast<float>(sightCheckMove) <= 0) SetDoneMoveLeftRight();
}

// The old lane is updated only here, on arrival; until then a push back still leads to the lane
// the hero came from. The buffered move runs last because it needs the finished flags and the new
// lane number.
void HeroController::SetDoneMoveLeftRight() {
  handleJumpSkisWall = 0;
  RemoveSpeedSlow();
  mesStartMove = false;
  doneMoveLeftRight = true;
  const bw::Vec3 p(static_cast<float>(numberLaneNew) * moveLeftRight, transform().position().y, 0);
  transform().SetPosition(p);
  numberLaneOld = numberLaneNew;
  oldPointBefore = p;
  SetFallingAfterAction(true, true);
  AutoControlLast();
}

void HeroController::MoveUp(bool checkMoreMove) {
  if (Modules::statusGame != StatusGame::play) return;
  // A running lane change is not a reason to refuse, so the hero can jump while crossing.
  if (!doneBackHero || !doneJumpHero || !CheckAniAllowJump()) {
    if (checkMoreMove) addMoreMove = 3;
    return;
  }
  if (Modules::gameGuide == "YES" && Modules::stepGuide == 2) {
    Modules::stepGuide += 1;
    ShowGuideStep(Modules::stepGuide);
  }
  Modules::PlayAudioClipFree(Modules::audioSwipeUp, false);
  JumpHero();
  PlayJumpClip();
  statusHero = StatusHero::jump;
}

// Sets up the rise that RiseStep carries out. It begins with the values of a normal jump, and the
// first matching mode below replaces them: bonus take-off, jumper, rocket, cable, then power.
void HeroController::JumpHero() {
  RemoveForceHero(true);
  ResetDown(false, false);
  checkFalling = false;
  const float y = transform().position().y;
  // During a lane change or push back the existing return point is kept.
  if (doneMoveLeftRight && doneJumpHero && doneBackHero)
    oldPointBefore = bw::Vec3(static_cast<float>(numberLaneOld) * moveLeftRight, y, 0);
  auto* body = Body();
  if (body) body->isKinematic = false;
  countTimeFallNormal = 0;
  speedJump = numSpeedAct * speedJumpNormal;
  timeLerpJump = 1;
  // Normal and power jumps are measured from the hero's height, so y = 3 with a height of 5 peaks
  // at 8. The flights and the bonus take-off go to a fixed height whatever y is.
  maxHeightJump = y + jumpNormalHeight;
  auto kinematic = [&] {
    if (body) body->isKinematic = true;
  };
  if (Modules::statusGame == StatusGame::bonusEffect && !overBonusRoad) {
    speedJump = numSpeedAct * speedJumpBonus;
    kinematic();
    timeLerpJump = 0.02f;
    maxHeightJump = jumpBonusHeight;
    // Cleared so that TopOfBonusTakeOff holds the hero at the top until it is set again.
    Modules::startBonusRoad = false;
    runner_calls::OpenOverlay(Modules::panelBGEffectBonus.get());
  } else if (Modules::useJumper) {
    speedJump = numSpeedAct * speedJumpJumper;
    kinematic();
    timeLerpJump = 0.03f;
    maxHeightJump = jumpJumperHeight;
    countTimeFallJumper = 0;
    Modules::PlayAudioClipFree(Modules::audioTrapoline, false);
  } else if (Modules::useRocket) {
    speedJump = numSpeedAct * speedJumpRocket;
    kinematic();
    timeLerpJump = 0.02f;
    maxHeightJump = jumpRocketHeight;
    Modules::PlayAudioClipFree(Modules::audioRocket, false);
  } else if (Modules::useCable) {
    speedJump = numSpeedAct * speedJumpCable;
    kinematic();
    timeLerpJump = 0.02f;
    maxHeightJump = jumpCableHeight;
    Modules::PlayAudioClipFree(Modules::audioCable, false);
  } else if (Modules::usePower) {
    const bw::Vec3 origin = pointCheckRay ? pointCheckRay->transform().position() : transform().position();
    auto* physics = bw::PhysicsWorld::Current();
    std::optional<bw::RaycastHit> hit;
    if (physics) hit = physics->Raycast(origin, {0, 1, 0});
    // The power height is used only if the ceiling leaves room. With y = 0 and a power height of
    // 10, a ceiling at 13 is under the 13.6 needed and the jump stays normal; one at 14, or none,
    // allows it.
    if (!hit || hit->point.y > y + jumpPowerHeight + 3.6f) {
      speedJump = numSpeedAct * speedJumpPower;
      maxHeightJump = y + jumpPowerHeight;
    }
    countTimeFallPower = 0;
  }
  doneJumpHero = false;
  if (body) body->useGravity = false;
  mesStartJump = true;
  addMoreMove = 0;
  timeBeginJump = 1;
  // In flights the follow time grows with height: 0.02 at y = 10 gives 0.2. RiseStep keeps it up
  // to date during the climb.
  if (auto* cam = MainCameraController()) cam->timeFollow = InFlight() ? timeLerpJump * y : timeLerpJump;
}

void HeroController::RiseStep() {
  if (Modules::statusGame == StatusGame::flyScene) {
    mesStartJump = false;
    return;
  }
  if (!mesStartJump) return;
  // Slows the rise by steps counted in calls, not seconds: the divisor grows from 1 to 1.5 over 50
  // calls, leaving two thirds of the starting speed.
  timeBeginJump = std::min(timeBeginJump + 0.01f, 1.5f);
  const bw::Vec3 pos = transform().position();
  const bw::Vec3 target(pos.x, maxHeightJump, 0);
  const bw::Vec3 next = MoveTowards(pos, target, FrameTime() * speedJump / timeBeginJump);
  transform().SetPosition(next);
  // Reaching the top does not end the jump. mesStartJump stays set, so SetFallJumpHero is called
  // again on later frames until it lets the hero go.
  if (target.y - next.y <= 0) {
    SetFallJumpHero();
    return;
  }
  const bool climbingFlight = (Modules::useJumper && next.y < jumpJumperHeight) ||
                              (Modules::useRocket && next.y < jumpRocketHeight) ||
                              (Modules::useCable && next.y < jumpCableHeight);
  if (climbingFlight) {
    if (auto* cam = MainCameraController()) {
      cam->timeFollow = timeLerpJump * next.y;
      bw::Vec3 e = cam->transform().eulerAngles();
      e.x = std::max(e.x - 70 * FrameTime(), 0.0f);
      cam->transform().SetEulerAngles(e);
    }
  }
}

// Without the panel container the answer is false, as if no item were shown.
bool HeroController::AnyPanelShows(TypeItems codeItem) const {
  bw::GameObject* contain = Modules::containMesItems.get();
  return contain && contain->FindComponentInChildren<PanelShowUseItem>(
                        [codeItem](const PanelShowUseItem& p) { return p.codeItemNow == codeItem; }, true);
}

void HeroController::SetFallJumpHero() {
  // A wall jump does not end in a plain fall: the hero is pushed back to his lane at half speed,
  // with the obstacles around him gathered first for PushBackStep to test.
  if (handleJumpSkisWall != 0) {
    handleJumpSkisWall = 0;
    GetCollWhenBack();
    HandleBackHero(0.5f);
    return;
  }
  RemoveSpeedSlow();
  // While either panel is showing, the hero stays up, because mesStartJump is not cleared and the
  // next frame asks again.
  if (AnyPanelShows(TypeItems::jetpack) || AnyPanelShows(TypeItems::hoverbike)) return;
  if (Modules::statusGame == StatusGame::bonusEffect && !overBonusRoad) {
    if (!TopOfBonusTakeOff()) return;
  }
  const float dt = FrameTime();
  // The waits follow one another: a jumper time of 5 seconds and a normal time of 0.1 keep the
  // hero up for about 5.1. The counters were set to zero in JumpHero.
  if (Modules::useJumper) {
    if (countTimeFallJumper < timeFallJumper) {
      countTimeFallJumper += dt;
      return;
    }
  } else if (Modules::usePower) {
    if (countTimeFallPower < timeFallPower) {
      countTimeFallPower += dt;
      return;
    }
  }
  if (countTimeFallNormal < timeFallNormal) {
    countTimeFallNormal += dt;
    return;
  }
  mesStartJump = false;
  checkFalling = true;
  SetRigibodyNormal();
  oldPointBefore = bw::Vec3(static_cast<float>(numberLaneOld) * moveLeftRight, transform().position().y, 0);
  AddForceHero(7);
  bool flightEnded = true;
  if (Modules::useJumper) RemoveJumperItem(true);
  else if (Modules::useRocket) RemoveRocketItem(true);
  else if (Modules::useCable) RemoveCableItem(true);
  else flightEnded = false;
  if (flightEnded)
    if (auto* cam = MainCameraController()) cam->ResetTimeFollow();
}

// May cut a jump short: the rise is stopped, the jump counts as finished and a push of 20 instead
// of the usual 7 brings the hero down. A second roll is refused while one is running.
void HeroController::MoveDown(bool checkMoreMove) {
  if (Modules::statusGame != StatusGame::play) return;
  if (!doneBackHero || isDown || !CheckAniAllowDown()) {
    if (checkMoreMove) addMoreMove = 4;
    return;
  }
  if (Modules::gameGuide == "YES" && Modules::stepGuide == 3) {
    Modules::stepGuide += 1;
    ShowGuideStep(Modules::stepGuide);
  }
  Modules::PlayAudioClipFree(Modules::audioSwipeDown, false);
  SetRigibodyNormal();
  AddForceHero(20);
  PlayDownClip();
  ApplyColliderProfile(RollingProfile());
  isDown = true;
  mesStartJump = false;
  doneJumpHero = true;
  addMoreMove = 0;
  // A roll out of a wall jump also sends the hero back to his lane, here at full speed.
  if (handleJumpSkisWall != 0) {
    GetCollWhenBack();
    HandleBackHero(1);
  }
}

// Returns true only if ending the roll started a fall. It does nothing when the hero is not
// rolling, so new moves can call it without a test.
bool HeroController::ResetDown(bool addFore, bool checkDown) {
  if (!isDown) return false;
  handleJumpSkisWall = 0;
  RemoveSpeedSlow();
  // Must be cleared before the last call, which starts no fall while isDown is set.
  isDown = false;
  ApplyColliderProfile(StandingProfile());
  return SetFallingAfterAction(addFore, checkDown);
}

// Gives the body back to physics after a move, unless a flight, a jump or a scene change is in
// control; gravity switched on then would work against it. Returns true if the hero is now
// falling.
bool HeroController::SetFallingAfterAction(bool addFore, bool checkDown) {
  if (Modules::statusGame == StatusGame::flyScene || Modules::statusGame == StatusGame::bonusEffect) return false;
  if (InFlight() || mesStartJump) return false;
  SetRigibodyNormal();
  if (addFore) AddForceHero(7);
  if (checkDown && !CheckNearGround(5.5f) && !isDown) {
    checkFalling = true;
    SetAniFalling();
    return true;
  }
  return false;
}

// With no physics or nothing below, the answer is near, so the caller does not start a fall on
// missing data.
bool HeroController::CheckNearGround(float heightCheck) {
  auto* physics = bw::PhysicsWorld::Current();
  if (!physics) return true;
  const bw::Vec3 origin = pointCheckRay ? pointCheckRay->transform().position() : transform().position();
  auto hit = physics->Raycast(origin, {0, -1, 0});
  if (!hit) return true;
  // On a bonus road piece the trap status decides and the distance does not matter.
  if (hit->gameObject)
    if (auto* piece = hit->gameObject->GetComponent<BonusRoadDown>()) return !piece->GetStatusTrap();
  // With the limit of 5.5, a ray from 6 to ground at 1 is near, while ground at 0 is 6 away and
  // counts as a fall.
  return std::fabs(hit->point.y - origin.y) <= heightCheck;
}

// Landing closes the jump and fall flags, which lets MoveUp start a new jump, and renews the
// return point at the present height.
void HeroController::HandleOnTerrain() {
  oldPointBefore = bw::Vec3(static_cast<float>(numberLaneOld) * moveLeftRight, transform().position().y, 0);
  mesStartJump = false;
  doneJumpHero = true;
  checkFalling = false;
  if (auto* cam = MainCameraController()) cam->ResetTimeFollow();
  statusHero = StatusHero::run;
}

// The argument multiplies the speed, so 0.5 makes the push back slower. The lane change is dropped
// by setting the new lane to the old one.
void HeroController::BackHero(float timeMore) {
  RemoveForceHero(true);
  speedBack = numSpeedAct * speedMoveBack * timeMore;
  numberLaneNew = numberLaneOld;
  sightCheckBack = oldPointBefore.x < transform().position().x ? -1 : 1;
  doneBackHero = false;
  // Gravity is off so the hero does not sink on the way back, but the body is not kinematic and
  // still takes part in collisions.
  if (auto* body = Body()) {
    body->isKinematic = false;
    body->useGravity = false;
  }
  mesStartBack = true;
  mesStartMove = false;
}

void HeroController::HandleBackHero(float timeMore) {
  // Further contacts during a push back are ignored, so they cannot restart it with another speed
  // or direction.
  if (!doneBackHero) return;
  BackHero(timeMore);
  doneMoveLeftRight = true;
  stopMoveLeftRight = true;
}

// Takes the barrier colliders within 15 units once, for PushBackStep to test on later frames. The
// list is emptied first, so a failed lookup leaves none from before.
void HeroController::GetCollWhenBack() {
  listCollCheck.clear();
  auto* physics = bw::PhysicsWorld::Current();
  if (!physics) return;
  const int layer = bw::Layers::NameToLayer(world::kLayerBarrier);
  // An unknown layer gives a negative number, which cannot be used as a shift count.
  if (layer < 0) return;
  for (auto* c : physics->OverlapSphere(transform().position(), 15, 1u << layer)) listCollCheck.emplace_back(c);
}

void HeroController::PushBackStep() {
  if (Modules::statusGame == StatusGame::flyScene) {
    mesStartBack = false;
    return;
  }
  if (!mesStartBack) return;
  const bw::Vec3 pos = transform().position();
  for (auto& h : listCollCheck) {
    bw::Collider* c = h.get();
    // A collider switched off (a hidden or recycled obstacle) is not in the way.
    if (!c || !c->isLive()) continue;
    // The test uses the hero's position point, not his collider. Inside an obstacle he crashes,
    // unless he has skis: those are used up through RebornSkis and the push back goes on.
    if (c->bounds().Contains(pos)) {
      if (!Modules::useSkis) {
        ColliderWithBarrier(TypeFalling::backScene);
        mesStartBack = false;
        return;
      }
      RebornSkis();
      break;
    }
  }
  const bw::Vec3 target(oldPointBefore.x, pos.y, 0);
  const bw::Vec3 next = MoveTowards(pos, target, speedBack * FrameTime());
  transform().SetPosition(next);
  if ((target.x - next.x) * static_cast<float>(sightCheckBack) <= 0) SetDoneBackHero();
}

void HeroController::SetDoneBackHero() {
  RemoveSpeedSlow();
  mesStartBack = false;
  doneBackHero = true;
  handleJumpSkisWall = 0;
  // The obstacles taken at the start of this push-back say nothing about the next one.
  listCollCheck.clear();
  // In these states the flight or the overlay controls the hero, so neither his position nor his
  // body is touched.
  if (Modules::statusGame == StatusGame::flyScene || Modules::statusGame == StatusGame::bonusEffect) return;
  if (InFlight()) return;
  transform().SetPosition({oldPointBefore.x, transform().position().y, 0});
  SetRigibodyNormal();
  // The glance to one side is only played over the normal run, so it does not cut off another
  // clip.
  if (Modules::statusGame == StatusGame::play && typeAniRun == TypeAniRun::runNormal) {
    if (bw::CurrentRandom().Range(0, 2) == 0)
      CallAniNew(aniSideLeft, TypeAniRun::seeSideLeft, false, 1, 0, -1);
    else
      CallAniNew(aniSideRight, TypeAniRun::seeSideRight, false, 1, 0, -1);
  }
  AddForceHero(7);
}

// Plays the stored swipe. The move that starts sets addMoreMove back to 0, and one that is refused
// stores itself again. At an edge lane a stored swipe outward is not played, though a direct one
// may be.
void HeroController::AutoControlLast() {
  if (Modules::statusGame != StatusGame::play) return;
  switch (addMoreMove) {
    case 1:
      if (numberLaneOld != -1) MoveLeft(true);
      break;
    case 2:
      if (numberLaneOld != 1) MoveRight(true);
      break;
    case 3: MoveUp(true); break;
    case 4: MoveDown(true); break;
    default: break;
  }
}

void HeroController::SetLaneFollowItem(float pointItems) {
  const int r = bw::RoundToInt(pointItems);
  const int lane = r <= -2 ? -1 : (r >= 2 ? 1 : 0);
  numberLaneOld = numberLaneNew = lane;
  const bw::Vec3 p(static_cast<float>(lane) * moveLeftRight, transform().position().y, 0);
  transform().SetPosition(p);
  oldPointBefore = p;
}

// Runs every half second from ReStart. Open sky allows the hoverbike, a hit on a layer other than
// Default forbids it, and a Default hit leaves the setting alone. On the bonus road it stays out,
// since StartBonusRoad has switched the hoverbike off.
void HeroController::CheckCeintBlock() {
  if (Modules::statusGame != StatusGame::play || Modules::gameGuide == "YES" || Modules::useBonus) return;
  auto* physics = bw::PhysicsWorld::Current();
  if (!physics) return;
  const bw::Vec3 origin = pointCheckRay ? pointCheckRay->transform().position() : transform().position();
  auto hit = physics->Raycast(origin, {0, 1, 0});
  if (!hit) {
    Modules::SetAllowHoverbike(true);
  } else if (hit->gameObject && hit->gameObject->layer() != bw::Layers::NameToLayer("Default")) {
    Modules::SetAllowHoverbike(false);
  }
}

// Looks for the ground below the middle of the track, passing through at most six hits. Terrain
// without barrier information counts, and so does a barrier marked neverDestroy. If none is found
// the height is 0.
float HeroController::GetGroundNear() {
  auto* physics = bw::PhysicsWorld::Current();
  if (!physics) return 0;
  const int terrain = bw::Layers::NameToLayer(world::kLayerTerrain);
  bw::Vec3 origin(0, pointCheckRay ? pointCheckRay->transform().position().y : transform().position().y, 0);
  for (int i = 0; i < 6; ++i) {
    auto hit = physics->Raycast(origin, {0, -1, 0});
    if (!hit) return 0;
    auto* info = hit->gameObject ? hit->gameObject->GetComponent<BarrierInformation>() : nullptr;
    if ((hit->gameObject && hit->gameObject->layer() == terrain && !info) || (info && info->neverDestroy))
      return hit->point.y;
    // The next ray starts just under the surface that was hit, so a hit at 4 continues from 3.9
    // and does not meet the same surface again.
    origin = hit->point - bw::Vec3(0, 0.1f, 0);
  }
  return 0;
}

// Moves the chaser one step away, up to 2, so further calls at 2 change nothing.
void HeroController::UpdateFarEnemy() { Modules::distanceEnemy = std::min(Modules::distanceEnemy + 1, 2); }

void HeroController::LeaveTrackCheck() {
  if (Modules::statusGame != StatusGame::play) return;
  const bw::Vec3 p = transform().position();
  // Falling off the bonus road is no defeat: below -5 the bonus just ends, and the return keeps
  // the game over test from running.
  if (Modules::useBonus && p.y < -5) {
    SetDownBonusRoad(0);
    return;
  }
  if (p.y < -50 || p.x > 10 || p.x < -10) {
    Modules::startViewOnline = false;
    runner_calls::ResetOnlineRoom();
    // The status changes before the game over handling, so later calls stop at the first test and
    // do not end the run twice.
    Modules::statusGame = StatusGame::over;
    Modules::HandleGameOver();
  }
}
