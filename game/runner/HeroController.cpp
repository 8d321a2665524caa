/*
 * Ties the hero to the engine and drives him frame by frame. Fields exposes his data under string
 * keys, and RegisterMethods publishes the methods that can be called by name, which the delayed
 * calls in the crash code depend on. Awake and Start find the animation and measure the standing
 * collider before the first Update. Update then advances lane change, jump, push back and balloon
 * flight one step each, all working on the same run state that input and contacts change. The
 * small lookups at the end find the body, camera and chaser anew on each call, so callers must
 * expect null.
 */
#include "game/runner/HeroController.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/image/Sprite.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/runner/CameraController.h"
#include "game/runner/EnemyController.h"

BW_REGISTER_COMPONENT(HeroController)

void HeroController::Fields(bw::FieldVisitor& v) {
  // Each entry pairs a string key with the member of the same name, so a renamed member needs its
  // key considered too. The visitor isn't given listCollCheck, landedBalloon or the three gate
  // members, so nothing that works through this list sees them.
  v("idHero", idHero);
  v("codeBody", codeBody);
  v("costHero", costHero);
  v("noteHero", noteHero);
  v("iconSale", iconSale);
  v("listObjectHide", listObjectHide);
  v("modelIdelStun", modelIdelStun);
  v("modelIdelWin", modelIdelWin);
  v("modelIdelLose", modelIdelLose);
  // From here to myCollider come the tuning values, which the moves read as settings; the header
  // holds their defaults.
  v("numSpeedAni", numSpeedAni);
  v("numSpeedAct", numSpeedAct);
  v("moveLeftRight", moveLeftRight);
  v("speedMoveLeftRight", speedMoveLeftRight);
  v("speedMoveBack", speedMoveBack);
  v("jumpNormalHeight", jumpNormalHeight);
  v("speedJumpNormal", speedJumpNormal);
  v("jumpPowerHeight", jumpPowerHeight);
  v("speedJumpPower", speedJumpPower);
  v("jumpRocketHeight", jumpRocketHeight);
  v("speedJumpRocket", speedJumpRocket);
  v("jumpJumperHeight", jumpJumperHeight);
  v("speedJumpJumper", speedJumpJumper);
  v("jumpCableHeight", jumpCableHeight);
  v("speedJumpCable", speedJumpCable);
  v("jumpBonusHeight", jumpBonusHeight);
  v("speedJumpBonus", speedJumpBonus);
  v("balloonHeight", balloonHeight);
  v("speedBalloonFly", speedBalloonFly);
  v("pointCheckRay", pointCheckRay);
  v("pointShowHero", pointShowHero);
  v("mySkis", mySkis);
  v("myCollider", myCollider);
  // From here on the entries are run state, so a visitor sees the hero as he is at that moment and
  // not just his setup.
  v("statusHero", statusHero);
  v("onlyShowMenu", onlyShowMenu);
  v("numberLaneOld", numberLaneOld);
  v("numberLaneNew", numberLaneNew);
  v("oldPointBefore", oldPointBefore);
  v("mesStartMove", mesStartMove);
  v("doneMoveLeftRight", doneMoveLeftRight);
  v("stopMoveLeftRight", stopMoveLeftRight);
  v("sightCheckMove", sightCheckMove);
  v("speedMove", speedMove);
  v("mesStartJump", mesStartJump);
  v("doneJumpHero", doneJumpHero);
  v("speedJump", speedJump);
  v("maxHeightJump", maxHeightJump);
  v("timeBeginJump", timeBeginJump);
  v("timeLerpJump", timeLerpJump);
  v("checkFalling", checkFalling);
  v("timeFallJumper", timeFallJumper);
  v("countTimeFallJumper", countTimeFallJumper);
  v("timeFallPower", timeFallPower);
  v("countTimeFallPower", countTimeFallPower);
  v("timeFallNormal", timeFallNormal);
  v("countTimeFallNormal", countTimeFallNormal);
  v("isDown", isDown);
  v("mesStartBack", mesStartBack);
  v("doneBackHero", doneBackHero);
  v("speedBack", speedBack);
  v("sightCheckBack", sightCheckBack);
  v("handleJumpSkisWall", handleJumpSkisWall);
  v("addMoreMove", addMoreMove);
  // Start measures these three again from myCollider, so a value set through the visitor lasts
  // only when there is no collider.
  v("originScaleY", originScaleY);
  v("originScaleX", originScaleX);
  v("originPointY", originPointY);
  v("typeAniRun", typeAniRun);
  v("mesAniRunNow", mesAniRunNow);
  v("typeCollider", typeCollider);
  v("checkEnterExitCol", checkEnterExitCol);
  v("hideMeshBonus", hideMeshBonus);
  v("overBonusRoad", overBonusRoad);
  v("valueChallenge", valueChallenge);
  v("indexChallenge", indexChallenge);
  v("itemCamera", itemCamera);
  v("skisHide", skisHide);
  v("skisNow", skisNow);
  v("myHotAirBalloon", myHotAirBalloon);
  v("speedFlying", speedFlying);
  v("timeFlying", timeFlying);
  v("runTimeFlying", runTimeFlying);
  v("isFlying", isFlying);
  v("mesFlyBalloon", mesFlyBalloon);
  // May be left empty, as Awake then looks for the animation among the children.
  v("aniHero", aniHero);
  v("aniIdleMenu", aniIdleMenu);
  v("aniActionMenu", aniActionMenu);
  v("aniOhNoMenu", aniOhNoMenu);
  v("aniRunNormal", aniRunNormal);
  v("aniRunMagnet", aniRunMagnet);
  v("aniRunSkis", aniRunSkis);
  v("aniRunSkisMagnet", aniRunSkisMagnet);
  v("aniRunRocket", aniRunRocket);
  v("aniRunRocketMagnet", aniRunRocketMagnet);
  v("aniRunCable", aniRunCable);
  v("aniRunCableMagnet", aniRunCableMagnet);
  v("aniRunJumper", aniRunJumper);
  v("aniRunBonus", aniRunBonus);
  // The eight jump entries are lists, unlike the run clips above. PickClip takes one clip of a
  // list at random and yields none from an empty list.
  v("aniJumpNormal", aniJumpNormal);
  v("aniJumpPower", aniJumpPower);
  v("aniJumpMagnet", aniJumpMagnet);
  v("aniJumpMagnetPower", aniJumpMagnetPower);
  v("aniJumpSkis", aniJumpSkis);
  v("aniJumpSkisPower", aniJumpSkisPower);
  v("aniJumpSkisMagnet", aniJumpSkisMagnet);
  v("aniJumpSkisMagnetPower", aniJumpSkisMagnetPower);
  v("aniFallNormal", aniFallNormal);
  v("aniFallMagnet", aniFallMagnet);
  v("aniFallSkis", aniFallSkis);
  v("aniFallSkisMagnet", aniFallSkisMagnet);
  v("aniFallRocket", aniFallRocket);
  v("aniFallCable", aniFallCable);
  v("aniFallJumper", aniFallJumper);
  v("aniLeftNormal", aniLeftNormal);
  v("aniLeftMagnet", aniLeftMagnet);
  v("aniLeftSkis", aniLeftSkis);
  v("aniLeftSkisMagnet", aniLeftSkisMagnet);
  v("aniLeftRocket", aniLeftRocket);
  v("aniLeftRocketMagnet", aniLeftRocketMagnet);
  // Cable side moves hold lists, while the other side moves hold a single clip; the type in the
  // header decides which kind of value the visitor gets.
  v("aniLeftCable", aniLeftCable);
  v("aniLeftCableMagnet", aniLeftCableMagnet);
  v("aniRightNormal", aniRightNormal);
  v("aniRightMagnet", aniRightMagnet);
  v("aniRightSkis", aniRightSkis);
  v("aniRightSkisMagnet", aniRightSkisMagnet);
  v("aniRightRocket", aniRightRocket);
  v("aniRightRocketMagnet", aniRightRocketMagnet);
  v("aniRightCable", aniRightCable);
  v("aniRightCableMagnet", aniRightCableMagnet);
  v("aniDownNormal", aniDownNormal);
  v("aniDownMagnet", aniDownMagnet);
  v("aniDownSkis", aniDownSkis);
  v("aniDownSkisMagnet", aniDownSkisMagnet);
  v("aniCallSkis", aniCallSkis);
  v("aniMoveUp", aniMoveUp);
  v("aniMoveDown", aniMoveDown);
  v("aniDriver", aniDriver);
  v("aniSideLeft", aniSideLeft);
  v("aniSideRight", aniSideRight);
  // OnCollisionEnter picks among these four by the side of the wall and by whether the magnet is
  // in use.
  v("aniLeftSkisWall", aniLeftSkisWall);
  v("aniRightSkisWall", aniRightSkisWall);
  v("aniLeftSkisWallMagnet", aniLeftSkisWallMagnet);
  v("aniRightSkisWallMagnet", aniRightSkisWallMagnet);
  // ColliderWithBarrier picks one of these four by the kind of fall; aniDieBack also serves for
  // the end of the bonus road.
  v("aniDieFront", aniDieFront);
  v("aniDieBack", aniDieBack);
  v("aniDieBackScene", aniDieBackScene);
  v("aniDieCatch", aniDieCatch);
}

