// The main page's life cycle: linking the scene, the reset before a run, the characters
// of the menu scene and the start animation that turns the menu into a run.
#include "game/pages/PageMainGame.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/runner/CameraController.h"
#include "game/runner/ChangeHeightFog.h"
#include "game/runner/EnemyController.h"
#include "game/runner/HeroController.h"
#include "game/runner/ShadowFixed.h"
#include "game/world/TerrainController.h"
#include "game/world/TerrainInformation.h"

BW_REGISTER_COMPONENT(PageMainGame)

void PageMainGame::Fields(bw::FieldVisitor& v) {
  v("containMainGame", containMainGame);
  v("containHeroConstruct", containHeroConstruct);
  v("containAchievement", containAchievement);
  v("containShopItem", containShopItem);
  v("containHighScore", containHighScore);
  v("containOpenBox", containOpenBox);
  v("containUIMenu", containUIMenu);
  v("containUIPlay", containUIPlay);
  v("buttonPause", buttonPause);
  v("textCoinPlay", textCoinPlay);
  v("textScorePlay", textScorePlay);
  v("textXPointPlay", textXPointPlay);
  v("textHighScore", textHighScore);
  v("textTotalSkis", textTotalSkis);
  v("textTotalKeys", textTotalKeys);
  v("containMesItems", containMesItems);
  v("containButtonBuy", containButtonBuy);
  v("containEffectAddPoint", containEffectAddPoint);
  v("panelShowEatItemsLeft", panelShowEatItemsLeft);
  v("panelShowEatItemsRight", panelShowEatItemsRight);
  v("panelEffectAddPoint", panelEffectAddPoint);
  v("panelHighScoreNow", panelHighScoreNow);
  v("panelViewEnemy", panelViewEnemy);
  v("panelGameGuide", panelGameGuide);
  v("panelMissions", panelMissions);
  v("panelChallenge", panelChallenge);
  v("panelBonus", panelBonus);
  v("panelCrackGlass", panelCrackGlass);
  v("panelBGEffectBonus", panelBGEffectBonus);
  v("panelTextEffectBonus", panelTextEffectBonus);
  v("panelTextEffectWinLose", panelTextEffectWinLose);
  v("parSpeedFly", parSpeedFly);
  v("parReborn", parReborn);
  v("parSkisCollider", parSkisCollider);
  v("itemShoeLeft", itemShoeLeft);
  v("itemShoeRight", itemShoeRight);
  v("itemMagnet", itemMagnet);
  v("itemRocket", itemRocket);
  v("itemCable", itemCable);
  v("parentResultOnline", parentResultOnline);
  v("panelFakeCity", panelFakeCity);
  v("parentCam", parentCam);
  v("policeCar", policeCar);
  v("carPolice", carPolice);
  v("pointPoliceCar", pointPoliceCar);
  v("enemyLeft", enemyLeft);
  v("createEnemyLeft", createEnemyLeft);
  v("pointStartEnemyLeft", pointStartEnemyLeft);
  v("mesAniStart", mesAniStart);
  v("timeAniStart", timeAniStart);
  v("runTimeAniStart", runTimeAniStart);
  v("pointHeroTarget", pointHeroTarget);
  v("pointEnemyLeftTarget", pointEnemyLeftTarget);
  v("startPos", startPos);
  v("oldTap", oldTap);
  v("minSwipeDistY", minSwipeDistY);
  v("minSwipeDistX", minSwipeDistX);
  v("originSwipeDistY", originSwipeDistY);
  v("originSwipeDistX", originSwipeDistX);
  v("firstSwipe", firstSwipe);
  v("oldSwipe", oldSwipe);
  v("mesSetting", mesSetting);
  v("mesPauseGame", mesPauseGame);
  v("mesSaveMeBox", mesSaveMeBox);
  v("mesNotEnoughKey", mesNotEnoughKey);
  v("getSkisBox", getSkisBox);
  v("getKeysBox", getKeysBox);
  v("missionsBox", missionsBox);
  v("challengeBox", challengeBox);
  v("listLanguageBox", listLanguageBox);
  v("mesCountTime", mesCountTime);
  v("rateBox", rateBox);
  v("shareFBBox", shareFBBox);
  v("inviteFBBox", inviteFBBox);
  v("networkBox", networkBox);
  v("roomBox", roomBox);
  v("findOpponentsBox", findOpponentsBox);
  v("bonusFirstBox", bonusFirstBox);
  v("resultOnlineBox", resultOnlineBox);
  v("panelShowBuyItems", panelShowBuyItems);
  v("textSkis", textSkis);
  v("textKey", textKey);
  v("textTotalKeySave", textTotalKeySave);
  v("textNeedKeys", textNeedKeys);
  v("parentSkis", parentSkis);
  v("parentKey", parentKey);
  v("oldValueSkis", oldValueSkis);
  v("oldValueKeys", oldValueKeys);
  v("maxTime", maxTime);
  v("Runtime", Runtime);
  v("statusRecord", statusRecord);
  v("imgRecordIcon", imgRecordIcon);
  v("colorRecordStop", colorRecordStop);
  v("colorRecordStart", colorRecordStart);
  v("textTapToPlay", textTapToPlay);
  v("textButMission", textButMission);
  v("textButChallenge", textButChallenge);
  v("textButTopRun", textButTopRun);
  v("textButHero", textButHero);
  v("textButShop", textButShop);
  v("textButOnline", textButOnline);
  v("textButApply", textButApply);
  v("textButCancel", textButCancel);
  v("textButUpVideo", textButUpVideo);
  v("textFindOpponents", textFindOpponents);
  v("textTitleBonusFirst", textTitleBonusFirst);
  v("textContentBonusFirst", textContentBonusFirst);
  v("textButtonBonusFirst", textButtonBonusFirst);
  v("textNoteGetFree", textNoteGetFree);
}

