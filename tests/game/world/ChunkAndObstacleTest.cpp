/*
 * Tests the track chunks, which put their objects back for reuse, and the obstacles that stand on
 * them, along with bonus road pieces, fence lights and the layer collision table. Chunk tests
 * create the children first, collect them with GetStart and then call Restart, either at once or
 * spread over frames. Obstacle tests call CallStart, which decides whether the obstacle shows, and
 * then step frames to watch it drive, light up or hide. The outcomes depend on shared Modules
 * values and on the hero's position, so the tests set these beforehand.
 */
#include <algorithm>

#include "engine/graphics/Material.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/Layers.h"
#include "game/world/BonusRoadDown.h"
#include "game/world/ChangeLightFence.h"
#include "tests/game/world/WorldFixture.h"

namespace worldtest {
namespace {

class ChunkTest : public WorldFixture {
 protected:
  // A live chunk with the given numbers of instead and display objects (pickups).
  TerrainInformation* MakeLiveChunk(int insteads, int displays) {
    bw::GameObject* root = MakeChunk("T");
    auto* info = root->GetComponent<TerrainInformation>();
    for (int i = 0; i < insteads; ++i) {
      auto* o = world.CreateObject("I" + std::to_string(i), info->containInsteads);
      // Each object gets its own z, so the checks can tell whether it went back to its own place
      // and not just to the origin.
      o->transform().SetLocalPosition({0, 0, static_cast<float>(i)});
    }
    for (int i = 0; i < displays; ++i) {
      auto* o = world.CreateObject("D" + std::to_string(i), info->containDisplays);
      o->AddComponent<ItemInformation>()->typeItem = TypeItems::key;
      o->transform().SetLocalPosition({0, 0, static_cast<float>(i)});
    }
    root->SetActive(true);
    // Must follow the creation and placing of the children, because it collects them and records
    // the positions that Restart returns them to.
    info->GetStart();
    return info;
  }
};

TEST_F(ChunkTest, CollectsDisplaysAndInsteadsFromEveryGroup) {
  bw::GameObject* root = MakeChunk("T");
  auto* info = root->GetComponent<TerrainInformation>();
  // The coins lie one level further down, inside a row, so collecting has to reach through the row
  // to find them.
  auto* row = world.CreateObject("Row", info->coinDisplays);
  for (int i = 0; i < 3; ++i) world.CreateObject("C", row)->AddComponent<ItemInformation>();
  auto* altRow = world.CreateObject("AltRow", info->coinInsteads);
  world.CreateObject("A", altRow);
  auto* single = world.CreateObject("Single", root);
  single->AddComponent<BarrierController>();
  auto* group = world.CreateObject("Group", root);
  world.CreateObject("G0", group)->AddComponent<ItemInformation>();
  world.CreateObject("G1", group)->AddComponent<ItemInformation>();
  // The two entries are treated differently: the one with a BarrierController is collected itself,
  // while the plain group gives up its children instead. That makes 3 + 1 + 2 = 6.
  info->listObjectChilds = {single, group};
  info->GetStart();
  EXPECT_EQ(info->listDisplays.size(), 6u) << "3 coins, the obstacle and the group's two children";
  EXPECT_EQ(info->listInsteads.size(), 1u);
  // Displays and origin points are matched by index, so the two lists must stay equally long.
  EXPECT_EQ(info->listOriginPointDisplays.size(), info->listDisplays.size());
}

TEST_F(ChunkTest, SpreadRestartTakesTenObjectsAFrame) {
  struct Case {
    int insteads, displays, frames;
  };
  // The 25 + 40 = 65 objects take seven frames. The cases with 8 and 9 displays mark where a
  // second frame begins: 8 finish within one, 9 need two.
  for (const Case& c : {Case{25, 40, 7}, Case{0, 8, 1}, Case{0, 9, 2}, Case{3, 0, 1}}) {
    templates.clear();
    auto* info = MakeLiveChunk(c.insteads, c.displays);
    info->Restart(true);
    int frames = 0;
    // The limit of 50 ends the loop if the reset never finishes, and the count then fails the
    // comparison below.
    while (info->startReset && frames < 50) {
      Frames(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.insteads << " insteads, " << c.displays << " displays";
    info->gameObject().SetActive(false);
  }
}

TEST_F(ChunkTest, RestartAtOnceLeavesASpreadRestartRunning) {
  auto* info = MakeLiveChunk(25, 40);
  info->Restart(true);
  Frames(1);
  // After one frame the spread restart is only part of the way through its 65 objects. Its
  // progress is noted here to show that the immediate restart handles the objects without moving
  // or ending the spread one.
  const int run = info->runReset;
  info->Restart(false);
  EXPECT_TRUE(info->startReset);
  EXPECT_EQ(info->runReset, run);
  for (auto& d : info->listDisplays) EXPECT_TRUE(d->activeSelf());
}

TEST_F(ChunkTest, RestartPutsObjectsBackAndShowsSceneryByEffectsLevel) {
  auto* info = MakeLiveChunk(2, 2);
  info->objectTwoSide = world.CreateObject("TwoSide", &info->gameObject());
  for (auto [level, shown] : {std::pair{0, true}, std::pair{1, true}, std::pair{2, false}}) {
    Modules::reducedEffect = level;
    // One display is moved and one instead object is shown before each restart, so every level has
    // something to undo. The display at index 1 was created at z = 1 and has to return there.
    info->listDisplays[1]->transform().SetLocalPosition({3, 0, -50});
    info->listInsteads[0]->SetActive(true);
    info->Restart(false);
    EXPECT_EQ(info->objectTwoSide->activeSelf(), shown) << level;
    EXPECT_EQ(info->listDisplays[1]->transform().localPosition(), bw::Vec3(0, 0, 1));
    EXPECT_FALSE(info->listInsteads[0]->activeSelf());
  }
}

TEST_F(ChunkTest, AnObjectDestroyedElsewhereIsLeftAlone) {
  auto* info = MakeLiveChunk(2, 3);
  // Entries are removed from the middle and from the front. The lists must keep their slots, since
  // index 2 is still used below for the third display, and both kinds of restart have to step over
  // the gaps.
  world.DestroyImmediate(info->listDisplays[1].get());
  world.DestroyImmediate(info->listInsteads[0].get());
  info->Restart(false);
  info->Restart(true);
  Frames(3);
  EXPECT_FALSE(info->startReset);
  EXPECT_TRUE(info->listDisplays[2]->activeSelf());
}

class ObstacleTest : public WorldFixture {
 protected:
  // The z given is the centre, so the near end lies half a length closer to the hero: z 69 with
  // length 20 puts it at 59. A negative speed drives the obstacle towards the hero.
  BarrierController* MakeObstacle(float z, float length, float speed = 0) {
    bw::GameObject* o = world.CreateObject("Obstacle");
    o->transform().SetPosition({0, 0, z});
    auto* b = o->AddComponent<BarrierController>();
    b->lengthBarrier = length;
    b->speedMove = speed;
    return b;
  }
};

TEST_F(ObstacleTest, StartDecisionByRunStateAndFlight) {
  struct Case {
    StatusGame state;
    float nearEnd;
    float length;
    bool flying;
    bool bonus;
    bool shown;
  };
  // In the start state, near ends of 29 and 31 bracket a limit of 30, below which nothing shows.
  // During a flight, length 3 is too short and 4 is enough. The bonusEffect state needs the bonus
  // flag too, while pause and over refuse even at 80.
  const Case cases[] = {
      {StatusGame::play, 5, 1, false, false, true},       {StatusGame::start, 29, 1, false, false, false},
      {StatusGame::start, 31, 1, false, false, true},     {StatusGame::menu, 29, 1, false, false, false},
      {StatusGame::flyScene, 31, 1, false, false, true},  {StatusGame::bonusEffect, 5, 1, false, true, true},
      {StatusGame::bonusEffect, 5, 1, false, false, false}, {StatusGame::pause, 80, 1, false, false, false},
      {StatusGame::over, 80, 1, false, false, false},     {StatusGame::play, 50, 3, true, false, false},
      {StatusGame::play, 50, 4, true, false, true},
  };
  for (const Case& c : cases) {
    Modules::statusGame = c.state;
    Modules::useRocket = c.flying;
    Modules::useBonus = c.bonus;
    // Turns the near end from the table into a centre: 29 with length 1 gives 29 + 0.5 = 29.5.
    auto* b = MakeObstacle(c.nearEnd + 0.5f * c.length, c.length);
    b->CallStart();
    EXPECT_EQ(b->gameObject().activeSelf(), c.shown) << static_cast<int>(c.state) << " at " << c.nearEnd;
    EXPECT_EQ(b->startNow, c.shown);
  }
  Modules::statusGame = StatusGame::play;
  Modules::useRocket = false;
  // The state is play and no flight is on, so the guide setting is what keeps this obstacle
  // hidden.
  Modules::gameGuide = "YES";
  auto* guided = MakeObstacle(50, 1);
  guided->CallStart();
  EXPECT_FALSE(guided->gameObject().activeSelf());
}

TEST_F(ObstacleTest, NotShownItStartsItsAlternative) {
  auto* b = MakeObstacle(50, 1);
  auto* alt = world.CreateObject("Alt");
  alt->transform().SetPosition({0, 0, 50});
  for (int i = 0; i < 2; ++i) world.CreateObject("Coin", alt)->AddComponent<ItemInformation>()->typeItem = TypeItems::key;
  alt->SetActive(false);
  b->objectOther = alt;
  // A chance of 0 rules the obstacle out whatever is drawn, so the alternative must be switched on
  // and its items started as well.
  b->percentShow = 0;
  b->CallStart();
  EXPECT_FALSE(b->gameObject().activeSelf());
  EXPECT_TRUE(alt->activeSelf());
  for (auto& c : alt->children()) EXPECT_TRUE(c->GetComponent<ItemInformation>()->startNow);

  auto* always = MakeObstacle(50, 1);
  always->objectOther = alt;
  always->percentShow = 100;
  alt->SetActive(false);
  // Showing depends on a chance, so one call proves little; twenty in a row make a wrongly handled
  // 100 percent likely to be noticed.
  for (int i = 0; i < 20; ++i) always->CallStart();
  EXPECT_TRUE(always->startNow);
  EXPECT_FALSE(alt->activeSelf());
}

TEST_F(ObstacleTest, OncomingObstacleDrivesOnlyWithinRangeAndHidesBehind) {
  // The step per frame is speedMove times speedGame, -0.5 * 1.2 = -0.6. The near obstacle
  // therefore goes from 60 to 59.4 after one frame and to 57 after five, while the far one, its
  // near end at 140, stays put.
  Modules::speedGame = 1.2f;
  auto* far = MakeObstacle(150, 20, -0.5f);
  auto* near = MakeObstacle(60, 20, -0.5f);
  far->CallStart();
  near->CallStart();
  Frames(1);
  EXPECT_FLOAT_EQ(far->transform().position().z, 150);
  EXPECT_NEAR(near->transform().position().z, 59.4f, 1e-4);
  Frames(4);
  EXPECT_NEAR(near->transform().position().z, 57.0f, 1e-4);

  auto* behind = MakeObstacle(0, 4);
  // Moves the point of hiding 5 further back, so the obstacle must be that much deeper behind the
  // hero before it goes.
  behind->farMoreHide = 5;
  behind->CallStart();
  behind->transform().SetPosition({0, 0, -16.9f});  // near end -18.9: not yet
  Frames(1);
  EXPECT_TRUE(behind->gameObject().activeSelf());
  behind->transform().SetPosition({0, 0, -17.0f});  // near end -19 = -4 - 10 - 5
  Frames(1);
  EXPECT_FALSE(behind->gameObject().activeSelf());
  EXPECT_FALSE(behind->startNow);
}

TEST_F(ObstacleTest, LightsComeOnOncePerPassForAHeroInTheLane) {
  struct Case {
    bw::Vec3 hero;
    bool lights;
  };
  // The near end is at 59 in each case and only the hero differs: in the lane, one lane aside, or
  // 8 above it.
  for (const Case& c : {Case{{0, 0, 0}, true}, Case{{5, 0, 0}, false}, Case{{0, 8, 0}, false}}) {
    hero->transform().SetPosition(c.hero);
    auto* b = MakeObstacle(69, 20);
    b->listLights = world.CreateObject("Lights", &b->gameObject());
    b->CallStart();
    EXPECT_FALSE(b->listLights->activeSelf()) << "lights start off";
    Frames(1);
    EXPECT_EQ(b->listLights->activeSelf(), c.lights);
    // The pass is marked as used even when the hero was out of the lane and the lights stayed off.
    EXPECT_TRUE(b->statusPlay);
    // Switched off by hand, so a second trigger in the next frames would show up as lights coming
    // back on.
    b->listLights->SetActive(false);
    Frames(3);
    EXPECT_FALSE(b->listLights->activeSelf()) << "once per pass";
  }
}

TEST_F(ObstacleTest, ClearingAroundTheHeroHidesObstaclesButNotTheNeverDestroyed) {
  // Builds the obstacle in two levels: the collider and its description sit on a part, and
  // parentBarrier leads from that part to the object that is hidden.
  auto make = [&](float z, bool never) {
    auto* b = MakeObstacle(z, 1);
    auto* part = world.CreateObject("Part", &b->gameObject());
    part->AddComponent<bw::BoxCollider>();
    auto* info = part->AddComponent<BarrierInformation>();
    info->neverDestroy = never;
    info->parentBarrier = &b->gameObject();
    b->CallStart();
    return b;
  };
  auto* a = make(10, false);
  auto* keep = make(20, true);
  auto* far = make(150, false);
  Frames(1);
  // The radius grows with the game speed. The obstacle at 10 is cleared and the one at 150 is out
  // of reach, while the one at 20 stays because of its neverDestroy flag.
  ClearBarriersAround({0, 0, 0}, Modules::rangeReborn * Modules::speedGame);
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_FALSE(a->startNow);
  EXPECT_TRUE(keep->gameObject().activeSelf());
  EXPECT_TRUE(far->gameObject().activeSelf());
}

TEST_F(ObstacleTest, BonusRoadPieceDipsSpringsBackFallsAndStandsAgain) {
  bw::GameObject* piece = world.CreateObject("Road");
  piece->transform().SetLocalPosition({0, -0.5f, 0});
  auto* road = piece->AddComponent<BonusRoadDown>();
  hero->SetLayer(bw::Layers::NameToLayer(world::kLayerHero));
  bw::GameObject* other = world.CreateObject("Chaser");
  // Gives the piece a frame to start in its resting place before anything touches it.
  Frames(1);

  bw::Collision c;
  c.gameObject = other;
  road->OnCollisionEnter(c);
  EXPECT_FALSE(road->statusRun) << "only the hero sets it off";
  c.gameObject = hero;
  road->OnCollisionEnter(c);
  ASSERT_TRUE(road->startRunStart);
  Frames(12);  // 0.24 s: the dip is over
  // At 16 units a second for 0.2 s the piece sinks 3.2, to about -3.7. The tolerance is the
  // distance covered in one 0.02 s frame, 0.32, because the end of the dip need not coincide with
  // a frame.
  EXPECT_NEAR(piece->transform().localPosition().y, -0.5f - 16 * 0.2f, 16 * 0.02f + 1e-3) << "within one frame of the dip";
  Frames(60);  // spring back, pause, and the fall has begun
  EXPECT_TRUE(road->GetStatusTrap() || piece->transform().localPosition().y < -10);
  Frames(120);
  EXPECT_LT(piece->transform().localPosition().y, -100);
  EXPECT_FALSE(road->GetStatusTrap());

  // Switching the piece off and on again is what puts it back in place and clears its run, as
  // happens when a piece is reused.
  piece->SetActive(false);
  piece->SetActive(true);
  EXPECT_EQ(piece->transform().localPosition(), bw::Vec3(0, -0.5f, 0)) << "a used piece stands in its place again";
  EXPECT_FALSE(road->statusRun);
}

TEST_F(ObstacleTest, FenceLightCyclesRedGreenYellow) {
  auto red = bw::Material::Create("red"), green = bw::Material::Create("green"), yellow = bw::Material::Create("yellow");
  bw::GameObject* o = world.CreateObject("Light");
  auto* mesh = o->AddComponent<bw::ModelRenderer>();
  auto* light = o->AddComponent<ChangeLightFence>();
  light->lightRed = red;
  light->lightGreen = green;
  light->lightYellow = yellow;
  Frames(1);
  // The first colour is recorded before any update, so the five entries are the starting red and
  // the results of four updates.
  std::vector<bw::Material*> seen{mesh->sharedMaterial().get()};
  for (int i = 0; i < 4; ++i) {
    light->UpdateNewLight();
    seen.push_back(mesh->sharedMaterial().get());
  }
  EXPECT_EQ(seen, (std::vector<bw::Material*>{red.get(), green.get(), yellow.get(), red.get(), green.get()}));
  // The cycle has just stopped on green, so the next update would pick yellow; with none set it
  // has to move on to red.
  light->lightYellow = nullptr;
  light->UpdateNewLight();
  EXPECT_EQ(mesh->sharedMaterial().get(), red.get()) << "without yellow, green goes to red";
}

}  // namespace
}  // namespace worldtest

namespace worldtest {
namespace {

TEST_F(ObstacleTest, TrackLayersTouchOnlyTheHero) {
  const int terrain = bw::Layers::NameToLayer(world::kLayerTerrain);
  const int barrier = bw::Layers::NameToLayer(world::kLayerBarrier);
  const int hero = bw::Layers::NameToLayer(world::kLayerHero);
  const int night = bw::Layers::NameToLayer(world::kLayerNight);
  // A name with no layer gives a negative number, so the smallest of the four being at least 0
  // proves that all of them are defined.
  ASSERT_GE(std::min({terrain, barrier, hero, night}), 0);
  for (int a : {terrain, barrier, night}) {
    EXPECT_FALSE(physics->GetIgnoreLayerCollision(a, hero));
    // The inner loop also pairs each layer with itself, so two obstacles ignore each other just as
    // an obstacle and the terrain do.
    for (int b : {terrain, barrier, night}) EXPECT_TRUE(physics->GetIgnoreLayerCollision(a, b));
  }
  EXPECT_EQ(bw::Layers::Define(world::kLayerHero), hero) << "defining again changes nothing";
}

}  // namespace
}  // namespace worldtest
