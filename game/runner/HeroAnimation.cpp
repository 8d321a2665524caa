// The hero's clips: the one entry point that plays a run clip and its speed rule, the
// menu entry point, the checks of what the clip on screen allows, the return to the run
// clip, and the clip tables of every action and power-up combination.
#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/base/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/runner/HeroController.h"
#include "game/runner/ShadowFixed.h"

namespace {
// The balloon is not counted here; ReturnRunBasic handles it through statusGame.
bool InFlight() { return Modules::useJumper || Modules::useRocket || Modules::useCable; }
}  // namespace

// A maxSpeed of -1 means no cap. With numSpeedAni 1, speedMore 1.75 and speedAdd 0 the result is
// 1.75, or 1.5 under a cap of 1.5. The cap never raises a slower speed.
float HeroController::ClipSpeed(float speedMore, float speedAdd, float maxSpeed) const {
  float speed = numSpeedAni * speedMore + speedAdd;
  if (maxSpeed != -1 && maxSpeed < speed) speed = maxSpeed;
  return speed;
}

HeroClip HeroController::PickClip(const HeroClipList& list) {
  // CallAniNew ignores a null clip, so an empty list leaves the present clip playing.
  if (list.empty()) return nullptr;
  // Relies on Range leaving out its upper end: three clips must give 0, 1 or 2.
  return list[static_cast<std::size_t>(bw::CurrentRandom().Range(0, static_cast<int>(list.size())))];
}

// Starts a clip from its beginning and records its kind in mesAniRunNow, which the CheckAni
// methods read. Without a player or a clip it returns before touching that kind, so the record
// still describes what was started last.
void HeroController::CallAniNew(const HeroClip& aniClip, TypeAniRun typeAni, bool loopAni, float speedMore,
                                float speedAdd, float maxSpeed) {
  bw::Animation* player = aniHero.get();
  if (!player || !aniClip) return;
  mesAniRunNow = typeAni;
  // A clip is added to the player under its own name the first time it is needed; later calls find
  // its state.
  bw::AnimationState* state = player->GetState(aniClip->name);
  if (!state) {
    player->AddClip(aniClip, aniClip->name);
    state = player->GetState(aniClip->name);
    if (!state) return;
  }
  state->speed = ClipSpeed(speedMore, speedAdd, maxSpeed);
  state->time = 0;
  // A clip played once stops by itself, and ReturnRunBasic waits for that stop before going back
  // to the run. A looped clip has to be replaced by another call.
  state->wrapMode = loopAni ? bw::WrapMode::Loop : bw::WrapMode::Once;
  player->Play(aniClip->name);
}

// Plays a clip for the menu and returns how many seconds it takes: a clip of 2 seconds at speed
// 0.5 gives 4. It leaves mesAniRunNow as it was, and returns 0 when nothing could be played.
float HeroController::CallAniMenu(const HeroClip& aniClip, float speedAni, bool loopAni) {
  bw::Animation* player = aniHero.get();
  // A speed of 0 would never finish: nothing to play, no time to wait.
  if (!player || !aniClip || speedAni == 0) return 0;
  bw::AnimationState* state = player->GetState(aniClip->name);
  if (!state) {
    player->AddClip(aniClip, aniClip->name);
    state = player->GetState(aniClip->name);
    if (!state) return 0;
  }
  state->speed = speedAni;
  state->wrapMode = loopAni ? bw::WrapMode::Loop : bw::WrapMode::Once;
  // The position is saved and put back around Play, so the clip carries on from where it was
  // instead of restarting as in CallAniNew.
  const float t = state->time;
  player->Play(aniClip->name);
  state->time = t;
  return aniClip->length / speedAni;
}

// Strips the hero for display in steps: 0 keeps everything, 1 removes the body and the collider, 2
// or more removes the shadow as well.
void HeroController::SetupShowMenu(int indexValue) {
  onlyShowMenu = indexValue;
  if (indexValue >= 1) {
    if (auto* body = Body()) world().Destroy(body);
    if (myCollider) world().Destroy(myCollider.get());
  }
  if (indexValue >= 2)
    if (auto* shadow = GetComponent<ShadowFixed>()) world().Destroy(shadow);
}