// The strings given to Invoke and InvokeRepeating further down, such as "HideCarPolice" and
// "CheckAvatarEnemy", are among these names. Renaming one means changing both places.
void PageMainGame::RegisterMethods(bw::MethodBinder<PageMainGame>& m) {
  m.Add("ResetGame", &PageMainGame::ResetGame);
  m.Add("StartMainGame", &PageMainGame::StartMainGame);
  m.Add("ButtonPlayClick", &PageMainGame::ButtonPlayClick);
  m.Add("HideCarPolice", &PageMainGame::HideCarPolice);
  m.Add("ResetDoubleTap", &PageMainGame::ResetDoubleTap);
  m.Add("ButtonRankingClick", &PageMainGame::ButtonRankingClick);
  m.Add("ButtonHeroClick", &PageMainGame::ButtonHeroClick);
  m.Add("ButtonShopClick", &PageMainGame::ButtonShopClick);
  m.Add("ButtonOnlineClick", &PageMainGame::ButtonOnlineClick);
  m.Add("ButtonSkisMenuClick", &PageMainGame::ButtonSkisMenuClick);
  m.Add("ButtonKeyMenuClick", &PageMainGame::ButtonKeyMenuClick);
  m.Add("ButtonMissionsClick", &PageMainGame::ButtonMissionsClick);
  m.Add("ButtonChallengeClick", &PageMainGame::ButtonChallengeClick);
  m.Add("ButtonSettingClick", &PageMainGame::ButtonSettingClick);
  m.Add("ButtonPauseGameClick", &PageMainGame::ButtonPauseGameClick);
  m.Add("ButtonRateClick", &PageMainGame::ButtonRateClick);
  m.Add("ButtonShareFacebook", &PageMainGame::ButtonShareFacebook);
  m.Add("ButtonInviteFacebook", &PageMainGame::ButtonInviteFacebook);
  m.Add("ButtonRecord", &PageMainGame::ButtonRecord);
  m.Add("ButtonStopRecord", &PageMainGame::ButtonStopRecord);
  m.Add("ButtonUploadVideo", &PageMainGame::ButtonUploadVideo);
  m.Add("ShowRateBox", &PageMainGame::ShowRateBox);
  m.Add("ReCreateButtonItemBuys", &PageMainGame::ReCreateButtonItemBuys);
  m.Add("EffectAddSkisKeys", &PageMainGame::EffectAddSkisKeys);
  m.Add("UpdateNewTotalSkis", &PageMainGame::UpdateNewTotalSkis);
  m.Add("UpdateNewTotalKey", &PageMainGame::UpdateNewTotalKey);
  m.Add("UpdateKeys", &PageMainGame::UpdateKeys);
  m.Add("UpdateNeedKeys", &PageMainGame::UpdateNeedKeys);
  m.Add("ShowMissionsChallenge", &PageMainGame::ShowMissionsChallenge);
  m.Add("AudoHideChallenge", &PageMainGame::AudoHideChallenge);
  m.Add("CheckAvatarEnemy", &PageMainGame::CheckAvatarEnemy);
  m.Add("ChangeAllLanguage", &PageMainGame::ChangeAllLanguage);
}

