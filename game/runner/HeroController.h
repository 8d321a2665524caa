#pragma once
// The hero of a run: lanes and moves, the clip rules, contacts and crashes, pickups and
// power-ups, the balloon, the bonus road and the camera gates. One component; its work
// is split by job over HeroMoves.cpp, HeroAnimation.cpp, HeroCollisions.cpp,
// HeroPowerUps.cpp and HeroFlight.cpp.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameTypes.h"
#include "game/runner/TypeAniRun.h"

namespace bw {
class Animation;
class AnimationClip;
class Collider;
class GameObject;
class Rigidbody;
class Sprite;
struct Collision;
}  // namespace bw

class CameraController;
class EnemyController;

using HeroClip = std::shared_ptr<bw::AnimationClip>;
using HeroClipList = std::vector<HeroClip>;

// The hero's solid collider in one posture: the local scale y and position y of the
// object that holds it. Standing and rolling are two such profiles; a roll switches
// between them once, at its start and at its end.
struct ColliderProfile {
  float scaleY = 1;
  float pointY = 0.5f;
};

class HeroController : public bw::Component {
  BW_COMPONENT(HeroController, bw::Component)
 public:
  // ---- identity and menu use (template) ----
  std::string idHero = "001";
  std::string codeBody = "N01";
  float costHero = 10000;
  int noteHero = 0;
  std::shared_ptr<bw::Sprite> iconSale;
  std::vector<bw::Handle<bw::GameObject>> listObjectHide;
  bw::Handle<bw::GameObject> modelIdelStun, modelIdelWin, modelIdelLose;

  // ---- tuning (template) ----
  float numSpeedAni = 3;
  float numSpeedAct = 2;
  float moveLeftRight = 5;
  float speedMoveLeftRight = 1;
  float speedMoveBack = 1;
  float jumpNormalHeight = 5, speedJumpNormal = 1;
  float jumpPowerHeight = 7, speedJumpPower = 1;
  float jumpRocketHeight = 20, speedJumpRocket = 1;
  float jumpJumperHeight = 20, speedJumpJumper = 1;
  float jumpCableHeight = 20, speedJumpCable = 1;
  float jumpBonusHeight = 10, speedJumpBonus = 1;
  float balloonHeight = 100, speedBalloonFly = 1;
  bw::Handle<bw::GameObject> pointCheckRay;
  bw::Handle<bw::GameObject> pointShowHero;
  bw::Handle<bw::GameObject> mySkis;
  bw::Handle<bw::GameObject> myCollider;

  // ---- run state ----
  StatusHero statusHero = StatusHero::run;
  int onlyShowMenu = 0;
  int numberLaneOld = 0;
  int numberLaneNew = 0;
  bw::Vec3 oldPointBefore{0, 0, 0};
  bool mesStartMove = false;
  bool doneMoveLeftRight = true;
  bool stopMoveLeftRight = false;
  int sightCheckMove = 1;
  float speedMove = 1;
  bool mesStartJump = false;
  bool doneJumpHero = true;
  float speedJump = 1;
  float maxHeightJump = 100;
  float timeBeginJump = 0;
  float timeLerpJump = 100;
  bool checkFalling = false;
  float timeFallJumper = 2, countTimeFallJumper = 0;
  float timeFallPower = 0.3f, countTimeFallPower = 0;
  float timeFallNormal = 0.2f, countTimeFallNormal = 0;
  bool isDown = false;
  bool mesStartBack = false;
  bool doneBackHero = true;
  float speedBack = 1;
  int sightCheckBack = 1;
  int handleJumpSkisWall = 0;
  int addMoreMove = 0;
  std::vector<bw::Handle<bw::Collider>> listCollCheck;
  float originScaleY = 1, originScaleX = 1, originPointY = 0.5f;
  TypeAniRun typeAniRun = TypeAniRun::runNormal;
  TypeAniRun mesAniRunNow = TypeAniRun::runNormal;
  TypeCollider typeCollider = TypeCollider::front;
  bw::Handle<bw::GameObject> checkEnterExitCol;  // the object the hero stands on
  bool hideMeshBonus = false;
  bool overBonusRoad = false;
  std::string valueChallenge;
  int indexChallenge = -1;
  bw::Handle<bw::GameObject> itemCamera, skisHide, skisNow, myHotAirBalloon;
  float speedFlying = 1;
  float timeFlying = 0;
  float runTimeFlying = 0;
  bool isFlying = false;
  bool mesFlyBalloon = false;

