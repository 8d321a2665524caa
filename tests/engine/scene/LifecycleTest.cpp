/*
 * Checks when the World calls a component's lifecycle methods and when objects really go away.
 * Recorder writes each call into one global log, and the tests change the scene, tick frames and
 * compare the log or filter it by method. Changes to active and enabled state show in the log or
 * in later frames, while a plain Destroy takes full effect only when the next frame ends. The last
 * test covers frame systems, which the world calls but does not own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace {

// Global, so entries can still be read after the component that wrote them has been destroyed. It
// is shared by the tests, which is why SetUp clears it.
std::vector<std::string> g_log;

class Recorder : public bw::Component {
  BW_COMPONENT(Recorder, bw::Component)
 public:
  std::string tag = "r";
  int ticks = 0;
  void Awake() override { g_log.push_back(tag + ".Awake"); }
  void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
  void Start() override { g_log.push_back(tag + ".Start"); }
  void FixedUpdate() override { g_log.push_back(tag + ".Fixed"); }
  void Update() override { g_log.push_back(tag + ".Update"); }
  void LateUpdate() override { g_log.push_back(tag + ".Late"); }
  void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
  void Tick() { ++ticks; g_log.push_back(tag + ".Tick"); }
  void Say(std::string what) { g_log.push_back(tag + ".Say:" + what); }
  void Count(int n) { ticks += n; }
  static void RegisterMethods(bw::MethodBinder<Recorder>& m) {
    m.Add("Tick", &Recorder::Tick).Add("Say", &Recorder::Say).Add("Count", &Recorder::Count);
  }
  void Fields(bw::FieldVisitor& v) override { v("tag", tag); }
};
BW_REGISTER_COMPONENT(Recorder)

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  Recorder* Add(bw::GameObject* g, const std::string& tag) {
    auto* r = g->AddComponent<Recorder>();
    // On an active object outside a scene build, AddComponent has already called Awake and
    // OnEnable by now, so those two are logged under the default tag. The given tag shows in them
    // only when waking is put off.
    r->tag = tag;
    return r;
  }
  // Fixed steps of 0.02 s: a 1/50 s frame gives exactly one.
  void Frame(float dt = 0.02f) { world.Tick(dt); }
  std::vector<std::string> Only(const std::string& suffix) {
    std::vector<std::string> out;
    // The length is compared first because the subtraction is unsigned: for an entry shorter than
    // the suffix it would wrap round to a huge position.
    for (auto& l : g_log)
      if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(l);
    return out;
  }
  bw::World world{bw::ProgramServices()};
};

TEST_F(LifecycleTest, SceneBuildRunsEveryAwakeBeforeAnyStart) {
  world.BeginSceneBuild();
  auto* a = world.CreateObject("a");
  auto* b = world.CreateObject("b", a);
  Add(a, "a");
  Add(b, "b");
  EXPECT_TRUE(g_log.empty()) << "nothing wakes while the scene is being built";
  world.EndSceneBuild();
  Frame();
  // Each phase is completed for both objects before the next begins, with the parent ahead of its
  // child. Start comes before the first fixed step too, not just before Update.
  std::vector<std::string> expected = {"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable", "a.Start", "b.Start",
                                       "a.Fixed", "b.Fixed", "a.Update", "b.Update", "a.Late", "b.Late"};
  EXPECT_EQ(g_log, expected);
}

TEST_F(LifecycleTest, ComponentAddedDuringPlayWakesAtOnceAndStartsBeforeItsFirstUpdate) {
  auto* g = world.CreateObject("g");
  g->AddComponent<Recorder>();
  EXPECT_EQ(g_log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_log.clear();
  Frame();
  EXPECT_EQ(g_log.front(), "r.Start");
  EXPECT_EQ(Only(".Start").size(), 1u);
  Frame();
  EXPECT_EQ(Only(".Start").size(), 1u) << "Start runs once";
}

TEST_F(LifecycleTest, InactiveObjectsGetNoCallsUntilActivated) {
  auto* parent = world.CreateObject("parent");
  // Switched off before the child exists, so the recorder is added to an object that is inactive
  // through its parent and must not even wake.
  parent->SetActive(false);
  auto* child = world.CreateObject("child", parent);
  Add(child, "c");
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  Frame();
  EXPECT_TRUE(g_log.empty());
  parent->SetActive(true);
  // Activation wakes the child within the SetActive call; no frame is needed.
  EXPECT_EQ(g_log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  Frame();
  EXPECT_EQ(Only(".Update").size(), 1u);
  g_log.clear();
  parent->SetActive(false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"c.OnDisable"}));
  Frame();
  EXPECT_EQ(g_log.size(), 1u) << "no updates while inactive";
}

TEST_F(LifecycleTest, DisabledComponentWaitsForStartUntilEnabled) {
  auto* g = world.CreateObject("g");
  auto* r = Add(g, "r");
  // The component has already woken by now, so only Start and the updates are held back.
  r->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Only(".Start").empty());
  EXPECT_TRUE(Only(".Update").empty());
  r->SetEnabled(true);
  Frame();
  EXPECT_EQ(Only(".Start").size(), 1u);
  EXPECT_EQ(Only(".Update").size(), 1u);
}

TEST_F(LifecycleTest, SwitchedOffBeforeItsStartItStartsOnceWhenNextOnInAnActiveObject) {
  auto* g = world.CreateObject("g");
  auto* r = Add(g, "r");
  r->SetEnabled(false);
  Frame();
  g->SetActive(false);
  r->SetEnabled(true);  // on, but in a sleeping object
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(Only(".Start").empty());
  g->SetActive(true);
  // Switched off and on again within one frame while its Start is still pending. However often it
  // becomes ready, it must start once.
  r->SetEnabled(false);
  r->SetEnabled(true);
  Frame();
  EXPECT_EQ(Only(".Start").size(), 1u);
  EXPECT_EQ(Only(".Update").size(), 1u);
  // Going off and on after the start must bring back the updates, giving the second one, but not
  // Start.
  g->SetActive(false);
  g->SetActive(true);
  Frame();
  EXPECT_EQ(Only(".Start").size(), 1u) << "Start runs once";
  EXPECT_EQ(Only(".Update").size(), 2u);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndHandlesReadNoneAfterwards) {
  auto* parent = world.CreateObject("parent");
  auto* g = world.CreateObject("g", parent);
  auto* r = Add(g, "r");
  Frame();
  // Handles are used here because the plain pointers are left dangling once the frame ends; a
  // handle can still be asked whether its target exists.
  bw::Handle<bw::GameObject> hg(g);
  bw::Handle<Recorder> hr(r);
  g_log.clear();
  world.Destroy(g);
  EXPECT_EQ(parent->childCount(), 0) << "detached at once";
  EXPECT_TRUE(hg) << "still there until the end of the frame";
  EXPECT_TRUE(g_log.empty());
  // This frame still runs its phases with the object waiting to be destroyed, and the log must
  // show nothing from them, only the two farewell calls in this order.
  Frame();
  EXPECT_FALSE(hg);
  EXPECT_FALSE(hr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"})) << "no updates once destroyed";
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
  auto* g = world.CreateObject("g");
  auto* r = Add(g, "r");
  bw::Handle<Recorder> hr(r);
  world.Destroy(r);
  // The lookup leaves the component out straight away, although it is removed from the object only
  // at the end of the frame.
  EXPECT_EQ(g->GetComponent<Recorder>(), nullptr) << "a destroyed component is not found";
  Frame();
  EXPECT_FALSE(hr);
  EXPECT_EQ(g->components().size(), 0u);
  EXPECT_TRUE(world.Find("g"));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
  auto* g = world.CreateObject("g");
  bw::Handle<bw::GameObject> h(g);
  world.Destroy(g, 0.1f);
  // Four frames make 0.08 s, short of 0.1. The three after them reach 0.14, which leaves room for
  // rounding in the summed time.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_TRUE(h);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(h);
}

TEST_F(LifecycleTest, SurvivorsOutliveASceneChange) {
  auto* keep = world.CreateObject("keep");
  auto* child = world.CreateObject("kid", keep);
  world.CreateObject("gone");
  // Only the child is marked. Its parent is unloaded with the scene, so the child must not stay
  // attached to it.
  world.DontDestroyOnLoad(child);  // moves to the root
  world.UnloadScene();
  EXPECT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0]->name(), "kid");
  EXPECT_EQ(world.Find("gone"), nullptr);
}

TEST_F(LifecycleTest, FixedStepsFollowTheAccumulatorAndTimeScale) {
  auto* g = world.CreateObject("g");
  Add(g, "r");
  Frame(0.05f);  // 2 steps, 0.01 left over
  EXPECT_EQ(Only(".Fixed").size(), 2u);
  Frame(0.01f);  // 0.02 reached: one more
  EXPECT_EQ(Only(".Fixed").size(), 3u);
  world.time().timeScale = 0;
  // Time scaled by zero adds nothing to the accumulator, so even half a second brings no fixed
  // step, while the unscaled clock moves ahead of the scaled one.
  Frame(0.5f);
  EXPECT_EQ(Only(".Fixed").size(), 3u) << "no fixed steps while time stands still";
  EXPECT_EQ(Only(".Update").size(), 3u) << "Update still runs each frame";
  EXPECT_FLOAT_EQ(world.time().deltaTime, 0);
  EXPECT_GT(world.time().unscaledTime, world.time().time);
}

TEST_F(LifecycleTest, LongFramesAreCapped) {
  auto* g = world.CreateObject("g");
  Add(g, "r");
  Frame(5.0f);
  // At 0.02 s a step, 5 s would take 250 steps; 17 cover just 0.34 s. The cap applies to the
  // unscaled frame time as well, as the next line checks.
  EXPECT_LE(Only(".Fixed").size(), 17u);
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, world.time().maximumDeltaTime);
}

}  // namespace

namespace {

// Counts the frames it takes part in: one EndFrame for each Tick while it is attached.
struct CountingSystem : bw::FrameSystem {
  int frames = 0;
  void EndFrame(bw::World&) override { ++frames; }
};

TEST(FrameSystemTest, ASystemMayOutliveItsWorldAndLeavesWhenDestroyed) {
  auto outliving = std::make_unique<CountingSystem>();
  {
    bw::World world{bw::ProgramServices()};
    // The world is given a plain pointer and the test keeps ownership, so whichever of the two
    // ends first has to undo the link.
    world.AddSystem(outliving.get());
    {
      CountingSystem shortLived;
      world.AddSystem(&shortLived);
      world.Tick(0.02f);
      EXPECT_EQ(shortLived.frames, 1);
    }  // leaves the world on its own
    // A pointer left behind by the system that has just ended would be called in this frame.
    world.Tick(0.02f);
    EXPECT_EQ(outliving->frames, 2);
    EXPECT_EQ(outliving->attachedWorld(), &world);
  }
  // The world clears this link when it ends, which is how the system knows on its own destruction
  // that there is nothing left to leave.
  EXPECT_EQ(outliving->attachedWorld(), nullptr);
  outliving.reset();  // must not touch the ended world
}

}  // namespace