namespace {
// A static inside the function is built on first use, so it does not depend on the order in which
// other globals are initialised.
bw::Handle<PageMainGame>& CurrentPage() {
  static bw::Handle<PageMainGame> page;
  return page;
}

// Gives null both for an empty link and for an object without the component, so callers need one
// test.
HeroController* HeroOf(const bw::Handle<bw::GameObject>& obj) {
  return obj ? obj->GetComponent<HeroController>() : nullptr;
}

// A straight step towards the target that never overshoots.
bw::Vec3 StepTowards(const bw::Vec3& from, const bw::Vec3& to, float maxStep) {
  const bw::Vec3 d = to - from;
  const float len = glm::length(d);
  // Returning the target itself makes the arrival exact and keeps a zero length out of the
  // division below. Otherwise the way is scaled down: 10 units with a maxStep of 0.15 gives a
  // factor of 0.015.
  if (len <= maxStep || len <= 0) return to;
  return from + d * (maxStep / len);
}
}  // namespace

PageMainGame* PageMainGame::Current() { return CurrentPage().get(); }

void PageMainGame::Awake() {
  // Must come before UpdateValueSensitivity, which finds the page through Current() and returns
  // without effect when there is none.
  CurrentPage() = bw::Handle<PageMainGame>(this);
  RunLinks::ForgetBackKey();
  // The distances set in the scene are kept as the base before the sensitivity changes them.
  // Copied after that call, the base itself would already be shifted.
  originSwipeDistX = minSwipeDistX;
  originSwipeDistY = minSwipeDistY;
  Modules::UpdateValueSensitivity();

  // Code without a link to this page, such as the high score page, reaches the containers through
  // these statics. A new link that such code needs has to be added to the fields, to Fields and
  // here.
  Modules::containMainGame = containMainGame;
  Modules::containHeroConstruct = containHeroConstruct;
  Modules::containAchievement = containAchievement;
  Modules::containShopItem = containShopItem;
  Modules::containHighScore = containHighScore;
  Modules::containOpenBox = containOpenBox;
  Modules::textCoinPlay = textCoinPlay;
  Modules::textScorePlay = textScorePlay;
  Modules::textXPointPlay = textXPointPlay;
  Modules::textHighScore = textHighScore;
  Modules::containMesItems = containMesItems;
  Modules::containButtonBuy = containButtonBuy;
  Modules::containEffectAddPoint = containEffectAddPoint;
  Modules::panelShowEatItemsLeft = panelShowEatItemsLeft;
  Modules::panelShowEatItemsRight = panelShowEatItemsRight;
  Modules::panelEffectAddPoint = panelEffectAddPoint;
  Modules::panelHighScoreNow = panelHighScoreNow;
  Modules::panelViewEnemy = panelViewEnemy;
  Modules::panelGameGuide = panelGameGuide;
  Modules::panelMissions = panelMissions;
  Modules::panelChallenge = panelChallenge;
  Modules::panelBonus = panelBonus;
  Modules::panelCrackGlass = panelCrackGlass;
  Modules::panelBGEffectBonus = panelBGEffectBonus;
  Modules::panelTextEffectBonus = panelTextEffectBonus;
  Modules::panelTextEffectWinLose = panelTextEffectWinLose;
  Modules::parSpeedFly = parSpeedFly;
  Modules::parReborn = parReborn;
  Modules::parSkisCollider = parSkisCollider;
  Modules::mesSaveMeBox = mesSaveMeBox;
  Modules::mesNotEnoughKey = mesNotEnoughKey;
  Modules::itemShoeLeft = itemShoeLeft;
  Modules::itemShoeRight = itemShoeRight;
  Modules::itemMagnet = itemMagnet;
  Modules::itemRocket = itemRocket;
  Modules::itemCable = itemCable;
  Modules::bonusFirstBox = bonusFirstBox;
  Modules::resultOnlineBox = resultOnlineBox;
  Modules::parentResultOnline = parentResultOnline;
  Modules::panelFakeCity = panelFakeCity;
  ChangeAllLanguage();
}

