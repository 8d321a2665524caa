/*
 * Runs the loading scene through to the main scene, for a returning player and for a first start,
 * and checks two small components in a bare world. The scene tests prepare the saved values before
 * loading, because the state is read as the scene wakes. They then advance frames by hand and
 * watch the progress bar, the terrain pool and the globals the main scene relies on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/time/Calendar.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/Loading.h"
#include "game/pages/PageMainGame.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/GameLayers.h"
#include "game/world/PooledCopies.h"
#include "tests/support/GameSceneStack.h"

namespace {

// The two real scenes on the shipped content, with a fixed 60 Hz clock. The web has no
// routes and is not polled: the offers and boards the main scene asks for never come back,
// as on a start offline.
class LoadingTest : public ::testing::Test, protected bwtest::GameSceneStack {
 protected:
  LoadingTest() : GameSceneStack(5, false) {}
  void Frame() { world.Tick(1.0f / 60); }
};

TEST_F(LoadingTest, ReadsTheSavedStateBuildsThePoolWithTheBarAndReachesTheMainScene) {
  // A returning player: 700 coins saved, the counter at its cap.
  SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
  SaveLoadData::SaveData("SaveCoin", "700", true);
  // At the cap the counter must stay at 1000 and not become 1001. It also marks the player as not
  // new, which is why the first-start stamps must be absent below.
  store->SetInt("SaveTotalUseGame", 1000);

  ASSERT_TRUE(scenes->LoadScene("Loading"));
  EXPECT_EQ(Modules::totalCoin, 700) << "the saved state is read as the scene wakes";
  EXPECT_EQ(store->GetInt("SaveTotalUseGame", 0), 1000);
  EXPECT_FALSE(store->HasKey("GetSkisYear")) << "the first-start stamps are not rewritten";
  Frame();  // the loading sequence starts with the scene's first frame

  bw::GameObject* poolObj = Modules::poolTerrains.get();
  ASSERT_NE(poolObj, nullptr);
  // The builder is read again after the change of scene, which works only because the pool object
  // outlives the loading scene.
  auto* builder = poolObj->GetComponent<CreatePoolTerrains>();
  ASSERT_NE(builder, nullptr);
  bw::Image* bar = nullptr;
  for (auto& root : world.roots())
    if (auto* c = root->GetComponentInChildren<LoadController>(true)) bar = c->imgProgress.get();
  ASSERT_NE(bar, nullptr);

  std::vector<float> fills;
  // At most 1800 frames, or 30 seconds of game time, so a load that gets stuck fails the check
  // below and does not loop for ever.
  for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) {
    Frame();
    // The bar belongs to the loading scene, so the scene name is tested before the pointer is
    // used. Only changes are recorded, which makes the number of entries the number of distinct
    // steps.
    if (world.sceneName() == "Loading" && (fills.empty() || bar->fillAmount != fills.back())) fills.push_back(bar->fillAmount);
  }
  ASSERT_EQ(world.sceneName(), "MainGame");
  ASSERT_GT(fills.size(), 3u) << "the bar fills in steps";
  // The bar must never move backwards, and it must be full before the scene is left.
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_FLOAT_EQ(fills.back(), 1.0f);
  EXPECT_FLOAT_EQ(builder->GetPercent(), 1.0f);
  EXPECT_TRUE(Modules::poolTerrains) << "the pool survives the change of scene";
  EXPECT_FALSE(Modules::listHeroUse.empty());
  EXPECT_FALSE(Modules::audioSource.empty());
  ASSERT_TRUE(Modules::audioButton);

  // Gives the main scene some frames to start up before its page, menu state and hero are
  // examined.
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_NE(PageMainGame::Current(), nullptr);
  EXPECT_EQ(Modules::statusGame, StatusGame::menu);
  EXPECT_TRUE(Modules::mainCharacter) << "the menu hero stands in place";
}

TEST_F(LoadingTest, AFirstStartStampsTheFreeRewardsAndCountsOne) {
  ASSERT_TRUE(scenes->LoadScene("Loading"));
  EXPECT_EQ(store->GetInt("SaveTotalUseGame", 0), 1);
  // The expected values are constants, so they depend on a calendar that does not follow the
  // machine's clock. The defaults 0 and -1 differ from them, so a missing key cannot pass.
  EXPECT_EQ(store->GetInt("GetSkisYear", 0), 2026);
  EXPECT_EQ(store->GetInt("GetKeySecond", -1), 30);
}

TEST(TextLoadingTest, ARestartWithinAQuarterSecondLeavesOnePendingUpdate) {
  bw::World world{bw::ProgramServices()};
  AllLanguages::EnsureLoaded();
  Modules::indexLanguage = 0;
  bw::GameObject* obj = world.CreateObject("Loading");
  auto* label = obj->AddComponent<bw::Text>();
  auto* t = obj->AddComponent<TextLoading>();
  t->textLoading = bw::Handle<bw::Text>(label);
  t->CallStart();
  // Six ticks are 0.12 s, so the first update is still pending when CallStart is called again.
  for (int i = 0; i < 6; ++i) world.Tick(0.02f);
  t->CallStart();
  // By now 0.36 s have passed since the first start, so an update left over from it would already
  // have written a dot. The next tick brings the restart to 0.26 s, past the quarter second, and
  // the first dot appears.
  for (int i = 0; i < 12; ++i) world.Tick(0.02f);  // 0.24 s
  EXPECT_EQ(label->text, "");
  world.Tick(0.02f);
  EXPECT_EQ(label->text, AllLanguages::topLoading[0] + ".");
  // A single pending call shows that the restart replaced the old schedule and did not add a
  // second one.
  EXPECT_EQ(world.invokeCount(), 1u);
}

TEST(DebugControllerTest, KeepsTheLastThirtyLines) {
  bw::World world{bw::ProgramServices()};
  bw::GameObject* obj = world.CreateObject("Debug");
  auto* label = obj->AddComponent<bw::Text>();
  auto* d = obj->AddComponent<DebugController>();
  d->textDebug = bw::Handle<bw::Text>(label);
  for (int lines : {30, 31}) {
    label->text.clear();
    // Breaks stand between lines with none at the end, so 30 lines hold 29 breaks.
    for (int i = 1; i <= lines; ++i) label->text += (i > 1 ? "\n" : "") + std::to_string(i);
    const std::string before = label->text;
    d->ClearText();
    if (lines == 30) {
      EXPECT_EQ(label->text, before);
    } else {
      EXPECT_EQ(label->text.substr(0, 2), "2\n");
      EXPECT_EQ(label->text.substr(label->text.size() - 3), "\n31");
    }
  }
}

}  // namespace
