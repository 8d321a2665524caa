#pragma once
// The main page on the main scene's camera: links the scene into Modules, resets the page
// before each run, places hero, chaser and police car, plays the start animation that turns
// the menu into a run, turns touches into swipes and double taps, and runs the menu buttons,
// the in-run item buttons, the menu counters and the rival display.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace bw {
class GameObject;
class Text;
class Image;
class Sprite;
}  // namespace bw

class PageMainGame : public bw::Component {
  BW_COMPONENT(PageMainGame, bw::Component)
 public:
  using ObjectLink = bw::Handle<bw::GameObject>;
  using TextLink = bw::Handle<bw::Text>;

  // Page containers and controls.
  ObjectLink containMainGame, containHeroConstruct, containAchievement, containShopItem, containHighScore,
      containOpenBox, containUIMenu, containUIPlay, buttonPause;
  // HUD and holders copied into Modules.
  TextLink textCoinPlay, textScorePlay, textXPointPlay, textHighScore, textTotalSkis, textTotalKeys;
  ObjectLink containMesItems, containButtonBuy, containEffectAddPoint, panelShowEatItemsLeft, panelShowEatItemsRight,
      panelEffectAddPoint, panelHighScoreNow, panelViewEnemy, panelGameGuide, panelMissions, panelChallenge, panelBonus,
      panelCrackGlass, panelBGEffectBonus, panelTextEffectBonus, panelTextEffectWinLose, parSpeedFly, parReborn,
      parSkisCollider, itemShoeLeft, itemShoeRight, itemMagnet, itemRocket, itemCable, parentResultOnline, panelFakeCity;
  // Characters.
  ObjectLink parentCam, policeCar, carPolice, enemyLeft, createEnemyLeft;
  bw::Vec3 pointPoliceCar{0, 0, 0}, pointStartEnemyLeft{0, 0, -6};
  // Start animation.
  bool mesAniStart = false;
  float timeAniStart = 1;
  float runTimeAniStart = 0;
  bw::Vec3 pointHeroTarget{0, 0, 0}, pointEnemyLeftTarget{0, 0, 0};
  // Touch input.
  bw::Vec2 startPos{0, 0};
  bw::Vec2 oldTap{-1000, -1000};
  float minSwipeDistY = 50, minSwipeDistX = 50, originSwipeDistY = 50, originSwipeDistX = 50;
  bool firstSwipe = false;
  std::string oldSwipe;
  // Boxes.
  ObjectLink mesSetting, mesPauseGame, mesSaveMeBox, mesNotEnoughKey, getSkisBox, getKeysBox, missionsBox, challengeBox,
      listLanguageBox, mesCountTime, rateBox, shareFBBox, inviteFBBox, networkBox, roomBox, findOpponentsBox,
      bonusFirstBox, resultOnlineBox;
  ObjectLink panelShowBuyItems;
  // Menu counters.
  TextLink textSkis, textKey, textTotalKeySave, textNeedKeys;
  ObjectLink parentSkis, parentKey;
  int oldValueSkis = 0, oldValueKeys = 0;
  // Rival display.
  int maxTime = 5;
  int Runtime = 0;
  // Recording.
  int statusRecord = 0;
  bw::Handle<bw::Image> imgRecordIcon;
  bw::Color colorRecordStop{1, 1, 1, 1}, colorRecordStart{1, 0, 0, 1};
  // Language texts.
  TextLink textTapToPlay, textButMission, textButChallenge, textButTopRun, textButHero, textButShop, textButOnline,
      textButApply, textButCancel, textButUpVideo, textFindOpponents, textTitleBonusFirst, textContentBonusFirst,
      textButtonBonusFirst, textNoteGetFree;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<PageMainGame>& m);
  void Awake() override;
  void Start() override;
  void Update() override;

  // The page of the main camera, or null.
  static PageMainGame* Current();
  // Another world's page while that world runs (a ghost race's second world).
  static void SetCurrent(PageMainGame* page);

  // Life cycle and run start.
  void ResetGame();
  void CheckTapNow();
  void CreateCharacters();
  void ClickPlayGame(bool playAudio);
  void ButtonPlayClick() { ClickPlayGame(true); }
  void StartMainGame();
  void SetupCharacterPlay();
  void HideCarPolice();
  bool InPlay() const;

  // Touch input, in screen pixels.
  void InputButtonDown(bw::Vec2 p);
  void InputButtonStay(bw::Vec2 p);
  void InputButtonUp();
  void ResetDoubleTap();

  // Menus and boxes.
  bool CheckNoMessageShow() const;
  // Pause is allowed only in play, at time scale 1, with no box open and outside a race.
  bool CanPause() const;
  void ButtonRankingClick();
  void ButtonHeroClick();
  void ButtonShopClick();
  void ButtonOnlineClick();
  void ButtonSkisMenuClick();
  void ButtonKeyMenuClick();
  void ButtonMissionsClick();
  void ButtonChallengeClick();
  void ButtonSettingClick();
  void ButtonPauseGameClick();
  void ButtonRateClick();
  void ButtonShareFacebook();
  void ButtonInviteFacebook();
  void ButtonRecord();
  void ButtonStopRecord();
  void ButtonUploadVideo(bw::GameObject* myButton);
  // The upload button of the menu and the stop button of the run, after a change.
  void ShowRecordButtons();
  void ShowRateBox();

  // In-run item buttons.
  void CreateButtonItemBuys();
  void ReCreateButtonItemBuys();
  void CallButtonItemBuy(float pointX, float pointY, std::shared_ptr<bw::Sprite> iconButton, int totalTime,
                         const std::string& codeItem);

  // Counters.
  void EffectAddSkisKeys();
  void UpdateNewTotalSkis();
  void UpdateNewTotalKey();
  void UpdateKeys();
  void UpdateNeedKeys(int total);

  // Mission and challenge panels.
  void ShowMissionsChallenge();
  void AudoHideChallenge();

  // Rival display.
  void CheckAvatarEnemy();
  void UpdateAvatarEnemy();
  bw::Routine LoadImage(std::string url);

  void ChangeAllLanguage();

 private:
  void OpenPage(const ObjectLink& container);
  void OpenBox(const ObjectLink& box, const char* prepare);
  void FinishStartAnimation();
  float screenWidth() const;
  float screenHeight() const;
  int avatarRequestRun_ = -1;
};