void PageMainGame::Start() {
  // Registered here and not in ResetGame, which comes back before each run and would add another
  // repeat every time.
  InvokeRepeating("EffectAddSkisKeys", 2, 2);
  ResetGame();
}

// Brings the page back to the menu: panels first, then the shared state, track, camera and fog,
// then new characters. CreateCharacters has to follow ResetTerrain, because the police car is hung
// under the first piece of the shown terrain. CheckTapNow stays last, because it may start a run
// at once and needs the new hero and chaser in place.
void PageMainGame::ResetGame() {
  RunLinks::ShowInterstitialPreload();
  RunLinks::StopParticle(parSpeedFly.get());
  ButtonStopRecord();
  Modules::SetShown(rateBox.get(), false);
  Modules::SetShown(containUIMenu.get(), true);
  Modules::SetShown(containUIPlay.get(), false);
  UiHelpers::SetText(textCoinPlay.get(), "0");
  Modules::PlayAudioClipLoop(Modules::audioBackgrond, &transform());
  if (auto* a = gameObject().GetComponent<bw::Animator>()) {
    a->SetTrigger("TriReset");
    a->SetEnabled(true);
  }
  Modules::SetShown(containMainGame.get(), true);
  for (auto* c : {containHeroConstruct.get(), containAchievement.get(), containShopItem.get(), containHighScore.get(),
                  containOpenBox.get()})
    Modules::SetShown(c, false);
  // The missions and challenge boxes of this object prepare their messages.
  gameObject().SendMessage("PrepareMessages");
  UiHelpers::SetText(textTotalSkis.get(), std::to_string(Modules::totalSkis));
  UiHelpers::SetText(textTotalKeys.get(), std::to_string(Modules::totalKey));
  Modules::ResetGame();
  // Ends a start animation that was still under way. Otherwise Update would go on moving the new
  // characters to the old targets and then switch the game to play.
  mesAniStart = false;
  if (auto* track = RunLinks::Track()) track->ResetTerrain();
  if (bw::World* w = bw::World::Current())
    if (auto* cam = w->FindObjectOfType<CameraController>()) cam->CallStart();
  if (auto* fog = gameObject().GetComponent<ChangeHeightFog>()) {
    fog->ResetValue();
    fog->SetEnabled(false);
  }
  CreateCharacters();
  CheckTapNow();
}

// Decides what follows a reset: an automatic start, or the menu, perhaps with the rating box.
void PageMainGame::CheckTapNow() {
  if (Modules::autoTapPlay) {
    // Cleared before the start, so one request starts one run and the next reset stops at the menu
    // again.
    Modules::autoTapPlay = false;
    ClickPlayGame(false);
    return;
  }
  // With no rating given yet, the box is due from the third use on: a totalUseGame of 2 shows
  // nothing, 3 schedules it.
  if (Modules::totalUseGame >= 3 && Modules::clickRate == 0) Invoke("ShowRateBox", 1);
}

