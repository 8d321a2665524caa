// What runs in a frame, and in which order: systems by phase and priority, frame calls
// only for classes that override them, delayed calls by due time.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace {

// Components and systems append here as they run, so one list shows their order relative to each
// other. It outlives every world, so a test clears it before the ticks it checks.
std::vector<std::string> g_calls;

// Overrides no frame call: it must never be walked.
class Quiet : public bw::Component {
  BW_COMPONENT(Quiet, bw::Component)
};
BW_DEFINE_COMPONENT_TYPE(Quiet)

class Ticker : public bw::Component {
  BW_COMPONENT(Ticker, bw::Component)
 public:
  std::string label;
  int updates = 0;
  void Update() override {
    ++updates;
    // The label is read at call time, so a test may set it after AddComponent as long as it does
    // so before the next Tick.
    g_calls.push_back(label);
  }
};
BW_DEFINE_COMPONENT_TYPE(Ticker)

// Gets the override through its base.
class TickerChild : public Ticker {
  BW_COMPONENT(TickerChild, Ticker)
 public:
  int lates = 0;
  void LateUpdate() override { ++lates; }
};
BW_DEFINE_COMPONENT_TYPE(TickerChild)

TEST(FrameCallsTest, AClassGetsOnlyTheFrameCallsItOrItsBasesOverride) {
  // frameCalls is a set of bits held per class. TickerChild carries the Update bit from Ticker as
  // well as its own LateUpdate bit, so its value is both joined with "or".
  EXPECT_EQ(Quiet::StaticType().frameCalls, 0u);
  EXPECT_EQ(Ticker::StaticType().frameCalls, unsigned(bw::kUpdateCall));
  EXPECT_EQ(TickerChild::StaticType().frameCalls, unsigned(bw::kUpdateCall | bw::kLateUpdateCall));

  bw::World world{bw::ProgramServices()};
  // The fifty Quiet components are there to be missed: if the walk held every component, the
  // update count below would be 51 and not 1.
  for (int i = 0; i < 50; ++i) world.CreateObject("quiet")->AddComponent<Quiet>();
  auto* child = world.CreateObject("child")->AddComponent<TickerChild>();
  world.Tick(0.02f);
  EXPECT_EQ(world.fixedUpdateCount(), 0u);
  EXPECT_EQ(world.updateCount(), 1u);
  EXPECT_EQ(world.lateUpdateCount(), 1u);
  EXPECT_EQ(child->updates, 1);
  EXPECT_EQ(child->lates, 1);
}

// SetEnabled acts on one component and SetActive on its whole object, and both must take a
// component off the update list. Of three tickers one goes each way, which leaves a count of 1
// even before the next Tick.
TEST(FrameCallsTest, TheListsFollowEnableDisableActivationAndDestroyInCreationOrder) {
  g_calls.clear();
  bw::World world{bw::ProgramServices()};
  std::vector<Ticker*> t;
  for (const char* name : {"a", "b", "c"}) {
    t.push_back(world.CreateObject(name)->AddComponent<Ticker>());
    t.back()->label = name;
  }
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(world.updateCount(), 3u);

  t[0]->SetEnabled(false);
  t[1]->gameObject().SetActive(false);
  EXPECT_EQ(world.updateCount(), 1u);
  g_calls.clear();
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c"}));

  // Back on, they keep their place: creation order, not the order they came back in.
  t[1]->gameObject().SetActive(true);
  // b comes back before a here. A list that only appended would now read c, b, a, so the expected
  // a, b, c shows that a returning component is put back in its old place.
  t[0]->SetEnabled(true);
  g_calls.clear();
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b", "c"}));

  // The count is read after a further Tick, so this holds only that the destroyed ticker is gone
  // by the end of the next frame: 3 - 1 = 2.
  world.Destroy(&t[2]->gameObject());
  world.Tick(0.02f);
  EXPECT_EQ(world.updateCount(), 2u);
}

