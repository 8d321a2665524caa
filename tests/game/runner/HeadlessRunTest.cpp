// The hero on the real track: the shipped pool, track and hero prefabs, a scripted pilot
// swiping at what comes down its lane, fixed frames of 1/60 s and a seeded random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/base/Random.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/device/Device.h"
#include "engine/model/ModelDescription.h"
#include "engine/model/ModelRenderer.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/runner/CameraController.h"
#include "game/runner/HeroController.h"
#include "game/world/BarrierController.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/PooledCopies.h"
#include "game/world/GameLayers.h"
#include "game/world/TerrainController.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// What kind of obstacle a part belongs to, told by its root's model (chunks rename their copies).
std::string RootName(BarrierInformation& info) {
  bw::GameObject* root = info.parentBarrier ? info.parentBarrier.get() : &info.gameObject();
  if (auto* barrier = root->GetComponent<BarrierController>(); barrier && barrier->speedMove < 0) return "TrainOncoming";
  bw::GameObject* model = root->FindChild("Model");
  auto* renderer = model ? model->GetComponent<bw::ModelRenderer>() : nullptr;
  if (!renderer || !renderer->model) return root->name();
  const std::string& name = renderer->model->name;
  return name.rfind("world/", 0) == 0 ? name.substr(6) : name;
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  // Each step builds on the one before: services and game state, then the object pool, the filled
  // terrain pool, the camera with the track, and the hero. The random source is seeded before
  // anything is spawned so that the track repeats from run to run. A failed ASSERT here skips the
  // test body, but TearDown still runs.
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    bw::Random::Global().Seed(3);
    bw::SetCurrentRandom(&bw::Random::Global());
    bw::World::SetCurrent(&world);
    world.AddSystem(&animation);
    DefineGameLayers(&physics);
    Modules::gameGuide = "NO";
    library = std::make_unique<bw::ContentLibrary>(world, BW_TEST_SOURCE_DIR "/data");
    objectPool = std::make_unique<bw::ObjectPool>(*library);
    // The world code has to know the pool and library before PoolTerrains is spawned and starts
    // filling itself.
    world::UseObjectPool(objectPool.get(), library.get());
    bw::GameObject* poolObj = library->Spawn("world/PoolTerrains");
    ASSERT_NE(poolObj, nullptr) << library->errors().ToString();
    auto* pool = poolObj->GetComponent<CreatePoolTerrains>();
    // Filling is spread over frames, so the world has to tick until the pool reports ready; the
    // track built below draws on it.
    pool->CallStart();
    while (!pool->IsReady()) world.Tick(kFrame);
    Modules::poolTerrains = poolObj;
    cameraObj = library->Spawn("runner/CameraRig");
    ASSERT_NE(cameraObj, nullptr) << library->errors().ToString();
    cameraObj->SetTag("MainCamera");
    // The track rides on the main camera, as in the shipped scene, tuned like the prefab.
    bw::GameObject* trackObj = library->Spawn("world/TrackController");
    // The prefab is spawned only to read its tuning. Its values are copied to the component on the
    // camera, and the spawned object is destroyed so that just one track is left to run.
    const TerrainController* tuned = trackObj->GetComponent<TerrainController>();
    track = cameraObj->AddComponent<TerrainController>();
    track->listIndexScenesNormal = tuned->listIndexScenesNormal;
    track->listIndexScenesBonus = tuned->listIndexScenesBonus;
    track->maxShowTerrainFront = tuned->maxShowTerrainFront;
    track->maxShowTerrainBack = tuned->maxShowTerrainBack;
    world.Destroy(trackObj);
    track->poolTerrains = pool;
    heroObj = library->Spawn("runner/Hero001");
    ASSERT_NE(heroObj, nullptr) << library->errors().ToString();
    hero = heroObj->GetComponent<HeroController>();
    Modules::mainCharacter = heroObj;
    // One tick lets the new components start before the track is laid; the state then becomes play
    // before the hero restarts.
    world.Tick(kFrame);
    track->ResetTerrain();
    Modules::statusGame = StatusGame::play;
    hero->ReStart();
    cameraObj->GetComponent<CameraController>()->objectFollow = heroObj;
  }
  // The animation system is declared after the world and so is destroyed before it; removing it
  // first keeps the world from holding a dead system. The pool, prefs, device and random source
  // are reached through globals that outlast the fixture, so they are cleared too.
  void TearDown() override {
    world.RemoveSystem(&animation);
    world::UseObjectPool(nullptr, nullptr);
    Modules::ResetToDefaults();
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
  }

  float HeroX() const { return heroObj->transform().position().x; }
  // The lane the hero is heading for, not where it is: in the middle of a change HeroX still lies
  // between two lanes. With a step of 5 the lanes are at -5, 0 and 5.
  float LaneX() const { return static_cast<float>(hero->numberLaneNew) * hero->moveLeftRight; }

  // The nearest obstacle part ahead of the hero in the lane at x, and how far ahead it is.
  BarrierInformation* Ahead(float laneX, float& distance) {
    BarrierInformation* best = nullptr;
    distance = 1e9f;
    std::vector<BarrierInformation*> all;
    for (auto& r : world.roots()) r->GetComponentsInChildren(all);
    for (auto* info : all) {
      if (!info->gameObject().activeInHierarchy()) continue;
      const bw::Vec3 p = info->gameObject().transform().position();
      // The pilot takes lanes to be 5 apart, so a margin of 2 allows for parts off centre without
      // reaching into the next lane.
      if (std::fabs(p.x - laneX) > 2) continue;
      const auto* col = info->gameObject().GetComponent<bw::Collider>();
      // Measures to the near face, because the centre of a long obstacle is much further off: a
      // train 20 long centred at z 15 is already 5 away.
      const float nearZ = col ? col->bounds().min().z : p.z;
      // The small allowance behind zero keeps an obstacle that the hero is touching, which the
      // check after the crash needs.
      if (nearZ < -0.5f || nearZ > distance) continue;
      distance = nearZ;
      best = info;
    }
    return best;
  }

  // A ramp up to a train in that lane, ahead of the hero.
  bool RampInLane(float laneX) {
    std::vector<BarrierInformation*> all;
    for (auto& r : world.roots()) r->GetComponentsInChildren(all);
    for (auto* info : all) {
      if (!info->gameObject().activeInHierarchy() || RootName(*info) != "Ramp") continue;
      const auto* col = info->gameObject().GetComponent<bw::Collider>();
      const bw::Vec3 p = info->gameObject().transform().position();
      // Its foot still ahead: a ramp whose foot has gone by can no longer be taken.
      if (col && std::fabs(p.x - laneX) < 2 && col->bounds().min().z > -3 && col->bounds().min().z < 25) return true;
    }
    return false;
  }

  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"runner0002", bw::SystemLanguage::English};
  bw::ScopedServiceFakes services;
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics{world};
  bw::AnimationSystem animation;
  std::unique_ptr<bw::ContentLibrary> library;
  std::unique_ptr<bw::ObjectPool> objectPool;
  bw::GameObject* cameraObj = nullptr;
  bw::GameObject* heroObj = nullptr;
  HeroController* hero = nullptr;
  TerrainController* track = nullptr;
};