// Replaces hero, police car and chaser with new clones, leaving the templates as they are. Heights
// are counted from pointHeroTerrain, so with a value of 2 the hero is placed at y 2.3.
void PageMainGame::CreateCharacters() {
  const float h = Modules::pointHeroTerrain;
  if (parentCam) parentCam->transform().SetPosition({0, h, 0});
  if (bw::GameObject* old = Modules::mainCharacter.get()) {
    // The shadow is taken away through the old hero, so this has to happen before he is destroyed.
    if (auto* shadow = old->GetComponentInChildren<ShadowFixed>(true)) shadow->RemoveShadow();
    old->world().Destroy(old);
  }
  // If no template matches codeHeroUse, this stays empty and the local hero stays null. The later
  // steps test for that, and the run can still start without him.
  Modules::mainCharacter = {};
  bw::GameObject* heroTemplate = nullptr;
  for (auto& t : Modules::listHeroUse) {
    if (auto* h2 = HeroOf(t); h2 && h2->idHero == Modules::codeHeroUse) {
      heroTemplate = t.get();
      break;
    }
  }
  HeroController* hero = nullptr;
  if (heroTemplate) {
    bw::GameObject* copy = heroTemplate->world().Instantiate(*heroTemplate, containMainGame.get(), false);
    copy->SetActive(true);
    // StartMainGame records this position as pointHeroTarget, so it is also the place where the
    // start animation ends.
    copy->transform().SetPosition({0, h + 0.3f, 0});
    Modules::mainCharacter = bw::Handle<bw::GameObject>(copy);
    hero = copy->GetComponent<HeroController>();
    hero->CallAniMenu(hero->aniActionMenu, 1, true);
    for (auto& s : Modules::listSkisUse) {
      if (!s) continue;
      bw::GameObject* board = s.get();
      if (RunLinks::SkisId(board) == Modules::codeSkisUse) {
        // The hero gets the link from the shared list, not a clone of the board. Without a match
        // he keeps whatever board link his template brought along.
        hero->mySkis = s;
        break;
      }
    }
  }
  // StartMainGame schedules this call with a delay of 5. After a reset 3 seconds into a run, the
  // old call would hide the new car 2 seconds later.
  CancelInvoke("HideCarPolice");
  if (policeCar) {
    if (carPolice) carPolice->world().Destroy(carPolice.get());
    bw::GameObject* parent = nullptr;
    // Without a track, or with an empty list, parent stays null and the car is created with no
    // parent.
    if (auto* track = RunLinks::Track(); track && !track->listShowTerrain.empty())
      parent = track->listShowTerrain.front().get();
    bw::GameObject* car = policeCar->world().Instantiate(*policeCar, parent, false);
    car->SetActive(true);
    // Set as a world position after parenting, so the place of the terrain piece does not shift
    // the car.
    car->transform().SetPosition(pointPoliceCar + bw::Vec3(0, h, 0));
    carPolice = bw::Handle<bw::GameObject>(car);
  }
  // Shows the board on the hero in the menu. StartMainGame takes it off again under the same
  // "Skis" key, so the two strings must agree.
  if (hero && hero->mySkis)
    Modules::SetModelUseItem(&hero->transform(), hero->codeBody, hero->mySkis.get(), "Skis", true);
  if (createEnemyLeft) createEnemyLeft->world().Destroy(createEnemyLeft.get());
  // Cleared even when there is no chaser template, so later steps find an empty link rather than
  // the destroyed one.
  createEnemyLeft = {};
  if (enemyLeft) {
    // The quaternion is the identity, as glm takes w first. With the default start point and a
    // terrain height of 2 the chaser stands at (0, 2, -6).
    bw::GameObject* chaser = enemyLeft->world().Instantiate(*enemyLeft, pointStartEnemyLeft + bw::Vec3(0, h, 0),
                                                            glm::quat(1, 0, 0, 0), containMainGame.get());
    chaser->SetActive(true);
    createEnemyLeft = bw::Handle<bw::GameObject>(chaser);
    if (auto* e = chaser->GetComponent<EnemyController>()) e->CallAniMenu(e->aniIdleStart, 1);
  }
}