// Switches others off and on during the walk.
class Switcher : public bw::Component {
  BW_COMPONENT(Switcher, bw::Component)
 public:
  // All three pointers are optional and null means "do nothing". The test sets them between ticks,
  // and off and on are applied again in each frame until the test clears them.
  Ticker* off = nullptr;
  Ticker* on = nullptr;
  bw::GameObject* spawnUnder = nullptr;
  void Update() override {
    g_calls.push_back("switch");
    if (off) off->SetEnabled(false);
    if (on) on->SetEnabled(true);
    if (spawnUnder) {
      auto* fresh = world().CreateObject("fresh", spawnUnder)->AddComponent<Ticker>();
      fresh->label = "fresh";
      // Cleared after one use, otherwise each later frame would add another "fresh" ticker and the
      // expected lists would grow.
      spawnUnder = nullptr;
    }
  }
};
BW_DEFINE_COMPONENT_TYPE(Switcher)

TEST(FrameCallsTest, ChangesDuringAWalkSkipTheRemovedAndLeaveNewcomersForTheirStart) {
  g_calls.clear();
  bw::World world{bw::ProgramServices()};
  auto* s = world.CreateObject("s")->AddComponent<Switcher>();
  auto* later = world.CreateObject("later")->AddComponent<Ticker>();
  later->label = "later";
  // This first frame gets both components started, so the changes below meet a walk that is
  // already in its settled state.
  world.Tick(0.02f);
  // The switcher was created first and so updates first. It switches "later" off before the walk
  // reaches it, and "later" must then be skipped in that same frame.
  s->off = later;
  // The parent is made between frames, but the ticker under it is made in the middle of the walk.
  // It is missing from the "switch" frame and gets its first Update in the following one.
  s->spawnUnder = world.CreateObject("parent");
  g_calls.clear();
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"switch"}));
  s->off = nullptr;
  s->on = later;
  g_calls.clear();
  world.Tick(0.02f);
  // Switched back on ahead of the walk: called in this frame, after the others.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"switch", "fresh", "later"}));
  g_calls.clear();
  s->on = nullptr;
  world.Tick(0.02f);
  // With nothing changing any more, creation order is back: "later" is older than "fresh" and so
  // precedes it, though it came last in the frame in which it was switched on.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"switch", "later", "fresh"}));
}

// ForEachEnabled takes a class and also hands over its subclasses. Its startedOnly flag leaves out
// components that are enabled but have not yet been through the start that a Tick brings.
TEST(FrameCallsTest, ASystemsWalkOfAClassSeesOnlyItsEnabledComponentsAndSubclasses) {
  bw::World world{bw::ProgramServices()};
  auto* early = world.CreateObject("early")->AddComponent<Ticker>();  // enabled before the first walk
  auto* child = world.CreateObject("child")->AddComponent<TickerChild>();
  bw::GameObject* parked = world.CreateObject("parked");
  // Switched off before the component is added, so this ticker is not enabled until the object is
  // activated near the end of the test.
  parked->SetActive(false);
  parked->AddComponent<Ticker>();
  world.CreateObject("quiet")->AddComponent<Quiet>();
  // Gathers the visited pointers in order, so that the checks compare which components were seen
  // and also their sequence.
  auto walk = [&world](bool startedOnly) {
    std::vector<bw::Component*> seen;
    world.ForEachEnabled(Ticker::StaticType(), startedOnly, [&seen](bw::Component* c) { seen.push_back(c); });
    return seen;
  };
  EXPECT_EQ(walk(false), (std::vector<bw::Component*>{early, child}));
  EXPECT_TRUE(walk(true).empty()) << "nothing has started yet";
  world.Tick(0.02f);
  EXPECT_EQ(walk(true), (std::vector<bw::Component*>{early, child}));
  early->SetEnabled(false);
  EXPECT_EQ(walk(true), (std::vector<bw::Component*>{child}));
  // The parked ticker is enabled now but no Tick follows, so the count of 3 is taken with
  // startedOnly false. Re-enabled "early" must again be at the front.
  parked->SetActive(true);
  early->SetEnabled(true);
  EXPECT_EQ(walk(false).size(), 3u);
  EXPECT_EQ(walk(false).front(), early) << "creation order";
}

// Phase and priority are fixed at construction. The name only marks the log entries, so a test can
// tell which system ran and in which of the two calls.
struct OrderedSystem : bw::FrameSystem {
  OrderedSystem(std::string n, bw::FramePhase ph, int pr) : name(std::move(n)), ph_(ph), pr_(pr) {}
  bw::FramePhase phase() const override { return ph_; }
  int priority() const override { return pr_; }
  void BeginFrame(bw::World&) override { g_calls.push_back("begin " + name); }
  void Render(bw::World&) override { g_calls.push_back("render " + name); }
  std::string name;
  bw::FramePhase ph_;
  int pr_;
};