  // ---- clips ----
  bw::Handle<bw::Animation> aniHero;
  HeroClip aniIdleMenu, aniActionMenu, aniOhNoMenu;
  HeroClip aniRunNormal, aniRunMagnet, aniRunSkis, aniRunSkisMagnet, aniRunRocket, aniRunRocketMagnet,
      aniRunCable, aniRunCableMagnet, aniRunJumper, aniRunBonus;
  HeroClipList aniJumpNormal, aniJumpPower, aniJumpMagnet, aniJumpMagnetPower, aniJumpSkis, aniJumpSkisPower,
      aniJumpSkisMagnet, aniJumpSkisMagnetPower;
  HeroClip aniFallNormal, aniFallMagnet, aniFallSkis, aniFallSkisMagnet, aniFallRocket, aniFallCable,
      aniFallJumper;
  HeroClip aniLeftNormal, aniLeftMagnet, aniLeftSkis, aniLeftSkisMagnet, aniLeftRocket, aniLeftRocketMagnet;
  HeroClipList aniLeftCable, aniLeftCableMagnet;
  HeroClip aniRightNormal, aniRightMagnet, aniRightSkis, aniRightSkisMagnet, aniRightRocket,
      aniRightRocketMagnet;
  HeroClipList aniRightCable, aniRightCableMagnet;
  HeroClipList aniDownNormal, aniDownMagnet, aniDownSkis, aniDownSkisMagnet;
  HeroClip aniCallSkis, aniMoveUp, aniMoveDown, aniDriver, aniSideLeft, aniSideRight;
  HeroClip aniLeftSkisWall, aniRightSkisWall, aniLeftSkisWallMagnet, aniRightSkisWallMagnet;
  HeroClip aniDieFront, aniDieBack, aniDieBackScene, aniDieCatch;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<HeroController>& m);
  void Awake() override;
  void Start() override;
  void Update() override;

  // ---- moves (HeroMoves.cpp) ----
  void MoveLeft(bool checkMoreMove);
  void MoveRight(bool checkMoreMove);
  void MoveUp(bool checkMoreMove);
  void MoveDown(bool checkMoreMove);
  void ReStart();
  void ResetStatus();
  void AddForceHero(float value);
  void RemoveForceHero(bool sleep);
  void SetRigibodyNormal();
  bool ResetDown(bool addFore, bool checkDown);
  bool SetFallingAfterAction(bool addFore, bool checkDown);
  bool CheckNearGround(float heightCheck);
  void MoveHero(bool moveLeft);
  void SetDoneMoveLeftRight();
  void JumpHero();
  void SetFallJumpHero();
  void BackHero(float timeMore);
  void HandleBackHero(float timeMore);
  void GetCollWhenBack();
  void SetDoneBackHero();
  void HandleOnTerrain();
  void SetLaneFollowItem(float pointItems);
  void AutoControlLast();
  bw::Vec3 GetOldPoint() const { return oldPointBefore; }
  float GetGroundNear();
  void CheckCeintBlock();
  void UpdateFarEnemy();
  // The profiles the roll switches between.
  ColliderProfile StandingProfile() const { return {originScaleY, originPointY}; }
  ColliderProfile RollingProfile() const { return {originScaleY * 0.5f, originPointY * 0.5f}; }

  // ---- clips (HeroAnimation.cpp) ----
  void CallAniNew(const HeroClip& aniClip, TypeAniRun typeAni, bool loopAni, float speedMore, float speedAdd,
                  float maxSpeed);
  float CallAniMenu(const HeroClip& aniClip, float speedAni, bool loopAni);
  void SetupShowMenu(int indexValue);
  bool CheckAniRunBasic() const;
  bool CheckAniAllowReturnRun() const;
  bool CheckAniAllowJump() const;
  bool CheckAniAllowDown() const;
  bool CheckAniAllowSkis() const;
  void ReturnRunBasic();
  void SetReturnRunBasic(bool autoReturn);
  void SetAniFalling();
  void SetAniAfterFall();
  void PlayRunClip();  // the run clip of typeAniRun, looping by the speed rule
  void PlaySideClip(bool moveLeft);
  void PlayJumpClip();
  void PlayDownClip();
  void SetAniAddMagnet();
  void SetAniRemoveMagnet();
  void SetAniRemoveSkis();
  // One clip of a list, each with equal chance; none from an empty list.
  static HeroClip PickClip(const HeroClipList& list);
  // The run clip speed rule: numSpeedAni x speedMore + speedAdd, capped unless maxSpeed is -1.
  float ClipSpeed(float speedMore, float speedAdd, float maxSpeed) const;

  // ---- contacts and crashes (HeroCollisions.cpp) ----
  void OnCollisionEnter(const bw::Collision& c) override;
  void OnCollisionExit(const bw::Collision& c) override;
  void ColliderWithBarrier(TypeFalling typeDie);
  void ColliderObjectSlowSpeed();
  void RemoveSpeedSlow();
  void ShowBoxSaveMe();
  void ShowPanelCrack();
  void SetStopGame();

  // ---- pickups and power-ups (HeroPowerUps.cpp) ----
  void OnTriggerEnter(bw::Collider& other) override;
  void RunFunctionItem(TypeItems codeItem, float pointXItems, bool useBuy);
  void UseSkis();
  void RebornSkis();
  void RemovePowerItem();
  void RemoveMagnetItem(bool setAni);
  void RemoveXPointItem();
  void RemoveSkisItem(bool setAni);
  void RemoveJumperItem(bool setAni);
  void RemoveRocketItem(bool setAni);
  void RemoveCableItem(bool setAni);
  void RemoveProgress(TypeItems codeItem);
  void CreateEffectItemFly(float speedMore);
  void RemoveEffectItemFly();
  void SetAniAddRocket();
  void SetAniAddJumper();
  void SetAniAddCable();
  void SetAniRemoveJumperRocketCable();
  void ResetItemUse();
  void UpdateXPoint();
  void AudoHideChallenge();
  void RemoveGuide();

  // ---- balloon, bonus road, gates and tunnels (HeroFlight.cpp) ----
  void FlyBalloon();
  void RunFlyBalloon();
  void SetFallBalloon();
  void DestroyBalloon();
  void SetAniAddBalloon();
  void SetAniAddBonus();
  void SetDownBonusRoad(int typeAni);
  void CheckEffectBonusDone();
  void SetBackObjectFollow();

  // ---- links (HeroLinks.cpp): one place each, so a change of how they are found is one edit ----
  bw::Rigidbody* Body() const;
  CameraController* MainCameraController() const;
  EnemyController* Chaser() const;
  // The balloon copy that stays behind on the track after a landing, until it removes itself.
  bw::Handle<bw::GameObject> landedBalloon;

 private:
  void ApplyColliderProfile(const ColliderProfile& p);
  void ShowGuideStep(int step);
  void RiseStep();
  void LaneChangeStep();
  void PushBackStep();
  void LeaveTrackCheck();
  bool TopOfBonusTakeOff();
  void TakeBalloon(bw::GameObject& pickup);
  void TakeGate(bw::GameObject& gate, bw::GameObject* pointFollow, float timeFollow);
  void PutGateBack();
  void RemoveLandedBalloon();
  void MissionItem();
  void ChallengeLetter();
  void BonusBox();
  void StartBalloon(float pointXItems);
  void StartBonusRoad(float pointXItems);
  bool AnyPanelShows(TypeItems codeItem) const;

  // Where a camera gate came from, to put it back when the camera returns.
  bw::Handle<bw::GameObject> gateParent_;
  bw::Vec3 gateLocalPoint_{0, 0, 0};
  bw::Vec3 gateLocalEuler_{0, 0, 0};
};