// Leaves the menu for a run. The automatic start passes false, which drops the tap sound but keeps
// the start sound.
void PageMainGame::ClickPlayGame(bool playAudio) {
  // Outside the menu state the call does nothing, so a click during a run cannot start another.
  if (Modules::statusGame != StatusGame::menu) return;
  if (playAudio) Modules::PlayAudioClipFree(Modules::audioTapPlay, false);
  Modules::PlayAudioClipFree(Modules::audioPoStart, false);
  Modules::SetShown(rateBox.get(), false);
  Modules::SetShown(containUIMenu.get(), false);
  if (RunLinks::AnimatorUses(&gameObject(), "TriPlay")) {
    RunLinks::Trigger(&gameObject(), "TriPlay");  // the page's animation calls StartMainGame
  } else {
    // Without that trigger no animation would make the call, and the run would never begin.
    StartMainGame();
  }
}

// Sets the start animation up; Update then plays it frame by frame. The status changes from menu
// to start right away, so a repeated call, for instance from the page's animation, returns at the
// guard.
void PageMainGame::StartMainGame() {
  if (Modules::statusGame != StatusGame::menu) return;
  Modules::statusGame = StatusGame::start;
  Modules::PlayAudioClipFree(Modules::audioSurprise, false);
  const float h = Modules::pointHeroTerrain;
  // Holds when there is no hero; otherwise the value returned by his animation call replaces it
  // below.
  timeAniStart = 1;
  if (HeroController* hero = HeroOf(Modules::mainCharacter)) {
    Modules::RemoveModelUseItem(&hero->transform(), "Skis");
    // Noted before he is moved to his show point, since Update brings him back here.
    pointHeroTarget = hero->transform().position();
    if (hero->pointShowHero) {
      const bw::Vec3 show = hero->pointShowHero->transform().position();
      // Only x and z come from the show point. With h at 2 and a show point of (1.5, 4, 3) he
      // starts from (1.5, 2, 3).
      hero->transform().SetPosition({show.x, h, show.z});
    }
    for (auto& o : hero->listObjectHide) Modules::SetShown(o.get(), false);
    // The returned value serves as the length of the whole start animation, for the chaser as
    // well.
    timeAniStart = hero->CallAniMenu(hero->aniOhNoMenu, 1, false);
  }
  runTimeAniStart = 0;
  mesAniStart = true;
  if (createEnemyLeft)
    if (auto* e = createEnemyLeft->GetComponent<EnemyController>()) {
      e->CallAniMenu(e->aniRun, 1);
      // The chaser keeps its height and closes in on the x and near z that its own controller
      // holds.
      pointEnemyLeftTarget = {e->pointX, createEnemyLeft->transform().position().y, e->pointZNear};
    }
  Invoke("HideCarPolice", 5);
}

bool PageMainGame::InPlay() const { return Modules::statusGame == StatusGame::play; }

// Handles the back key and drives the start animation. The key is first only looked at and is
// taken with TakeBackKey when this page uses it, so otherwise it is left for another page.
void PageMainGame::Update() {
  const bw::Time& time = gameObject().world().time();
  if (time.timeScale == 0) {
    // Swipe progress is dropped while time stands still, so a gesture begun before a pause is not
    // continued after it.
    oldSwipe.clear();
    firstSwipe = false;
    return;
  }
  if (RunLinks::BackKeyPressed()) {
    // A box that is open keeps the key (or ignores it); the menu's key is the main page's
    // only while that page is on view, not under the shop or the leaderboard.
    if (!CheckNoMessageShow()) return;
    if (InPlay()) {
      // CanPause is asked first, so a key that cannot pause the game is not taken.
      if (CanPause() && RunLinks::TakeBackKey()) ButtonPauseGameClick();
    } else if (Modules::statusGame == StatusGame::menu && containMainGame && containMainGame->activeInHierarchy() &&
               RunLinks::TakeBackKey()) {
      ButtonSettingClick();
    }
    // A frame with the key pressed ends here in every case, so during the start animation it also
    // skips that frame's movement.
    return;
  }
  if (!mesAniStart) return;
  if (runTimeAniStart < timeAniStart) {
    // 7.5 units a second: a frame of 0.02 s moves each character at most 0.15. One that arrives
    // early stays on its target, because StepTowards then returns the target.
    const float step = 7.5f * time.deltaTime;
    if (bw::GameObject* hero = Modules::mainCharacter.get())
      hero->transform().SetPosition(StepTowards(hero->transform().position(), pointHeroTarget, step));
    if (createEnemyLeft)
      createEnemyLeft->transform().SetPosition(
          StepTowards(createEnemyLeft->transform().position(), pointEnemyLeftTarget, step));
    // Counted after the move, so the finish comes in a later frame than the last step.
    runTimeAniStart += time.deltaTime;
    return;
  }
  FinishStartAnimation();
}