// Expected order comes from the phase first, then from the smaller priority number, so "ui+5"
// follows both systems of priority 0. All BeginFrame calls come before the first Render call.
TEST(FrameSystemOrderTest, SystemsRunByPhaseThenPriorityWhateverTheOrderTheyWereAdded) {
  OrderedSystem render("render", bw::FramePhase::Render, 0);
  OrderedSystem uiLate("ui+5", bw::FramePhase::Interface, 5);
  OrderedSystem ui("ui", bw::FramePhase::Interface, 0);
  OrderedSystem input("input", bw::FramePhase::Input, 0);
  OrderedSystem web("web", bw::FramePhase::Network, 0);
  // Same phase and priority as "ui". In each of the three lists below "ui" is added before it, so
  // the tie is settled by the order of adding and the expected result stays the same.
  OrderedSystem uiTie("ui-tie", bw::FramePhase::Interface, 0);
  // Added in several orders; the order they run in is the same.
  for (auto order : std::vector<std::vector<OrderedSystem*>>{{&render, &uiLate, &ui, &input, &web, &uiTie},
                                                               {&input, &ui, &uiTie, &web, &uiLate, &render},
                                                               {&ui, &uiTie, &uiLate, &render, &web, &input}}) {
    bw::World world{bw::ProgramServices()};
    for (auto* s : order) world.AddSystem(s);
    g_calls.clear();
    world.Tick(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"begin input", "begin web", "begin ui", "begin ui-tie",
                                                 "begin ui+5", "begin render", "render input", "render web",
                                                 "render ui", "render ui-tie", "render ui+5", "render render"}));
    // The systems outlive this world and are added to the next one, so each is taken out before
    // its world ends.
    for (auto* s : order) world.RemoveSystem(s);
  }
}

// Each method logs its letter and the frame it ran in, as in "A@2", so one list shows both the
// order of the calls and the frame each landed in.
class Caller : public bw::Component {
  BW_COMPONENT(Caller, bw::Component)
 public:
  void A() { g_calls.push_back("A@" + Stamp()); }
  void B() { g_calls.push_back("B@" + Stamp()); }
  void C() {
    g_calls.push_back("C@" + Stamp());
    Invoke("A", 0);  // due at once, still waits for the next frame
  }
  void D() { g_calls.push_back("D@" + Stamp()); }
  void R() { g_calls.push_back("R@" + Stamp()); }
  std::string Stamp() const { return std::to_string(world().time().frameCount); }
  // Invoke, CancelInvoke and IsInvoking take a method's name as text. The binder ties each name to
  // the member function that runs when the call falls due.
  static void RegisterMethods(bw::MethodBinder<Caller>& m) {
    m.Add("A", &Caller::A).Add("B", &Caller::B).Add("C", &Caller::C).Add("D", &Caller::D).Add("R", &Caller::R);
  }
};
BW_DEFINE_COMPONENT_TYPE(Caller)

TEST(DelayedCallTest, CallsFireInDueOrderThenInTheOrderTheyWereScheduled) {
  g_calls.clear();
  bw::World world{bw::ProgramServices()};
  auto* c = world.CreateObject("c")->AddComponent<Caller>();
  // Frames of 0.1 s: frame 1 ends at 0.1, frame 2 at 0.2, ...
  c->Invoke("B", 0.25f);
  c->Invoke("A", 0.15f);
  c->Invoke("C", 0.05f);
  c->InvokeRepeating("R", 0.1f, 0.1f);
  c->Invoke("D", 0.15f);  // due with the first A: after it, as it was scheduled later
  c->Invoke("A", 0.35f);
  // A repeating call counts once, however often it will fire: B, A, C, R, D and the second A make
  // 6.
  EXPECT_EQ(world.invokeCount(), 6u);
  c->CancelInvoke("A");  // both A go; the one C schedules later does not
  EXPECT_EQ(world.invokeCount(), 4u);
  // Frame 1 reaches 0.1 s and takes C (0.05) before R (0.1). Frame 3 takes B (0.25) before the
  // third R (0.3), and frame 4 has only R left. Due time decides, not the order of the Invoke
  // lines.
  for (int i = 0; i < 4; ++i) world.Tick(0.1f);
  // Frame 2: A (due 0.1, from C), D (0.15), R (0.2).
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C@1", "R@1", "A@2", "D@2", "R@2", "B@3", "R@3", "R@4"}));
  EXPECT_TRUE(c->IsInvoking("R"));
  EXPECT_FALSE(c->IsInvoking("B"));
  // Without a name it drops every call of this component. By now only the repeating R is left,
  // since the others have fired.
  c->CancelInvoke();
  EXPECT_EQ(world.invokeCount(), 0u);
}

