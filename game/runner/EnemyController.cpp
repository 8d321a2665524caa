/*
 * Trails the hero by replaying recorded samples of its movement. FixedUpdate queues the hero's
 * position and status in stepHero and aniHero and takes the oldest pair out as pointNewEnemy and
 * mesRunAniNow; Update eases the transform toward that point and turns a changed status into a
 * clip. The z axis is handled apart, by a slide that MoveNearFarFollow starts and
 * RunMoveNearFarFollow advances when Modules::distanceEnemy changes. ReStart has to come before a
 * chase, because it empties the queues and measures the offset that the replay subtracts.
 */
#include "game/runner/EnemyController.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerMath.h"

BW_REGISTER_COMPONENT(EnemyController)

void EnemyController::Fields(bw::FieldVisitor& v) {
  // Per-run state such as stepHero, aniHero, detalPoint and overGame is not visited here; ReStart
  // sets it up.
  v("aniEnemy", aniEnemy);
  v("aniRun", aniRun);
  v("aniJump", aniJump);
  v("aniFall", aniFall);
  v("aniStan", aniStan);
  v("aniAttack", aniAttack);
  v("aniIdleStart", aniIdleStart);
  v("numEditSpeed", numEditSpeed);
  v("timeDelayFollow", timeDelayFollow);
  v("playAudio", playAudio);
  v("speedMoveNearFar", speedMoveNearFar);
  v("pointZNear", pointZNear);
  v("pointZFar", pointZFar);
  v("pointX", pointX);
  v("oldDistanceEnemy", oldDistanceEnemy);
}

void EnemyController::RegisterMethods(bw::MethodBinder<EnemyController>& m) {
  m.Add("ShowMesh", &EnemyController::ShowMesh)
      .Add("HideMesh", &EnemyController::HideMesh)
      .Add("ReStart", &EnemyController::ReStart)
      .Add("SetNearFarPoint", &EnemyController::SetNearFarPoint);
}

void EnemyController::Start() {
  if (!aniEnemy) aniEnemy = gameObject().GetComponentInChildren<bw::Animation>(true);
  CallAniNew(aniIdleStart, StatusHero::idle, true, 1, 0, -1);
}

void EnemyController::CallAniNew(const Clip& aniClip, StatusHero typeAni, bool loopAni, float speedMore,
                                 float speedAdd, float maxSpeed) {
  bw::Animation* player = aniEnemy.get();
  if (!player || !aniClip) return;
  mesRunAniNow = typeAni;
  // With numEditSpeed 0.75, speedMore 1 and speedAdd 0.5 the speed is 1.25; a maxSpeed of 1 cuts
  // it to 1, while -1 means no cap.
  float speed = numEditSpeed * speedMore + speedAdd;
  if (maxSpeed != -1 && speed > maxSpeed) speed = maxSpeed;
  bw::AnimationState* state = player->GetState(aniClip->name);
  if (!state) {
    player->AddClip(aniClip, aniClip->name);
    state = player->GetState(aniClip->name);
    if (!state) return;
  }
  state->speed = speed;
  // Rewinding makes a repeated action start from its first frame.
  state->time = 0;
  state->wrapMode = loopAni ? bw::WrapMode::Loop : bw::WrapMode::Once;
  player->Play(aniClip->name);
}

// Leaves mesRunAniNow and the clip's time alone, and returns the seconds one pass takes: a 2
// second clip at speed 0.5 gives 4. The zero check protects that division.
float EnemyController::CallAniMenu(const Clip& aniClip, float speedAni) {
  bw::Animation* player = aniEnemy.get();
  if (!player || !aniClip || speedAni == 0) return 0;
  bw::AnimationState* state = player->GetState(aniClip->name);
  if (!state) {
    player->AddClip(aniClip, aniClip->name);
    state = player->GetState(aniClip->name);
    if (!state) return 0;
  }
  state->speed = speedAni;
  player->Play(aniClip->name);
  return aniClip->length / speedAni;
}