// Turns the finished animation into a running game: state and controls first, then the characters,
// then either the guide or the mission panels.
void PageMainGame::FinishStartAnimation() {
  // Cleared first, so Update does not come here again in the next frame.
  mesAniStart = false;
  // At 7.5 units a second an animation of 1 s covers about 7.5 units. A hero with a longer way is
  // put on his target here, so the run begins from the exact spot.
  if (bw::GameObject* hero = Modules::mainCharacter.get()) hero->transform().SetPosition(pointHeroTarget);
  Modules::statusGame = StatusGame::play;
  Modules::SetShown(containUIPlay.get(), true);
  // The pause button is hidden when startViewOnline is set, as CanPause refuses a pause in a race.
  if (buttonPause) buttonPause->SetActive(!Modules::startViewOnline);
  CreateButtonItemBuys();
  SetupCharacterPlay();
  Invoke("CheckAvatarEnemy", 1);
  // Both panels are hidden before the choice below, so the guide does not appear together with
  // panels left from an earlier run.
  Modules::SetShown(panelMissions.get(), false);
  Modules::SetShown(panelChallenge.get(), false);
  // Three cases: a wanted guide in an online view is skipped, a wanted guide otherwise is shown,
  // and with no guide due the missions and challenge follow. The combined test has to come first,
  // or the plain "YES" test would catch it.
  if (Modules::gameGuide == "YES" && Modules::startViewOnline) {
    Modules::gameGuide = "NO";  // skipped for this program run only
  } else if (Modules::gameGuide == "YES") {
    // The guided run starts without the hoverbike and with its own chaser distance; the other two
    // branches leave both values alone.
    Modules::SetAllowHoverbike(false);
    Modules::SetShown(panelGameGuide.get(), true);
    SetLanguageText(RunLinks::ChildText(panelGameGuide.get(), "TextGuide"),
                    AllLanguages::playSwipeLeft[Modules::indexLanguage]);
    Modules::distanceEnemy = 2;
  } else {
    ShowMissionsChallenge();
  }
}

// Moves both characters from menu poses to the run. The hero gets 0 here, where the high score
// page passes 1 for its posed hero, and ReStart follows once that is set.
void PageMainGame::SetupCharacterPlay() {
  if (HeroController* hero = HeroOf(Modules::mainCharacter)) {
    hero->SetupShowMenu(0);
    hero->ReStart();
  }
  if (createEnemyLeft)
    if (auto* e = createEnemyLeft->GetComponent<EnemyController>()) e->ReStart(false);
}

void PageMainGame::HideCarPolice() { Modules::SetShown(carPolice.get(), false); }

// Asked anew on each call rather than stored, so a changed screen size counts at once.
float PageMainGame::screenWidth() const { return RunLinks::ScreenSize().x; }
float PageMainGame::screenHeight() const { return RunLinks::ScreenSize().y; }

// Turns the stored sensitivity into swipe distances. It is defined here because the result lives
// in the page's fields. With no page it does nothing, and Awake applies the value when a page
// arrives.
void Modules::UpdateValueSensitivity() {
  PageMainGame* page = PageMainGame::Current();
  if (!page) return;
  // A value of 50 is neutral, and each 5 above it shortens the swipe by one unit. With a base of
  // 50, a sensitivity of 100 gives k = -10 and a distance of 40; 20 gives k = 6 and 56.
  const int k = bw::RoundToInt(static_cast<float>(50 - valueSensitivity) / 5.0f);
  // Counted from the kept base and not from the current distance, so repeated changes do not add
  // up.
  page->minSwipeDistX = page->originSwipeDistX + static_cast<float>(k);
  page->minSwipeDistY = page->originSwipeDistY + static_cast<float>(k);
}