TEST(DelayedCallTest, ManyCancelledCallsDoNotPileUp) {
  bw::World world{bw::ProgramServices()};
  auto* c = world.CreateObject("c")->AddComponent<Caller>();
  // Each round schedules a call 100 seconds ahead and cancels it at once. Nothing would fall due
  // during the test, so the count can only return to 0 if cancelling itself takes the call away.
  for (int i = 0; i < 10000; ++i) {
    c->Invoke("A", 100);
    c->CancelInvoke("A");
  }
  EXPECT_EQ(world.invokeCount(), 0u);
  EXPECT_FALSE(c->IsInvoking());
  c->Invoke("B", 0.1f);
  g_calls.clear();
  // After all that churn a new call must still fire on time, in the very first frame of this
  // world.
  world.Tick(0.1f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"B@1"}));
}

TEST(DelayedCallTest, ReusedEntriesKeepTheirOwnOwnerAndMethod) {
  // Calls that finished, were cancelled or lost their owner leave their entries to new
  // ones; each new call must still answer for its own owner and method only.
  g_calls.clear();
  bw::World world{bw::ProgramServices()};
  auto* a = world.CreateObject("a")->AddComponent<Caller>();
  auto* b = world.CreateObject("b")->AddComponent<Caller>();
  auto* doomed = world.CreateObject("doomed")->AddComponent<Caller>();
  a->Invoke("A", 0.1f);
  a->Invoke("B", 0.1f);
  doomed->InvokeRepeating("R", 0.1f, 0.1f);
  a->CancelInvoke("B");
  // The repeating call was due in the coming frame. Its owner is destroyed before the Tick, so it
  // must not fire, and no R appears in the log.
  world.Destroy(&doomed->gameObject());
  world.Tick(0.1f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A@1"}));
  EXPECT_EQ(world.invokeCount(), 0u);

  b->Invoke("D", 0.1f);
  b->Invoke("Nope", 0.1f);  // no such method: waits like any call, is logged when due
  // The world stands at 0.1 s, so this falls due at 0.2 s, in frame 2, together with D. D was
  // scheduled first and therefore runs first.
  a->InvokeRepeating("R", 0.1f, 0.1f);
  EXPECT_FALSE(a->IsInvoking("A"));
  EXPECT_FALSE(a->IsInvoking("D"));
  EXPECT_TRUE(a->IsInvoking("R"));
  EXPECT_TRUE(b->IsInvoking("D"));
  EXPECT_TRUE(b->IsInvoking("Nope"));
  EXPECT_FALSE(b->IsInvoking("R"));
  b->CancelInvoke("A");  // not b's: nothing goes
  // D and Nope of b plus R of a. Cancelling A on b changed nothing, because b has no such call
  // waiting.
  EXPECT_EQ(world.invokeCount(), 3u);
  b->CancelInvoke("Nope");
  EXPECT_FALSE(b->IsInvoking("Nope"));
  EXPECT_TRUE(b->IsInvoking("D"));
  g_calls.clear();
  world.Tick(0.1f);
  world.Tick(0.1f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"D@2", "R@2", "R@3"}));
  EXPECT_EQ(world.invokeCount(), 1u);
}

// Stops its own repeating call from inside it, and schedules one more of another.
class SelfStopper : public bw::Component {
  BW_COMPONENT(SelfStopper, bw::Component)
 public:
  int ticks = 0;
  int lasts = 0;
  // This is a method called by name through InvokeRepeating, separate from World::Tick. The first
  // two calls only count; the third cancels the repetition and schedules Last.
  void Tick() {
    if (++ticks < 3) return;
    // The call being cancelled is the one now running, so it must not be put back for another
    // round after this method returns. The test checks that ticks stays at 3 over three more
    // frames.
    CancelInvoke("Tick");
    Invoke("Last", 0);
  }
  void Last() { ++lasts; }
  static void RegisterMethods(bw::MethodBinder<SelfStopper>& m) { m.Add("Tick", &SelfStopper::Tick).Add("Last", &SelfStopper::Last); }
};
BW_DEFINE_COMPONENT_TYPE(SelfStopper)