void EnemyController::ReStart(bool firstStart) {
  overGame = false;
  stepHero.clear();
  aniHero.clear();
  // Must precede the detalPoint measurement below, which needs the chaser at its new place. Since
  // the hero's y is copied too, the offset in y comes out as 0.
  SetNearFarPoint(true);
  bw::GameObject* hero = Modules::mainCharacter.get();
  myHero = hero ? hero->GetComponent<HeroController>() : nullptr;
  if (hero) detalPoint = hero->transform().position() - transform().position();
  if (!firstStart) CallAniNew(aniRun, StatusHero::run, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
}

void EnemyController::SetNearFarPoint(bool newPointX) {
  const float x = newPointX ? pointX : transform().position().x;
  bw::GameObject* hero = Modules::mainCharacter.get();
  const float y = hero ? hero->transform().position().y : transform().position().y;
  const bw::Vec3 p(x, y, Modules::distanceEnemy < 2 ? pointZNear : pointZFar);
  transform().SetPosition(p);
  // Moving the follow target along with the transform keeps Update from easing back to the old
  // point.
  pointNewEnemy = p;
  if (Modules::distanceEnemy < 2) ShowMesh();
  else HideMesh();
}

void EnemyController::ShowMesh() {
  // The bonus road keeps the chaser hidden, even when the distance says near.
  if (Modules::useBonus) return;
  for (auto& ch : gameObject().children()) ch->SetActive(true);
}

void EnemyController::HideMesh() {
  for (auto& ch : gameObject().children()) ch->SetActive(false);
}

bool EnemyController::Follows() const {
  if (bw::Now().timeScale == 0) return false;
  const StatusGame s = Modules::statusGame;
  return s != StatusGame::menu && s != StatusGame::start && s != StatusGame::pause;
}

void EnemyController::FixedUpdate() {
  if (!Follows()) return;
  bw::GameObject* hero = Modules::mainCharacter.get();
  if (!hero) return;
  auto* heroController = hero->GetComponent<HeroController>();
  stepHero.push_back(hero->transform().position());
  aniHero.push_back(heroController ? heroController->statusHero : StatusHero::run);
  // With a delay of 10, the tenth sample is the first to be used, so the chaser replays what the
  // hero did nine steps before. One sample goes in and one comes out per step after that.
  if (static_cast<int>(stepHero.size()) < timeDelayFollow) return;
  const bw::Vec3 d = stepHero.front() - detalPoint;
  pointNewEnemy = bw::Vec3(d.x, d.y, transform().position().z);
  // After a crash the chaser heads for the x of the hero's old point instead of the recorded one.
  if (Modules::statusGame == StatusGame::over && heroController) pointNewEnemy.x = heroController->GetOldPoint().x;
  mesRunAniNow = aniHero.front();
  stepHero.erase(stepHero.begin());
  aniHero.erase(aniHero.begin());
}

void EnemyController::Update() {
  if (!Follows()) return;
  const float dt = bw::Now().deltaTime;
  // overGame lets the ending clip start once per run; without it the clip would be rewound each
  // frame.
  if ((Modules::statusGame == StatusGame::over || Modules::statusGame == StatusGame::stop) && !overGame) {
    bw::GameObject* hero = Modules::mainCharacter.get();
    auto* h = hero ? hero->GetComponent<HeroController>() : nullptr;
    if (h) {
      if (h->statusHero == StatusHero::fallC) {
        CallAniNew(aniAttack, StatusHero::fallC, false, 1, 0, -1);
        overGame = true;
      } else if (h->statusHero == StatusHero::fallB) {
        CallAniNew(aniStan, StatusHero::fallB, false, 1, 0, -1);
        overGame = true;
      } else if (h->statusHero == StatusHero::fallA) {
        CallAniNew(aniStan, StatusHero::fallA, false, 1, 0, -1);
        overGame = true;
      }
    }
  }
  // Distance 0 means caught and starts no slide; the hero's code places the chaser itself in that
  // case.
  if (Modules::distanceEnemy != oldDistanceEnemy && Modules::distanceEnemy != 0) {
    oldDistanceEnemy = Modules::distanceEnemy;
    MoveNearFarFollow();
  }
  RunMoveNearFarFollow();
  const bw::Vec3 pos = transform().position();
  // Uses the z left by the slide just above, so following in x and y does not undo it.
  const bw::Vec3 target(pointNewEnemy.x, pointNewEnemy.y, pos.z);
  // Covers 40% of the gap in a 0.02 s frame; from 0.05 s on, the cap at 1 lands on the target
  // instead of passing it.
  const float f = std::min(20 * dt, 1.0f);
  transform().SetPosition(pos + (target - pos) * f);
  if (mesRunAniNow != mesRunAniOld && Modules::statusGame == StatusGame::play) {
    PlayAnimation();
    mesRunAniOld = mesRunAniNow;
  }
  ReturnRunBasic();
}

void EnemyController::MoveNearFarFollow() {
  speedMove = static_cast<float>(speedMoveNearFar) * Modules::speedGame;
  if (oldDistanceEnemy == 2) {
    if (playAudio) Modules::PlayAudioClipFree(Modules::audioPoFar, false);
    pointFinalMove = pointZFar;
    sightCheckMove = -1;
  } else if (oldDistanceEnemy == 1) {
    if (playAudio) Modules::PlayAudioClipFree(Modules::audioPoNear, false);
    pointFinalMove = pointZNear;
    sightCheckMove = 1;
    ShowMesh();
  }
  mesMoveNearFar = true;
}

void EnemyController::RunMoveNearFarFollow() {
  if (!mesMoveNearFar) return;
  const bw::Vec3 pos = transform().position();
  const bw::Vec3 next = MoveTowards(pos, {pos.x, pos.y, pointFinalMove}, speedMove * bw::Now().deltaTime);
  transform().SetPosition(next);
  // The sign turns both directions into one arrival test. Going from -6 to -20 it starts at -14 *
  // -1 = 14 and reaches 0 at the goal.
  if ((pointFinalMove - next.z) * static_cast<float>(sightCheckMove) <= 0) {
    mesMoveNearFar = false;
    // Hidden on arrival and not at the start, so the chaser is seen dropping back.
    if (oldDistanceEnemy == 2) HideMesh();
  }
}

void EnemyController::PlayAnimation() {
  switch (mesRunAniNow) {
    case StatusHero::fall: CallAniNew(aniFall, StatusHero::fall, false, 1, 0, -1); break;
    case StatusHero::jump: CallAniNew(aniJump, StatusHero::jump, false, 1, 0, -1); break;
    case StatusHero::run:
      CallAniNew(aniRun, StatusHero::run, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
      break;
    default: break;
  }
}

void EnemyController::ReturnRunBasic() {
  if (Modules::statusGame == StatusGame::over) return;
  bw::Animation* player = aniEnemy.get();
  if (player && player->isPlaying()) return;
  // A finished fall clip is not restarted; the chaser waits for the delayed status to change.
  if (mesRunAniNow == StatusHero::fall) return;
  PlayAnimation();
}
