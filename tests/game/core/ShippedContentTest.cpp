// The shipped content (data/) as the engine reads it: it needs the game's components, so
// these live with the game's tests rather than the engine's, which link the engine alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentChecker.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "game/world/PooledCopies.h"

namespace {

TEST(ShippedContent, HasNoErrors) {
  std::ostringstream out;
  const int n = bw::CheckContent(bw::ContentFolder(), out);
  EXPECT_EQ(n, 0) << out.str();
  EXPECT_NE(out.str().find("no errors"), std::string::npos);
}

TEST(ShippedScenes, LoadingAndMainGameLoadAndSwitch) {
  // The game's scenes reach the saved state, the device, input and the outside services
  // as they wake: the world gets a set of its own.
  auto store = bw::MakeMemoryPrefStore();
  bw::FixedDevice device{"f00dfeed0042", bw::SystemLanguage::English};
  bw::Input input{480, 800};
  bw::EngineServices services;
  services.prefs = store.get();
  services.device = &device;
  services.input = &input;
  services.random = &bw::Random::Global();
  bw::World world(services);
  bw::ScopedServiceFakes fakes;  // into the world's set, as it is the current one
  bw::ContentLibrary library(world);
  bw::ObjectPool pool(library);
  world::UseObjectPool(&pool, &library);
  bw::SceneManager scenes(world, library);
  bw::ContentErrors errors;
  ASSERT_TRUE(scenes.LoadScene("Loading", &errors)) << errors.ToString();
  EXPECT_TRUE(errors.empty()) << errors.ToString();
  EXPECT_FALSE(world.roots().empty());
  auto op = scenes.LoadSceneAsync("MainGame");
  scenes.SetObjectsPerFrame(1);
  for (int i = 0; i < 1000 && !op->isDone; ++i) world.Tick(0.02f);
  ASSERT_TRUE(op->isDone);
  EXPECT_TRUE(op->succeeded());
  EXPECT_TRUE(op->errors().empty()) << op->errors().ToString();
  EXPECT_EQ(world.sceneName(), "MainGame");
  EXPECT_TRUE(world.FindWithTag("MainCamera"));
  world::UseObjectPool(nullptr, nullptr);
}

}  // namespace