TEST_F(HeadlessRunTest, CollectsJumpsRollsRidesATrainAndCrashesIntoAnOncomingOne) {
  bool jumpedBarrier = false, rolledUnderBar = false, landedOnTrain = false;
  // Gives up after 5400 frames, 90 seconds of play. The state is then still play, so the check for
  // game over below fails instead of the test running on.
  for (int frame = 0; frame < 60 * 90 && Modules::statusGame == StatusGame::play; ++frame) {
    float d = 0;
    BarrierInformation* next = Ahead(LaneX(), d);
    const std::string kind = next ? RootName(*next) : "";
    const bool onGround = hero->doneJumpHero && !hero->checkFalling;
    // Standing on a ramp or on top of a train (not in the air).
    const bool onTrain = heroObj->transform().position().y > 0.1f && onGround;
    // Obstacles are looked up in the lane being entered, so the hero can jump or roll for them
    // before a lane change is finished. The ground and isDown checks keep the same move from being
    // asked for again in every frame.
    if ((kind == "LowBarrier" || kind == "Pit") && d < 6 && onGround) hero->MoveUp(true);
    if (kind == "RollBar" && d < 5 && !hero->isDown) hero->MoveDown(true);
    // Seek the lane of the next thing worth meeting; leave a lane a standing train blocks.
    float bestZ = 1e9f;
    float target = LaneX();
    std::vector<BarrierInformation*> all;
    for (auto& r : world.roots()) r->GetComponentsInChildren(all);
    for (auto* info : all) {
      if (!info->gameObject().activeInHierarchy()) continue;
      const std::string k = RootName(*info);
      // Each kind is sought only until it has been met once. The oncoming train comes last because
      // hitting it ends the run, and the other three have to be done by then.
      const bool wanted = (k == "LowBarrier" && !jumpedBarrier) || (k == "RollBar" && !rolledUnderBar) ||
                          (k == "Ramp" && !landedOnTrain) ||
                          (k == "TrainOncoming" && jumpedBarrier && rolledUnderBar && landedOnTrain);
      const bw::Vec3 p = info->gameObject().transform().position();
      // Anything closer than 6 leaves too little room to change lanes; among the rest the nearest
      // wins.
      if (!wanted || p.z < 6 || p.z > bestZ) continue;
      if (k == "TrainOncoming") {
        // Only with time to get into its lane, and along a lane where nothing else stands before it.
        if (p.z < 35 && std::fabs(p.x - LaneX()) > 1) continue;
        float first = 0;
        BarrierInformation* nearest = Ahead(std::round(p.x / 5) * 5, first);
        if (nearest && RootName(*nearest) != "TrainOncoming") continue;
      }
      bestZ = p.z;
      // Snaps the position to a lane centre: 4.6 / 5 rounds to 1, which gives 5.
      target = std::round(p.x / 5) * 5;
    }
    const bool seekingCrash = jumpedBarrier && rolledUnderBar && landedOnTrain;
    // Leave a lane a standing train blocks (unless a ramp leads onto it), or an oncoming
    // train comes down before its time.
    const bool blocked = (kind == "Train" && d < 20 && !onTrain && !RampInLane(LaneX())) ||
                         (kind == "TrainOncoming" && d < 45 && !seekingCrash);
    if (blocked) {
      // Tries the left neighbour first, then the right. The limit of 6 drops lanes off the track,
      // such as 10 from lane 5. A lane will do if its nearest obstacle is more than 25 away, and
      // setting bestZ to 0 lets the escape pass the range test below. If neither lane is free, the
      // target found above stands.
      for (float lane : {LaneX() - 5, LaneX() + 5}) {
        if (lane < -6 || lane > 6) continue;
        float dd = 0;
        BarrierInformation* other = Ahead(lane, dd);
        if (!other || dd > 25) {
          target = lane;
          bestZ = 0;
          break;
        }
      }
    }
    // A new change waits for the last one to finish. While on a train the hero stays in its lane,
    // so that the landing can be noticed, unless it is blocked or looking for the crash. The range
    // grows from 60 to 200 for the crash, as an oncoming train has to be lined up early.
    if (hero->doneMoveLeftRight && hero->doneBackHero && bestZ < (seekingCrash ? 200 : 60) && (!onTrain || seekingCrash || blocked)) {
      // Moves a single lane per pass, so going from -5 to 5 takes two changes. The margin of 1
      // means that a target equal to the current lane causes no move.
      if (target < LaneX() - 1) hero->MoveLeft(true);
      else if (target > LaneX() + 1) hero->MoveRight(true);
    }
    world.Tick(kFrame);
    // What has just gone by the hero, with the run still going.
    if (Modules::statusGame != StatusGame::play) break;
    for (auto* info : all) {
      if (!info->gameObject().activeInHierarchy()) continue;
      const bw::Vec3 p = info->gameObject().transform().position();
      // Counts an obstacle once its position is 1 to 3 units behind the hero and in line with it.
      // The band is sampled every frame, so an obstacle is caught as long as it moves less than 2
      // units per frame.
      if (std::fabs(p.x - HeroX()) > 1.5f || p.z > -1 || p.z < -3) continue;
      const std::string k = RootName(*info);
      if (k == "LowBarrier") jumpedBarrier = true;
      if (k == "RollBar") rolledUnderBar = true;
    }
    if (bw::GameObject* on = hero->checkEnterExitCol.get()) {
      auto* info = on->GetComponent<BarrierInformation>();
      // The height above 4 separates standing on the roof from merely touching the train lower
      // down.
      if (info && RootName(*info) == "Train" && heroObj->transform().position().y > 4) landedOnTrain = true;
    }
  }
  EXPECT_GT(Modules::coinPlayer, 0);
  EXPECT_TRUE(jumpedBarrier);
  EXPECT_TRUE(rolledUnderBar);
  EXPECT_TRUE(landedOnTrain);
  ASSERT_EQ(Modules::statusGame, StatusGame::over);
  float d = 0;
  // Searches where the hero really is and not in the lane it was heading for, since the crash may
  // come during a lane change.
  BarrierInformation* hit = Ahead(HeroX(), d);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(RootName(*hit), "TrainOncoming");
  EXPECT_LT(d, 1);
  EXPECT_EQ(hero->statusHero, StatusHero::fallA);
}