TEST(DelayedCallTest, ARepeatingCallCanStopItselfAndScheduleAnother) {
  bw::World world{bw::ProgramServices()};
  auto* s = world.CreateObject("s")->AddComponent<SelfStopper>();
  s->InvokeRepeating("Tick", 0.1f, 0.1f);
  for (int i = 0; i < 3; ++i) world.Tick(0.1f);
  EXPECT_EQ(s->ticks, 3);
  EXPECT_EQ(s->lasts, 0) << "scheduled by a call, it waits for the next frame";
  EXPECT_TRUE(s->IsInvoking("Last"));
  for (int i = 0; i < 3; ++i) world.Tick(0.1f);
  EXPECT_EQ(s->ticks, 3);
  EXPECT_EQ(s->lasts, 1);
  EXPECT_EQ(world.invokeCount(), 0u);
}

// Schedules a call, then fails.
class Thrower : public bw::Component {
  BW_COMPONENT(Thrower, bw::Component)
 public:
  int afters = 0;
  void Boom() {
    // Scheduled before the throw, so it is already waiting when the exception leaves the method.
    Invoke("After", 0);
    throw std::runtime_error("boom");
  }
  void After() { ++afters; }
  static void RegisterMethods(bw::MethodBinder<Thrower>& m) { m.Add("Boom", &Thrower::Boom).Add("After", &Thrower::After); }
};
BW_DEFINE_COMPONENT_TYPE(Thrower)

TEST(DelayedCallTest, ACallThatThrowsLeavesTheOthersWaiting) {
  bw::World world{bw::ProgramServices()};
  auto* t = world.CreateObject("t")->AddComponent<Thrower>();
  t->Invoke("Boom", 0.1f);
  t->Invoke("After", 0.3f);
  EXPECT_THROW(world.Tick(0.1f), std::runtime_error);
  // Boom itself is used up although it failed. What remains is the After it scheduled and the
  // After due at 0.3 s.
  EXPECT_EQ(world.invokeCount(), 2u);
  // The exception went right through Tick to the test, yet the world can go on: the second frame
  // runs the first After and the third frame runs the other.
  world.Tick(0.1f);
  EXPECT_EQ(t->afters, 1) << "the call the failed one scheduled";
  world.Tick(0.1f);
  EXPECT_EQ(t->afters, 2);
  EXPECT_EQ(world.invokeCount(), 0u);
}

TEST(SmoothDeltaTimeTest, FollowsTheFrameTimeAndDampsAHitch) {
  bw::World world{bw::ProgramServices()};
  world.Tick(0.02f);
  // The first frame sets the value outright. Had it been blended in from zero, it would be below
  // 0.02 here.
  EXPECT_FLOAT_EQ(world.time().smoothDeltaTime, 0.02f);
  for (int i = 0; i < 50; ++i) world.Tick(0.02f);
  EXPECT_NEAR(world.time().smoothDeltaTime, 0.02f, 1e-6f);
  // The hitch is 0.18 above the settled 0.02. Staying below 0.1 means the value moved less than
  // 0.08 of that, under half of the way.
  world.Tick(0.2f);
  EXPECT_GT(world.time().smoothDeltaTime, 0.02f);
  EXPECT_LT(world.time().smoothDeltaTime, 0.1f) << "one long frame moves it only part of the way";
  for (int i = 0; i < 100; ++i) world.Tick(0.02f);
  EXPECT_NEAR(world.time().smoothDeltaTime, 0.02f, 1e-4f);
  world.time().timeScale = 0;
  // With a time scale of 0 the scaled frame time is 0, so the smoothed value sinks towards 0
  // although real frames keep coming.
  for (int i = 0; i < 100; ++i) world.Tick(0.02f);
  EXPECT_NEAR(world.time().smoothDeltaTime, 0.0f, 1e-4f) << "it smooths scaled time";
}

}  // namespace
