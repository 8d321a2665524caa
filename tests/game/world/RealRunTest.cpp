// The shipped track content in a long run: every kind of chunk, obstacle and pickup gets
// its turn, and the scenes hand over to each other as the runner asks.
#include <set>

#include "game/world/HighItemsController.h"
#include "tests/game/world/WorldFixture.h"

namespace worldtest {
namespace {

class RealRunTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    pool = LoadRealPool();
    track = LoadRealTrack(pool);
    bw::GameObject* others = library->Spawn("world/SkyItems");
    ASSERT_NE(others, nullptr);
    Modules::poolOthers = others;
    Modules::statusGame = StatusGame::menu;
    track->ResetTerrain();
    Modules::statusGame = StatusGame::play;
  }
  // Runs frames, noting the codes placed and what the live objects did.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      for (std::size_t c = 0; c < track->listShowTerrain.size(); ++c) {
        TerrainInformation* chunk = track->ShownChunk(c);
        placed.insert(chunk->codeTerrain);
        for (std::size_t d = 0; d < chunk->listDisplays.size(); ++d) {
          bw::GameObject* o = chunk->listDisplays[d];
          if (!o || !o->activeSelf()) continue;
          if (auto* b = o->GetComponent<BarrierController>();
              b && b->startNow && o->transform().localPosition() != chunk->listOriginPointDisplays[d])
            moved.insert(o->name());
          if (auto* item = o->GetComponent<ItemInformation>(); item && item->startNow && !item->checkShowItems &&
                                                               item->typeItem == TypeItems::coin)
            ++revealedCoins;
        }
      }
    }
  }
  CreatePoolTerrains* pool = nullptr;
  TerrainController* track = nullptr;
  std::set<std::string> placed;
  std::set<std::string> moved;
  long long revealedCoins = 0;
};

TEST_F(RealRunTest, ARunGoesThroughEveryChunkBonusRoadAndBack) {
  Modules::speedGame = Modules::maxSpeedGame;
  Run(60 * 20);  // 20 s at top speed: some 1350 units
  for (const char* code : {"A00", "A01", "A02", "A03", "A04", "A05", "A06", "A07"}) EXPECT_TRUE(placed.count(code)) << code;
  EXPECT_TRUE(moved.count("T0")) << "an oncoming train drove";
  EXPECT_GT(revealedCoins, 0);
  EXPECT_GT(Modules::scorePlayer, 1000);

  // The runner's take-off to the bonus road, its end and the way back.
  Modules::useBonus = true;
  Modules::statusGame = StatusGame::bonusEffect;
  track->SetBonusScene();
  EXPECT_EQ(track->runFront, -1);
  EXPECT_EQ(track->ShownChunk(0)->codeTerrain, "C05");
  Run(60 * 15);
  EXPECT_EQ(track->runFront, 1);
  EXPECT_TRUE(Modules::startBonusRoad);
  Modules::useBonus = false;
  Modules::statusGame = StatusGame::play;
  track->SetNewScene(-1);
  EXPECT_EQ(track->indexScenesNow, 0);
  track->SetNewScene(-1);
  EXPECT_EQ(track->indexScenesNow, 1) << "the other normal scene";
  placed.clear();
  Run(60 * 15);
  for (const char* code : {"B00", "B01", "B02", "B03", "B04", "B05", "B06", "B07"}) EXPECT_TRUE(placed.count(code)) << code;
}

TEST_F(RealRunTest, SkyCoinsAreLaidDuringAFlightAndClearedOnLanding) {
  auto* high = HighItemsController::Find();
  ASSERT_NE(high, nullptr);
  Modules::useRocket = true;
  Run(60 * 5);
  int laid = 0;
  for (auto& c : high->listCoins) laid += c->activeSelf();
  EXPECT_GT(laid, 5);
  Modules::useRocket = false;
  Run(2);
  for (auto& c : high->listCoins) EXPECT_FALSE(c->activeSelf());
}

}  // namespace
}  // namespace worldtest