TEST_F(HeadlessRunTest, BalloonFliesToANewSceneExactlyOnceAndLandsOnIt) {
  for (int i = 0; i < 30; ++i) world.Tick(kFrame);
  bw::GameObject* balloon = library->Spawn("world/pickups/Balloon");
  ASSERT_NE(balloon, nullptr) << library->errors().ToString();
  balloon->transform().SetPosition(heroObj->transform().position());
  auto* trigger = balloon->GetComponentInChildren<bw::Collider>();
  ASSERT_NE(trigger, nullptr);
  // Hands the balloon's collider straight to the hero, so the pickup does not depend on the
  // physics step finding the overlap.
  hero->OnTriggerEnter(*trigger);
  ASSERT_EQ(Modules::statusGame, StatusGame::flyScene);
  const int sceneBefore = track->indexScenesNow;
  int sceneChanges = 0;
  int last = sceneBefore;
  float top = 0;
  // Allows 1800 frames, 30 seconds, for the flight; if it takes longer, the check for play below
  // fails.
  for (int i = 0; i < 60 * 30 && Modules::statusGame == StatusGame::flyScene; ++i) {
    world.Tick(kFrame);
    top = std::max(top, heroObj->transform().position().y);
    // Compares each frame with the one before, not just the start with the end. A flight that went
    // from scene 1 to 2 and on to 3 would count two changes, although its ends differ as they
    // should.
    if (track->indexScenesNow != last) ++sceneChanges;
    last = track->indexScenesNow;
  }
  // The highest point has to match the set height, so both falling short and overshooting fail.
  EXPECT_FLOAT_EQ(top, hero->balloonHeight);
  EXPECT_EQ(sceneChanges, 1);
  EXPECT_NE(track->indexScenesNow, sceneBefore);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  EXPECT_NEAR(heroObj->transform().position().y, 0, 0.1f);
}

}  // namespace