bool HeroController::CheckAniRunBasic() const { return IsRunKind(mesAniRunNow); }
// A jump or fall clip must not be cut short by an automatic return to the run.
bool HeroController::CheckAniAllowReturnRun() const { return !IsJumpOrFallKind(mesAniRunNow); }
// A fall clip does not forbid a jump here, whereas CheckAniAllowReturnRun refuses both kinds.
bool HeroController::CheckAniAllowJump() const { return !IsJumpKind(mesAniRunNow) && !InFlight(); }
bool HeroController::CheckAniAllowDown() const { return !InFlight(); }
bool HeroController::CheckAniAllowSkis() const { return !Modules::useSkis && !InFlight(); }

// Decides what follows a clip that has ended, by game state: the balloon ride, the end of the run,
// or ordinary play. While a clip is still playing it changes nothing.
void HeroController::ReturnRunBasic() {
  bw::Animation* player = aniHero.get();
  // A missing player counts as not playing, so the state changes below still happen without one.
  const bool playing = player && player->isPlaying();
  if (Modules::statusGame == StatusGame::flyScene &&
      (mesAniRunNow == TypeAniRun::balloonUp || mesAniRunNow == TypeAniRun::balloonDown) && !playing) {
    // The descent leads back to the run and to normal play. The ascent leads to the looping driver
    // clip and starts the flight.
    if (mesAniRunNow == TypeAniRun::balloonDown) {
      SetReturnRunBasic(true);
      Modules::statusGame = StatusGame::play;
    } else {
      CallAniNew(aniDriver, TypeAniRun::balloonDriver, true, 1, 0, Modules::maxSpeedAni);
      FlyBalloon();
    }
    // Leaves here because statusGame may just have become play, which the last test would
    // otherwise act on in the same call.
    return;
  }
  if (Modules::statusGame == StatusGame::over && statusHero == StatusHero::fallB && !playing) {
    ShowPanelCrack();
    return;
  }
  // Run clips loop and are excluded; this catches finished one-shot clips such as a side move.
  if (Modules::statusGame == StatusGame::play && !CheckAniRunBasic() && !playing) SetReturnRunBasic(true);
}