void HeroController::RegisterMethods(bw::MethodBinder<HeroController>& m) {
  // These strings are the names Invoke is given, such as "UpdateFarEnemy", "ShowBoxSaveMe" and
  // "CheckEffectBonusDone". The compiler can't check them against each other, so a rename must
  // change both places. RemoveMagnetItem and RemoveSkisItem take a bool and SetDownBonusRoad an
  // int; the rest take no argument.
  m.Add("UpdateFarEnemy", &HeroController::UpdateFarEnemy)
      .Add("CheckCeintBlock", &HeroController::CheckCeintBlock)
      .Add("ShowBoxSaveMe", &HeroController::ShowBoxSaveMe)
      .Add("ShowPanelCrack", &HeroController::ShowPanelCrack)
      .Add("SetStopGame", &HeroController::SetStopGame)
      .Add("UpdateXPoint", &HeroController::UpdateXPoint)
      .Add("AudoHideChallenge", &HeroController::AudoHideChallenge)
      .Add("RemoveGuide", &HeroController::RemoveGuide)
      .Add("RemovePowerItem", &HeroController::RemovePowerItem)
      .Add("RemoveMagnetItem", &HeroController::RemoveMagnetItem)
      .Add("RemoveXPointItem", &HeroController::RemoveXPointItem)
      .Add("RemoveSkisItem", &HeroController::RemoveSkisItem)
      .Add("UseSkis", &HeroController::UseSkis)
      .Add("RebornSkis", &HeroController::RebornSkis)
      .Add("ReStart", &HeroController::ReStart)
      .Add("ResetStatus", &HeroController::ResetStatus)
      .Add("ResetItemUse", &HeroController::ResetItemUse)
      .Add("FlyBalloon", &HeroController::FlyBalloon)
      .Add("DestroyBalloon", &HeroController::DestroyBalloon)
      .Add("CheckEffectBonusDone", &HeroController::CheckEffectBonusDone)
      .Add("SetBackObjectFollow", &HeroController::SetBackObjectFollow)
      .Add("SetDownBonusRoad", &HeroController::SetDownBonusRoad);
}

