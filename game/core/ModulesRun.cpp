// The run's lifecycle: the reset before a run, the continue, the game over and the
// pacing of full-screen adverts.
#include <algorithm>
#include <limits>

#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"

void Modules::SetShown(bw::GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

void Modules::ResetGame() {
  statusGame = StatusGame::menu;
  startBonusRoad = false;
  speedGame = 0.78f;
  speedAddMoreUse = 1;
  coinPlayer = 0;
  scorePlayer = 0;
  xPointPlayer = 1;
  numberXpoint = 1;
  useSkis = usePower = useMagnet = useRocket = useJumper = useXPoint = useCable = useBonus = false;
  allowUseHoverbike = true;
  distanceEnemy = 1;
  timeSaveMe = 0;
  totalMysteryBox = 0;
  pitchCoin = 0.95f;
  oldTime = 0;
  showScorePlay = false;
  runGameOverEffect = false;
  getPointFirst = false;
  // A new run: the game over may run again, and late answers of the last run are dropped.
  ++runSerial;
  gameOverHandled = false;

  ResetMissions();
  ResetChallenge();
  SetShown(panelCrackGlass.get(), false);
  RunLinks::RestartRivalsLoader();
  for (auto* p : {panelHighScoreNow.get(), panelViewEnemy.get(), panelBonus.get(), panelBGEffectBonus.get(),
                  panelTextEffectBonus.get(), panelTextEffectWinLose.get(), parentResultOnline.get()})
    SetShown(p, false);

  if (gameGuide == "YES" && panelGameGuide) {
    stepGuide = 0;
    for (auto& child : panelGameGuide->children()) child->SetActive(true);
    if (auto* t = RunLinks::ChildText(panelGameGuide.get(), "TextGuide")) t->text = "Swipe left";
    if (auto* arrow = panelGameGuide->FindDescendant("ArrowGuide")) arrow->transform().SetLocalEulerAngles({0, 0, 0});
    RunLinks::SetChildImageEnabled(panelGameGuide.get(), "IconItemBuy", false);
  }

  RunLinks::DestroyChildren(containButtonBuy.get());
  RunLinks::DestroyChildren(containMesItems.get());
  if (textXPointPlay) textXPointPlay->text = "x" + std::to_string(xPointPlayer);
  RunLinks::ResetRaisedItems();
  startViewOnline = false;
}

void Modules::RebornGame() {
  statusGame = StatusGame::play;
  speedAddMoreUse = 1;
  useSkis = usePower = useMagnet = useRocket = useJumper = useXPoint = useCable = useBonus = false;
  distanceEnemy = 2;
  timeSaveMe += 1;
  SetShown(panelCrackGlass.get(), false);
  runGameOverEffect = false;
  getPointFirst = false;
}

std::int64_t Modules::CostSaveMe() {
  // 2^62 already exceeds any stock of keys; saturate rather than shift past 63 bits.
  if (timeSaveMe <= 0) return 1;
  if (timeSaveMe >= 62) return std::numeric_limits<std::int64_t>::max();
  return std::int64_t{1} << timeSaveMe;
}

bool Modules::HandleReborn() {
  // Only a crashed run that has not been banked can be continued.
  if (statusGame != StatusGame::over || gameOverHandled) return false;
  const std::int64_t cost = CostSaveMe();
  if (static_cast<std::int64_t>(totalKey) < cost) return false;
  totalKey -= static_cast<int>(cost);
  SaveKey();

  RunLinks::HeroClearPowerUps();
  RebornGame();
  RunLinks::HeroRestart();
  RunLinks::PlayParticle(parReborn.get());
  PlayAudioClipFree(audioParReborn, false);
  RunLinks::ClearWayAroundHero(rangeReborn * speedGame);
  RunLinks::ChaserRestart();
  RunLinks::HeroSetRunning();
  return true;
}

void Modules::HandleGameOver() {
  // Once per run: a second tap, a countdown that also ran out or a closing box must not
  // bank the coins twice.
  if (gameOverHandled) return;
  gameOverHandled = true;

  CheckShowAds();
  bool newBest = false;
  {
    // Every value of the run's end in one transaction: a kill leaves all or none.
    bw::PrefTransaction batch(bw::Prefs());
    UpdateIndexRunTerrain();
    showScorePlay = true;
    totalCoin += coinPlayer;
    SaveCoin();
    if (scorePlayer > totalScore) {
      totalScore = scorePlayer;
      SaveScore();
      newBest = true;
    }
    batch.Commit();
  }
  bw::GameObject* next = nullptr;
  if (newBest) {
    next = containHighScore.get();
  } else if (totalMysteryBox > 0) {
    nextPageOpenBox = "ShowAchievement";
    next = containOpenBox.get();
  } else {
    next = containAchievement.get();
  }
  SetShown(next, true);
  SetShown(containMainGame.get(), false);
  RunLinks::StartPage(next);
}

void Modules::ShowBonusFirst() {
  {
    bw::PrefTransaction batch(bw::Prefs());
    totalCoin += 5000;
    SaveCoin();
    if (std::find(listSkisUnlock.begin(), listSkisUnlock.end(), codeSkisReward) == listSkisUnlock.end()) {
      listSkisUnlock.push_back(codeSkisReward);
      SaveListSkisUnlock();
    }
    bonusFirst = 1;
    SaveBonusWinFirst();
    batch.Commit();
  }
  if (bonusFirstBox) {
    bonusFirstBox->SetActive(true);
    RunLinks::Trigger(bonusFirstBox.get(), "TriOpen");
  }
}

void Modules::CheckShowAds() {
  if (runTimeShowInterstitial < timeShowInterstitial - 1) {
    ++runTimeShowInterstitial;
    return;
  }
  RunLinks::ShowInterstitial();
  runTimeShowInterstitial = 0;
}

void Modules::UpdateIndexRunTerrain() {
  bw::Vec4 point;
  std::string codes;
  if (!RunLinks::TrackPosition(point, codes)) return;
  if (bw::RoundToInt(point.y) < 0) return;
  indexTypeTerrain = bw::RoundToInt(point.x);
  indexRunTerrain = bw::RoundToInt(point.y);
  pointRunTerrain = point.z;
  pointHeroTerrain = point.w;
  listCodeTerrain = codes;
  bw::PrefTransaction batch(bw::Prefs());
  SaveIndexTypeTerrain();
  SaveIndexRunTerrain();
  SavePointRunTerrain();
  SavePointHeroTerrain();
  SaveCodeRunTerrain();
  batch.Commit();
}
