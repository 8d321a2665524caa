#pragma once
// The chaser: replays the hero's path a fixed number of physics steps late, copies its
// actions with the same delay, slides between a near and a far place behind the hero as
// the chase distance changes, and plays its end-of-run clip.
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameTypes.h"

namespace bw {
class Animation;
class AnimationClip;
}  // namespace bw

class HeroController;

class EnemyController : public bw::Component {
  BW_COMPONENT(EnemyController, bw::Component)
 public:
  using Clip = std::shared_ptr<bw::AnimationClip>;

  bw::Handle<bw::Animation> aniEnemy;
  Clip aniRun, aniJump, aniFall, aniStan, aniAttack, aniIdleStart;
  float numEditSpeed = 0.75f;
  StatusHero mesRunAniNow = StatusHero::run;
  StatusHero mesRunAniOld = StatusHero::run;
  bw::Vec3 detalPoint{0, 0, 0};
  int timeDelayFollow = 10;
  bool playAudio = true;
  std::vector<bw::Vec3> stepHero;
  std::vector<StatusHero> aniHero;
  int speedMoveNearFar = 15;
  float pointZNear = -6;
  float pointZFar = -20;
  float pointX = 0;
  int oldDistanceEnemy = 1;
  bool mesMoveNearFar = false;
  bool overGame = false;
  bw::Handle<HeroController> myHero;
  bw::Vec3 pointNewEnemy{0, 0, 0};
  float speedMove = 1;
  float pointFinalMove = 1;
  int sightCheckMove = 1;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<EnemyController>& m);
  void Start() override;
  void FixedUpdate() override;  // the path recorder
  void Update() override;       // the follower

  void ReStart(bool firstStart);
  void SetNearFarPoint(bool newPointX);
  void ShowMesh();
  void HideMesh();
  void CallAniNew(const Clip& aniClip, StatusHero typeAni, bool loopAni, float speedMore, float speedAdd,
                  float maxSpeed);
  float CallAniMenu(const Clip& aniClip, float speedAni);
  void MoveNearFarFollow();
  void RunMoveNearFarFollow();
  void PlayAnimation();
  void ReturnRunBasic();

 private:
  bool Follows() const;  // time runs and the game is past the menu and not paused
};