void HeroController::Awake() {
  // An animation that is already assigned is kept; the search is only a fallback, and aniHero
  // stays empty if it finds nothing.
  if (!aniHero) aniHero = bw::Handle<bw::Animation>(gameObject().GetComponentInChildren<bw::Animation>(true));
}

void HeroController::Start() {
  if (myCollider) {
    const auto& t = myCollider->transform();
    originScaleY = t.localScale().y;
    originScaleX = t.localScale().x;
    originPointY = t.localPosition().y;
  }
}

void HeroController::Update() {
  // Only a menu hero or a stopped run halts the steps. A run that is over still passes, so the
  // push back begun by a crash can play out.
  if (onlyShowMenu >= 1 || Modules::statusGame == StatusGame::stop) return;
  ReturnRunBasic();
  LaneChangeStep();
  RiseStep();
  PushBackStep();
  RunFlyBalloon();
  // A physics engine may put a resting body to sleep and leave it out of the simulation. Waking it
  // in every frame that gets this far keeps the hero taking part.
  if (auto* body = Body(); body && body->IsSleeping()) body->WakeUp();
  LeaveTrackCheck();
}

// Null when the object has no Rigidbody, which is why Update tests the result before using it.
bw::Rigidbody* HeroController::Body() const { return gameObject().GetComponent<bw::Rigidbody>(); }

namespace {
bw::GameObject* MainCameraObject(bw::World& w) { return w.FindWithTag("MainCamera"); }
}  // namespace

// Prefers the controller on the object tagged MainCamera. If there is no such object, or it
// carries no CameraController, the first one found in the world is used; the result can still be
// null.
CameraController* HeroController::MainCameraController() const {
  if (bw::GameObject* cam = MainCameraObject(world()))
    if (auto* c = cam->GetComponent<CameraController>()) return c;
  return world().FindObjectOfType<CameraController>();
}

// The chaser of this run is the main page's copy of its template.
EnemyController* HeroController::Chaser() const { return RunLinks::Chaser(); }
