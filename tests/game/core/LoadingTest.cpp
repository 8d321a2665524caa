/*
 * Plays the Loading scene through to MainGame against in-memory preferences, a fake web client and
 * a pinned clock, then checks two small text components in worlds of their own. The fixture hooks
 * its objects into program-wide pointers in SetUp, a test loads the scene and advances it with
 * Frame, and TearDown unhooks the pointers again. Saved values must be in the store before
 * LoadScene, because they are read while the scene wakes; the loading sequence itself runs in the
 * frames after it.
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
#include "engine/services/ServiceFakes.h"
#include "engine/scene/World.h"
#include "engine/time/Calendar.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/Loading.h"
#include "game/core/Modules.h"
#include "game/core/PageMainGame.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/GameLayers.h"
#include "game/world/PooledCopies.h"

namespace {

// The two real scenes on the shipped content, with a fixed 60 Hz clock.
class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::SetContentFolder(std::filesystem::path(BW_TEST_SOURCE_DIR) / "data");
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    // No routes: the offers and boards the main scene asks for fail, as on a start offline.
    bw::SetWeb(&web);
    // The first-start test reads this moment back: the year 2026 and the second 30 end up in the
    // stamps it checks.
    bw::SetLocalNowProvider([] { return bw::DateTime{2026, 12, 24, 9, 15, 30}; });
    bw::Random::Global().Seed(5);
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    bw::World::SetCurrent(&world);
    bw::SetCurrentInput(&input);
    world.AddSystem(&inputSystem);
    ui = std::make_unique<bw::UiSystem>(world);
    ui->SetInput(&input);
    physics = std::make_unique<bw::PhysicsWorld>(world);
    DefineGameLayers(physics.get());
    world.AddSystem(&animation);
    library = std::make_unique<bw::ContentLibrary>(world);
    pool = std::make_unique<bw::ObjectPool>(*library);
    world::UseObjectPool(pool.get(), library.get());
    scenes = std::make_unique<bw::SceneManager>(world, *library);
    GameScenes::SetManager(scenes.get());
  }
  // The setters were given pointers to members of this fixture, which die with the test, so they
  // are cleared here while those members still exist.
  void TearDown() override {
    GameScenes::SetManager(nullptr);
    world::UseObjectPool(nullptr, nullptr);
    bw::SetCurrentInput(nullptr);
    bw::SetLocalNowProvider({});
    bw::SetWeb(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
    Modules::ResetToDefaults();
  }
  void Frame() { world.Tick(1.0f / 60); }

  bw::ScopedServiceFakes fakes;
  double now = 0;
  // The client gets its time through this lambda, so now is declared before it; it stays at 0, as
  // no test here advances it.
  bw::FakeWebClient web{[this] { return now; }};
  bw::World world;
  bw::Input input{480, 800};
  bw::InputSystem inputSystem{&input};
  std::unique_ptr<bw::UiSystem> ui;
  std::unique_ptr<bw::PhysicsWorld> physics;
  bw::AnimationSystem animation;
  std::unique_ptr<bw::ContentLibrary> library;
  std::unique_ptr<bw::ObjectPool> pool;
  std::unique_ptr<bw::SceneManager> scenes;
  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"f00dfeed0042", bw::SystemLanguage::English};
};

TEST_F(LoadingTest, ReadsTheSavedStateBuildsThePoolWithTheBarAndReachesTheMainScene) {
  // A returning player: 700 coins saved, the counter at its cap.
  SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
  // Written with the key set just above, which has to match the one loading derives from the same
  // device, or the 700 coins would not read back.
  SaveLoadData::SaveData("SaveCoin", "700", true);
  store->SetInt("SaveTotalUseGame", 1000);

  ASSERT_TRUE(scenes->LoadScene("Loading"));
  EXPECT_EQ(Modules::totalCoin, 700) << "the saved state is read as the scene wakes";
  EXPECT_EQ(store->GetInt("SaveTotalUseGame", 0), 1000);
  EXPECT_FALSE(store->HasKey("GetSkisYear")) << "the first-start stamps are not rewritten";
  Frame();  // the loading sequence starts with the scene's first frame

  bw::GameObject* poolObj = Modules::poolTerrains.get();
  ASSERT_NE(poolObj, nullptr);
  auto* builder = poolObj->GetComponent<CreatePoolTerrains>();
  ASSERT_NE(builder, nullptr);
  bw::Image* bar = nullptr;
  for (auto& root : world.roots())
    if (auto* c = root->GetComponentInChildren<LoadController>(true)) bar = c->imgProgress.get();
  ASSERT_NE(bar, nullptr);

  std::vector<float> fills;
  // At most 1800 frames, which is 30 seconds at 60 Hz; a load that never finishes drops out of the
  // loop and fails the check of the scene name below.
  for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) {
    Frame();
    // The bar belongs to the Loading scene, so it is read only while that scene is current; after
    // the change the pointer may be stale. Only changed values are kept, so the sorted check below
    // means that the bar rises with each entry.
    if (world.sceneName() == "Loading" && (fills.empty() || bar->fillAmount != fills.back())) fills.push_back(bar->fillAmount);
  }
  ASSERT_EQ(world.sceneName(), "MainGame");
  ASSERT_GT(fills.size(), 3u) << "the bar fills in steps";
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_FLOAT_EQ(fills.back(), 1.0f);
  EXPECT_FLOAT_EQ(builder->GetPercent(), 1.0f);
  EXPECT_TRUE(Modules::poolTerrains) << "the pool survives the change of scene";
  EXPECT_FALSE(Modules::listHeroUse.empty());
  EXPECT_FALSE(Modules::audioSource.empty());
  ASSERT_TRUE(Modules::audioButton);

  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_NE(PageMainGame::Current(), nullptr);
  EXPECT_EQ(Modules::statusGame, StatusGame::menu);
  EXPECT_TRUE(Modules::mainCharacter) << "the menu hero stands in place";
}

// The store starts empty, and no Frame is needed: the counter and the stamps are written during
// LoadScene itself.
TEST_F(LoadingTest, AFirstStartStampsTheFreeRewardsAndCountsOne) {
  ASSERT_TRUE(scenes->LoadScene("Loading"));
  EXPECT_EQ(store->GetInt("SaveTotalUseGame", 0), 1);
  EXPECT_EQ(store->GetInt("GetSkisYear", 0), 2026);
  EXPECT_EQ(store->GetInt("GetKeySecond", -1), 30);
}

// The restart comes 0.12 s after the first CallStart. After 12 more ticks 0.36 s have passed since
// that first call, so a label that is still empty shows its update was cancelled. The next tick,
// 0.26 s after the restart, brings the first dot and leaves one call waiting for the next.
TEST(TextLoadingTest, ARestartWithinAQuarterSecondLeavesOnePendingUpdate) {
  bw::World world;
  AllLanguages::EnsureLoaded();
  Modules::indexLanguage = 0;
  bw::GameObject* obj = world.CreateObject("Loading");
  auto* label = obj->AddComponent<bw::Text>();
  auto* t = obj->AddComponent<TextLoading>();
  t->textLoading = bw::Handle<bw::Text>(label);
  t->CallStart();
  for (int i = 0; i < 6; ++i) world.Tick(0.02f);
  t->CallStart();
  for (int i = 0; i < 12; ++i) world.Tick(0.02f);  // 0.24 s
  EXPECT_EQ(label->text, "");
  world.Tick(0.02f);
  EXPECT_EQ(label->text, AllLanguages::topLoading[0] + ".");
  EXPECT_EQ(world.invokeCount(), 1u);
}

// Two sizes pin the limit from both sides: 30 lines stay untouched, while 31 lose the oldest and
// then run from 2 to 31.
TEST(DebugControllerTest, KeepsTheLastThirtyLines) {
  bw::World world;
  bw::GameObject* obj = world.CreateObject("Debug");
  auto* label = obj->AddComponent<bw::Text>();
  auto* d = obj->AddComponent<DebugController>();
  d->textDebug = bw::Handle<bw::Text>(label);
  for (int lines : {30, 31}) {
    label->text.clear();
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
