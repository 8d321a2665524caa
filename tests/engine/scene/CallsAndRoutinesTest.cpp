/*
 * Drives a World frame by frame to check the two ways a component puts work off: calls looked up
 * by method name, and coroutines that wait. The test components append to a log, and the tests
 * tick in steps of 0.1 s and compare the log with what should have run by then. Method names
 * resolve through RegisterMethods, which serves delayed calls, messages and direct calls alike.
 * Both kinds of work belong to a component, so the tests also destroy or deactivate the owner and
 * look at the world's counts of what is still pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace {

class Caller : public bw::Component {
  BW_COMPONENT(Caller, bw::Component)
 public:
  std::vector<std::string> log;
  int value = 0;
  void Ping() { log.push_back("Ping@" + std::to_string(world().time().frameCount)); }
  void Pong() { log.push_back("Pong"); }
  void Set(int v) { value = v; }
  void Name(std::string s) { log.push_back("Name:" + s); }
  // The strings are what callers pass to Invoke, SendMessage and CallMethod, so renaming a method
  // here without its string, or the reverse, is not caught by the compiler.
  static void RegisterMethods(bw::MethodBinder<Caller>& m) {
    m.Add("Ping", &Caller::Ping).Add("Pong", &Caller::Pong).Add("Set", &Caller::Set).Add("Name", &Caller::Name);
  }
};
BW_REGISTER_COMPONENT(Caller)

// A subclass keeps its base's methods and adds its own.
class LoudCaller : public Caller {
  BW_COMPONENT(LoudCaller, Caller)
 public:
  void Shout() { log.push_back("Shout"); }
  // Registers only the new method; the base's are found through the parent type named in
  // BW_COMPONENT.
  static void RegisterMethods(bw::MethodBinder<LoudCaller>& m) { m.Add("Shout", &LoudCaller::Shout); }
};
BW_REGISTER_COMPONENT(LoudCaller)

class Listener : public bw::Component {
  BW_COMPONENT(Listener, bw::Component)
 public:
  int got = -1;
  void Set(int v) { got = v; }
  static void RegisterMethods(bw::MethodBinder<Listener>& m) { m.Add("Set", &Listener::Set); }
};
BW_REGISTER_COMPONENT(Listener)

class CallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    obj = world.CreateObject("obj");
    c = obj->AddComponent<Caller>();
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }
  bw::World world{bw::ProgramServices()};
  bw::GameObject* obj = nullptr;
  Caller* c = nullptr;
};

TEST_F(CallsTest, InvokeRunsOnceAfterItsDelay) {
  c->Invoke("Ping", 0.25f);
  EXPECT_TRUE(c->IsInvoking("Ping"));
  // Two frames reach 0.2, short of 0.25; the third reaches 0.3 and makes the call.
  Frames(2);
  EXPECT_TRUE(c->log.empty());
  Frames(1);
  ASSERT_EQ(c->log.size(), 1u);
  EXPECT_FALSE(c->IsInvoking("Ping"));
  Frames(5);
  EXPECT_EQ(c->log.size(), 1u);
}

TEST_F(CallsTest, InvokeRepeatingAndCancelByNameOrAll) {
  c->InvokeRepeating("Ping", 0.1f, 0.2f);
  c->InvokeRepeating("Pong", 0.1f, 0.2f);
  Frames(5);  // t = 0.1, 0.3, 0.5 fire
  EXPECT_EQ(std::count(c->log.begin(), c->log.end(), "Pong"), 3);
  c->CancelInvoke("Pong");
  EXPECT_TRUE(c->IsInvoking("Ping"));
  EXPECT_FALSE(c->IsInvoking("Pong"));
  // These frames end at 0.7, when Pong would have been called a fourth time had it not been
  // cancelled.
  Frames(2);
  EXPECT_EQ(std::count(c->log.begin(), c->log.end(), "Pong"), 3);
  c->CancelInvoke();
  EXPECT_FALSE(c->IsInvoking());
  const auto n = c->log.size();
  Frames(5);
  EXPECT_EQ(c->log.size(), n);
}

TEST_F(CallsTest, DelayedCallsStandStillWhileTheTimeScaleIsZero) {
  c->Invoke("Ping", 0.15f);
  world.time().timeScale = 0;
  // Fifty frames would be 5 s of scaled time at the normal rate. None of it counts, so the call
  // still needs its full 0.15 s, which two frames provide afterwards.
  Frames(50);
  EXPECT_TRUE(c->log.empty());
  EXPECT_TRUE(c->IsInvoking("Ping"));
  world.time().timeScale = 1;
  Frames(2);
  EXPECT_EQ(c->log.size(), 1u);
}

TEST_F(CallsTest, CallsOfADestroyedOwnerAreDropped) {
  c->Invoke("Ping", 0.1f);
  world.Destroy(obj);
  Frames(3);
  // Counting the pending calls shows that the entry itself is gone, not merely skipped when it
  // came due.
  EXPECT_EQ(world.invokeCount(), 0u);
}

TEST_F(CallsTest, SendMessageReachesEveryComponentWithTheMethodAndConvertsTheArgument) {
  auto* l = obj->AddComponent<Listener>();
  // Both components have a Set, and both must get the value: delivery does not stop at the first
  // one found. The result tells whether some component had the method, so an unknown name gives
  // false.
  EXPECT_TRUE(obj->SendMessage("Set", 7));
  EXPECT_EQ(c->value, 7);
  EXPECT_EQ(l->got, 7);
  EXPECT_TRUE(c->SendMessage("Name", std::string("Max")));
  EXPECT_EQ(c->log.back(), "Name:Max");
  EXPECT_FALSE(obj->SendMessage("NoSuchMethod"));
  obj->SendMessage("Set", 2.9f);
  EXPECT_EQ(l->got, 2) << "a float for an int parameter is truncated";
}

TEST_F(CallsTest, MethodsAreInheritedFromBaseClasses) {
  auto* g = world.CreateObject("loud");
  auto* loud = g->AddComponent<LoudCaller>();
  EXPECT_TRUE(loud->CallMethod("Shout"));
  // LoudCaller does not register Pong itself, so this succeeds only if the lookup goes on to
  // Caller.
  EXPECT_TRUE(loud->CallMethod("Pong"));
  EXPECT_EQ(loud->log, (std::vector<std::string>{"Shout", "Pong"}));
  EXPECT_EQ(bw::ComponentRegistry::Get().Find("LoudCaller"), &LoudCaller::StaticType());
}

// ---- routines --------------------------------------------------------------------

class Runner : public bw::Component {
  BW_COMPONENT(Runner, bw::Component)
 public:
  std::vector<std::string> log;
  bool flag = false;
  // A routine's body uses this after each wait, so it must not be resumed once its component is
  // gone. The three waits differ in what ends them: scaled time, unscaled time and a condition.
  bw::Routine Waits() {
    log.push_back("begin");
    co_await bw::Seconds(0.3f);
    log.push_back("after 0.3");
    co_await bw::SecondsRealtime(0.2f);
    log.push_back("after real 0.2");
    co_await bw::Until([this] { return flag; });
    log.push_back("flag");
  }
  bw::Routine Inner() {
    co_await bw::Seconds(0.2f);
    log.push_back("inner");
  }
  bw::Routine Outer() {
    log.push_back("outer start");
    co_await Inner();
    log.push_back("outer end");
  }
  // Never returns, so it ends only by being stopped. It waits before its first entry, so starting
  // it logs nothing and each later frame adds one tick.
  bw::Routine Forever() {
    while (true) {
      co_await bw::NextFrame{};
      log.push_back("tick");
    }
  }
};
BW_REGISTER_COMPONENT(Runner)

struct Job {
  bool done = false;
  bool IsDone() const { return done; }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { r = world.CreateObject("r")->AddComponent<Runner>(); }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }
  bw::World world{bw::ProgramServices()};
  Runner* r = nullptr;
};

TEST_F(RoutineTest, RunsAtOnceThenWaitsScaledUnscaledAndForACondition) {
  r->StartCoroutine(r->Waits());
  // StartCoroutine runs the body up to its first wait before it returns, so this entry is there
  // without a frame.
  EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
  Frames(2);
  EXPECT_EQ(r->log.size(), 1u);
  Frames(1);
  EXPECT_EQ(r->log.back(), "after 0.3");
  world.time().timeScale = 0;  // real-time waits go on
  Frames(2);
  EXPECT_EQ(r->log.back(), "after real 0.2");
  // The condition is false for these three frames, so the log keeps its three entries until the
  // flag is set.
  Frames(3);
  EXPECT_EQ(r->log.size(), 3u);
  r->flag = true;
  Frames(1);
  EXPECT_EQ(r->log.back(), "flag");
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, ScaledWaitsStopWhileTimeStandsStill) {
  r->StartCoroutine(r->Waits());
  world.time().timeScale = 0;
  Frames(20);
  EXPECT_EQ(r->log.size(), 1u);
}

TEST_F(RoutineTest, NestedRoutineIsAwaited) {
  r->StartCoroutine(r->Outer());
  Frames(1);
  EXPECT_EQ(r->log, (std::vector<std::string>{"outer start"}));
  // The inner wait ends at 0.2, within these two frames. One more frame follows, so the test does
  // not depend on whether the outer routine resumes in the same frame as the inner one ends.
  Frames(2);
  Frames(1);
  EXPECT_EQ(r->log, (std::vector<std::string>{"outer start", "inner", "outer end"}));
}

TEST_F(RoutineTest, EndsWithItsOwnerAndWhenItsObjectIsDeactivated) {
  r->StartCoroutine(r->Forever());
  Frames(3);
  EXPECT_EQ(r->log.size(), 3u);
  r->gameObject().SetActive(false);
  // Checked without a frame in between: deactivating the object drops its routines at once.
  EXPECT_EQ(world.routineCount(), 0u);
  r->gameObject().SetActive(true);
  Frames(3);
  EXPECT_EQ(r->log.size(), 3u) << "a stopped routine does not come back";

  r->StartCoroutine(r->Forever());
  Frames(1);
  world.Destroy(&r->gameObject());
  Frames(2);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, StopCoroutineByIdLeavesOthersRunning) {
  int a = r->StartCoroutine(r->Forever());
  r->StartCoroutine(r->Waits());
  r->StopCoroutine(a);
  Frames(3);
  // The first routine was already waiting for the next frame when it was stopped, so not even one
  // tick may appear, while the other still reaches its 0.3 s.
  EXPECT_EQ(std::count(r->log.begin(), r->log.end(), "tick"), 0);
  EXPECT_EQ(r->log.back(), "after 0.3");
}

TEST_F(RoutineTest, AwaitsAnythingWithIsDone) {
  auto job = std::make_shared<Job>();
  bool finished = false;
  // The job and the result pointer are parameters because those are copied into the coroutine's
  // own frame. Captures would stay in the lambda object, which would then have to outlive the
  // routine.
  auto routine = [](std::shared_ptr<Job> j, bool* out) -> bw::Routine {
    co_await j;
    *out = true;
  };
  r->StartCoroutine(routine(job, &finished));
  Frames(3);
  EXPECT_FALSE(finished);
  job->done = true;
  Frames(1);
  EXPECT_TRUE(finished);
}

}  // namespace