// Plays the clip for typeAniRun, the run the hero should be in, while mesAniRunNow is the kind
// last started. The two differ during a jump or a side move, and this call brings them together
// again. Any kind that is not listed leaves the clip alone.
void HeroController::PlayRunClip() {
  HeroClip clip;
  switch (typeAniRun) {
    case TypeAniRun::runNormal: clip = aniRunNormal; break;
    case TypeAniRun::runMagnet: clip = aniRunMagnet; break;
    case TypeAniRun::runSkis: clip = aniRunSkis; break;
    case TypeAniRun::runSkisMagnet: clip = aniRunSkisMagnet; break;
    case TypeAniRun::runRocket: clip = aniRunRocket; break;
    case TypeAniRun::runRocketMagnet: clip = aniRunRocketMagnet; break;
    case TypeAniRun::runCable: clip = aniRunCable; break;
    case TypeAniRun::runCableMagnet: clip = aniRunCableMagnet; break;
    case TypeAniRun::runJumper: clip = aniRunJumper; break;
    default: return;
  }
  // Run clips take the extra speed and the cap from Modules; side, jump, down and fall clips use
  // neither.
  CallAniNew(clip, typeAniRun, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
}

// Brings the hero back to the run clip. With autoReturn a jump or fall clip is left to continue;
// without it the return is forced.
void HeroController::SetReturnRunBasic(bool autoReturn) {
  // ResetDown stands first, so it runs even when overBonusRoad is set. If it answers true, the
  // return goes no further.
  if (ResetDown(true, true) || overBonusRoad) return;
  if (autoReturn && !CheckAniAllowReturnRun()) return;
  // The clip that calls the skis has its own ending: it also removes the slow-down, and it leaves
  // without showing skisHide or calling AutoControlLast.
  if (mesAniRunNow == TypeAniRun::callSkis) {
    if (typeAniRun == TypeAniRun::runSkisMagnet)
      CallAniNew(aniRunSkisMagnet, TypeAniRun::runSkisMagnet, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
    else if (typeAniRun == TypeAniRun::runSkis)
      CallAniNew(aniRunSkis, TypeAniRun::runSkis, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
    RemoveSpeedSlow();
    statusHero = StatusHero::run;
    return;
  }
  PlayRunClip();
  // Only the two ski runs show this object again.
  if ((typeAniRun == TypeAniRun::runSkis || typeAniRun == TypeAniRun::runSkisMagnet) && skisHide)
    skisHide->SetActive(true);
  statusHero = StatusHero::run;
  AutoControlLast();
}

// Picks a fall clip for the four ground runs, provided that clip is set.
void HeroController::SetAniFalling() {
  if (aniFallNormal && typeAniRun == TypeAniRun::runNormal)
    CallAniNew(aniFallNormal, TypeAniRun::fallNormal, false, 1, 0, -1);
  else if (aniFallMagnet && typeAniRun == TypeAniRun::runMagnet)
    CallAniNew(aniFallMagnet, TypeAniRun::fallMagnet, false, 1, 0, -1);
  else if (aniFallSkis && typeAniRun == TypeAniRun::runSkis)
    CallAniNew(aniFallSkis, TypeAniRun::fallSkis, false, 1, 0, -1);
  else if (aniFallSkisMagnet && typeAniRun == TypeAniRun::runSkisMagnet)
    CallAniNew(aniFallSkisMagnet, TypeAniRun::fallSkisMagnet, false, 1, 0, -1);
  // Set even when no clip matched, so the hero counts as falling whatever is on screen.
  statusHero = StatusHero::fall;
}

// Works the run kind out afresh from the power-up flags, which drops any flight kind. Both flags
// must be tested first, or skis with a magnet would end as plain skis. No clip is started here.
void HeroController::SetAniAfterFall() {
  if (Modules::useSkis && Modules::useMagnet) typeAniRun = TypeAniRun::runSkisMagnet;
  else if (Modules::useSkis) typeAniRun = TypeAniRun::runSkis;
  else if (Modules::useMagnet) typeAniRun = TypeAniRun::runMagnet;
  else typeAniRun = TypeAniRun::runNormal;
}

// Chooses clip and kind together, so that mesAniRunNow matches what is played: a left move in
// runSkis gives aniLeftSkis and moveSkisLeft. The jumper run is not listed, so a side move there
// keeps its run clip.
void HeroController::PlaySideClip(bool moveLeft) {
  HeroClip clip;
  TypeAniRun kind = TypeAniRun::none;
  switch (typeAniRun) {
    case TypeAniRun::runNormal:
      clip = moveLeft ? aniLeftNormal : aniRightNormal;
      kind = moveLeft ? TypeAniRun::moveNormalLeft : TypeAniRun::moveNormalRight;
      break;
    case TypeAniRun::runMagnet:
      clip = moveLeft ? aniLeftMagnet : aniRightMagnet;
      kind = moveLeft ? TypeAniRun::moveMagnetLeft : TypeAniRun::moveMagnetRight;
      break;
    case TypeAniRun::runSkis:
      clip = moveLeft ? aniLeftSkis : aniRightSkis;
      kind = moveLeft ? TypeAniRun::moveSkisLeft : TypeAniRun::moveSkisRight;
      break;
    case TypeAniRun::runSkisMagnet:
      clip = moveLeft ? aniLeftSkisMagnet : aniRightSkisMagnet;
      kind = moveLeft ? TypeAniRun::moveSkisMagnetLeft : TypeAniRun::moveSkisMagnetRight;
      break;
    case TypeAniRun::runRocket:
      clip = moveLeft ? aniLeftRocket : aniRightRocket;
      kind = moveLeft ? TypeAniRun::moveRocketLeft : TypeAniRun::moveRocketRight;
      break;
    case TypeAniRun::runRocketMagnet:
      clip = moveLeft ? aniLeftRocketMagnet : aniRightRocketMagnet;
      kind = moveLeft ? TypeAniRun::moveRocketMagnetLeft : TypeAniRun::moveRocketMagnetRight;
      break;
    case TypeAniRun::runCable:
      // The cable runs hold a list of clips for each side and take one at random; the other runs
      // have a single clip per side.
      clip = PickClip(moveLeft ? aniLeftCable : aniRightCable);
      kind = moveLeft ? TypeAniRun::moveCableLeft : TypeAniRun::moveCableRight;
      break;
    case TypeAniRun::runCableMagnet:
      clip = PickClip(moveLeft ? aniLeftCableMagnet : aniRightCableMagnet);
      kind = moveLeft ? TypeAniRun::moveCableMagnetLeft : TypeAniRun::moveCableMagnetRight;
      break;
    default: return;
  }
  // Played once at three quarters of numSpeedAni, without a cap.
  CallAniNew(clip, kind, false, 0.75f, 0, -1);
}

// Picks a random jump clip by run kind and power. Flight runs have none and fall through to the
// default.
void HeroController::PlayJumpClip() {
  const bool power = Modules::usePower;
  switch (typeAniRun) {
    case TypeAniRun::runNormal:
      // The power jumps of the normal and magnet runs loop at double speed, so they never end by
      // themselves and ReturnRunBasic does not replace them. The ski versions play once at 1.75.
      if (power) CallAniNew(PickClip(aniJumpPower), TypeAniRun::jumpPower, true, 2, 0, -1);
      else CallAniNew(PickClip(aniJumpNormal), TypeAniRun::jumpNormal, false, 1.75f, 0, -1);
      break;
    case TypeAniRun::runMagnet:
      if (power) CallAniNew(PickClip(aniJumpMagnetPower), TypeAniRun::jumpMagnetPower, true, 2, 0, -1);
      else CallAniNew(PickClip(aniJumpMagnet), TypeAniRun::jumpMagnet, false, 1.75f, 0, -1);
      break;
    case TypeAniRun::runSkis:
      if (power) CallAniNew(PickClip(aniJumpSkisPower), TypeAniRun::jumpSkisPower, false, 1.75f, 0, -1);
      else CallAniNew(PickClip(aniJumpSkis), TypeAniRun::jumpSkis, false, 1.75f, 0, -1);
      break;
    case TypeAniRun::runSkisMagnet:
      if (power)
        CallAniNew(PickClip(aniJumpSkisMagnetPower), TypeAniRun::jumpSkisMagnetPower, false, 1.75f, 0, -1);
      else CallAniNew(PickClip(aniJumpSkisMagnet), TypeAniRun::jumpSkisMagnet, false, 1.75f, 0, -1);
      break;
    default: break;
  }
}

// Like the jump, this covers the four ground runs, and an empty list leaves the current clip
// running.
void HeroController::PlayDownClip() {
  switch (typeAniRun) {
    case TypeAniRun::runNormal: CallAniNew(PickClip(aniDownNormal), TypeAniRun::downNormal, false, 1, 0, -1); break;
    case TypeAniRun::runMagnet: CallAniNew(PickClip(aniDownMagnet), TypeAniRun::downMagnet, false, 1, 0, -1); break;
    case TypeAniRun::runSkis: CallAniNew(PickClip(aniDownSkis), TypeAniRun::downSkis, false, 1, 0, -1); break;
    case TypeAniRun::runSkisMagnet:
      CallAniNew(PickClip(aniDownSkisMagnet), TypeAniRun::downSkisMagnet, false, 1, 0, -1);
      break;
    default: break;
  }
}

// Moves typeAniRun to its magnet twin, for example runSkis to runSkisMagnet, and then restarts the
// run clip. A run that already has the magnet, or the jumper run, returns early, so its clip is
// not restarted.
void HeroController::SetAniAddMagnet() {
  switch (typeAniRun) {
    case TypeAniRun::runNormal: typeAniRun = TypeAniRun::runMagnet; break;
    case TypeAniRun::runSkis: typeAniRun = TypeAniRun::runSkisMagnet; break;
    case TypeAniRun::runRocket: typeAniRun = TypeAniRun::runRocketMagnet; break;
    case TypeAniRun::runCable: typeAniRun = TypeAniRun::runCableMagnet; break;
    default: return;
  }
  // PlayRunClip reads typeAniRun, so the switch above has to come first.
  ResetDown(false, false);
  PlayRunClip();
}

// The reverse of SetAniAddMagnet: the other power-up stays, so runCableMagnet becomes runCable.
void HeroController::SetAniRemoveMagnet() {
  switch (typeAniRun) {
    case TypeAniRun::runMagnet: typeAniRun = TypeAniRun::runNormal; break;
    case TypeAniRun::runSkisMagnet: typeAniRun = TypeAniRun::runSkis; break;
    case TypeAniRun::runRocketMagnet: typeAniRun = TypeAniRun::runRocket; break;
    case TypeAniRun::runCableMagnet: typeAniRun = TypeAniRun::runCable; break;
    default: return;
  }
  ResetDown(false, false);
  PlayRunClip();
}

// Keeps the magnet: runSkisMagnet becomes runMagnet. Flight runs are left as they are, because
// skis play no part in their kinds.
void HeroController::SetAniRemoveSkis() {
  switch (typeAniRun) {
    case TypeAniRun::runSkis: typeAniRun = TypeAniRun::runNormal; break;
    case TypeAniRun::runSkisMagnet: typeAniRun = TypeAniRun::runMagnet; break;
    default: return;
  }
  ResetDown(false, false);
  PlayRunClip();
}
