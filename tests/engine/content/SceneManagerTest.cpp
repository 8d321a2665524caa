/*
 * Loads scenes from files through the scene manager, at once or spread over frames, and checks
 * what lives, wakes and is destroyed at the switch. An asynchronous load advances with world
 * ticks, building a set number of objects in each, and its operation object reports progress,
 * completion and errors. The new objects stay hidden and asleep until all are built and activation
 * is allowed, then replace the old scene together. The order of events is read from the log that
 * the test components write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/SceneManager.h"
#include "tests/engine/content/ContentFixture.h"

namespace ctest {
namespace {

using bw::GameObject;

// Ten objects that log their lifecycle, one of them a prefab copy with a child.
constexpr const char* kTen = R"(
  {"name": "N0", "components": [{"type": "TestWake"}], "children": [
    {"name": "N1", "components": [{"type": "TestWake"}]},
    {"name": "N2", "components": [{"type": "TestWake"}]}]},
  {"name": "N3", "components": [{"type": "TestWake"}]},
  {"name": "N4", "components": [{"type": "TestWake"}]},
  {"prefab": "pickup", "name": "N5"},
  {"name": "N6", "components": [{"type": "TestWake"}]},
  {"name": "N7", "active": false, "components": [{"type": "TestWake"}]},
  {"name": "N8", "components": [{"type": "TestWake"}, {"type": "TestProbe", "fields": {"target": "@N3"}}]},
  {"name": "N9", "components": [{"type": "TestWake"}]})";

class SceneManagerTest : public ContentFixture {
 protected:
  // The base comes first, since it clears the log and registers the asset loaders. The files can
  // be written after the library was constructed because scenes are read when they are loaded.
  void SetUp() override {
    ContentFixture::SetUp();
    Prefab("pickup", R"({"components": [{"type": "TestWake"}], "children": [{"name": "Glint",
        "components": [{"type": "TestWake"}]}]})");
    Scene("MainGame", kTen);
    Scene("Loading", R"({"name": "Spinner", "components": [{"type": "TestWake"}]})");
  }
  void Frame() { world.Tick(0.02f); }
  // Returns the log lines that start with the prefix, in the order they were written.
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& l : Log())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // Built after the base's world and library and destroyed before them, as it refers to both.
  bw::SceneManager scenes{world, library};
};

TEST_F(SceneManagerTest, BackgroundLoadRisesToOneKeepsSurvivorsAndWakesTheNewSceneTogether) {
  ASSERT_TRUE(scenes.LoadScene("Loading"));
  // A handle tests false once its object is destroyed, which a raw pointer could not show.
  bw::Handle<GameObject> spinner(world.Find("Spinner"));
  GameObject* keeper = world.CreateObject("Keeper");
  keeper->AddComponent<TestWake>();
  world.DontDestroyOnLoad(keeper);
  Frame();
  // Drops the lines from Spinner and Keeper waking, so that whatever appears from here on comes
  // from the load.
  Log().clear();

  scenes.SetObjectsPerFrame(3);
  auto op = scenes.LoadSceneAsync("MainGame");
  EXPECT_EQ(op->progress, 0.0f);
  EXPECT_FALSE(op->isDone);
  std::vector<float> seen;
  // The limit of 20 turns a load that never finishes into a failed check instead of an endless
  // loop.
  for (int frame = 0; frame < 20 && !op->isDone; ++frame) {
    Frame();
    seen.push_back(op->progress);
    if (!op->isDone) {
      EXPECT_TRUE(Log().empty()) << "nothing of the new scene wakes before the switch";
      EXPECT_EQ(world.Find("N3"), nullptr) << "the new scene is hidden while it loads";
      EXPECT_TRUE(spinner) << "the old scene runs on";
    }
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->succeeded());
  EXPECT_TRUE(op->errors().empty()) << op->errors().ToString();
  EXPECT_EQ(seen.back(), 1.0f);
  // The batches are 3, 3, 3 and 1, and the switch happens in the same frame as the last one.
  EXPECT_EQ(seen.size(), 4u) << "ten objects at three a frame take four frames";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.front(), 0.0f);
  // Progress is 0.9 when everything is built and waiting, so the first batch must stay below that.
  EXPECT_LT(seen.front(), 0.9f);

  EXPECT_FALSE(spinner) << "the old scene is gone";
  EXPECT_TRUE(world.Find("Keeper")) << "objects kept with DontDestroyOnLoad survive";
  EXPECT_EQ(world.sceneName(), "MainGame");
  for (const char* name : {"N0", "N1", "N3", "N5", "N9"}) EXPECT_TRUE(world.Find(name)) << name;
  // The "@N3" reference must point at the very object now in the world.
  EXPECT_EQ(world.Find("N3"), world.Find("N8")->GetComponent<TestProbe>()->target.get());
  for (auto& r : world.roots()) EXPECT_EQ(r->name().rfind("[Loading", 0), std::string::npos) << "holder removed";

  // Awakes of all active new objects (the inactive N7 sleeps), then Starts.
  std::vector<std::string> awakes = Matching("Awake:"), starts = Matching("Start:");
  // Parents wake before their children and siblings in file order, so Glint, the prefab's child,
  // comes directly after N5.
  EXPECT_EQ(awakes, (std::vector<std::string>{"Awake:N0", "Awake:N1", "Awake:N2", "Awake:N3", "Awake:N4", "Awake:N5",
                                              "Awake:Glint", "Awake:N6", "Awake:N8", "Awake:N9"}));
  Frame();
  starts = Matching("Start:");
  EXPECT_EQ(starts.size(), awakes.size());
  // firstStart begins one past the last line, so the minimum below works from the first match on.
  std::size_t lastAwake = 0, firstStart = Log().size();
  for (std::size_t i = 0; i < Log().size(); ++i) {
    if (Log()[i].rfind("Awake:", 0) == 0) lastAwake = i;
    if (Log()[i].rfind("Start:", 0) == 0) firstStart = std::min(firstStart, i);
  }
  EXPECT_LT(lastAwake, firstStart) << "every Awake before any Start";
  const auto firstEnable = std::find_if(Log().begin(), Log().end(), [](auto& l) { return l.rfind("Enable:", 0) == 0; });
  EXPECT_EQ(static_cast<std::size_t>(firstEnable - Log().begin()), lastAwake + 1)
      << "the new scene wakes as one: every Awake, then every OnEnable";
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "Destroy:Spinner"), 1);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "Destroy:Keeper"), 0);
}

TEST_F(SceneManagerTest, SceneWaitsAtNineTenthsUntilActivationIsAllowed) {
  // All ten objects fit into the first frame, so the other four frames do nothing but wait for
  // permission.
  scenes.SetObjectsPerFrame(100);
  auto op = scenes.LoadSceneAsync("MainGame");
  // Set before the first tick, which would otherwise build the scene and switch to it.
  op->allowSceneActivation = false;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(scenes.isLoading());
  op->allowSceneActivation = true;
  Frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.0f);
  EXPECT_TRUE(world.Find("N9"));
  EXPECT_FALSE(scenes.isLoading());
}

// Waits for the load in a routine, as a loading screen would.
class LoadWaiter : public bw::Component {
  BW_COMPONENT(LoadWaiter, bw::Component)
 public:
  bw::SceneManager* scenes = nullptr;
  std::vector<float> progressAtResume;
  bool resumed = false;
  // The scenes pointer must be set before this runs. The operation is a local of the routine and
  // so stays available across the wait, for reading its progress afterwards.
  bw::Routine Load() {
    auto op = scenes->LoadSceneAsync("MainGame");
    co_await *op;
    resumed = true;
    progressAtResume.push_back(op->progress);
  }
};
BW_DEFINE_COMPONENT_TYPE(LoadWaiter)

TEST_F(SceneManagerTest, RoutineWaitsForTheLoad) {
  GameObject* g = world.CreateObject("Waiter");
  // The switch destroys the old scene's objects, and the routine belongs to this one, so it has to
  // be kept.
  world.DontDestroyOnLoad(g);
  auto* w = g->AddComponent<LoadWaiter>();
  w->scenes = &scenes;
  // At two a frame the prefab copy and its child count as one object: eleven would need a sixth
  // building frame.
  scenes.SetObjectsPerFrame(2);
  w->StartCoroutine(w->Load());
  int frames = 0;
  while (!w->resumed && frames < 30) {
    Frame();
    ++frames;
  }
  EXPECT_TRUE(w->resumed);
  // Five frames build ten objects two at a time, the fifth ends with the switch, and
  // the routine goes on in the sixth.
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(world.sceneName(), "MainGame");
  EXPECT_EQ(w->progressAtResume, (std::vector<float>{1.0f}));
}

TEST_F(SceneManagerTest, MissingSceneLeavesTheCurrentOneInPlace) {
  ASSERT_TRUE(scenes.LoadScene("Loading"));
  // A missing file still completes the operation, so a waiting caller is not stuck; succeeded()
  // and the errors tell the difference.
  auto op = scenes.LoadSceneAsync("Nowhere");
  Frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->succeeded());
  ASSERT_EQ(op->errors().size(), 1u);
  EXPECT_EQ(op->errors().all()[0].file, SceneFile("Nowhere"));
  EXPECT_TRUE(world.Find("Spinner"));
  EXPECT_EQ(world.sceneName(), "Loading");
  EXPECT_FALSE(scenes.LoadScene("Nowhere"));
  EXPECT_TRUE(world.Find("Spinner"));
  // The one root is Spinner, after both the asynchronous and the direct attempt failed.
  EXPECT_EQ(world.roots().size(), 1u) << "no holder is left behind";
}

TEST_F(SceneManagerTest, LoadsQueueUpInOrder) {
  // Either scene fits into one frame, so each tick completes exactly one load and the queue order
  // shows. The second stays at progress 0 until the first has switched, then replaces it, which
  // removes Spinner.
  scenes.SetObjectsPerFrame(100);
  auto first = scenes.LoadSceneAsync("Loading");
  auto second = scenes.LoadSceneAsync("MainGame");
  Frame();
  EXPECT_TRUE(first->isDone);
  EXPECT_FALSE(second->isDone);
  EXPECT_EQ(second->progress, 0.0f);
  EXPECT_EQ(world.sceneName(), "Loading");
  Frame();
  EXPECT_TRUE(second->isDone);
  EXPECT_EQ(world.sceneName(), "MainGame");
  EXPECT_FALSE(world.Find("Spinner"));
}

}  // namespace
}  // namespace ctest
