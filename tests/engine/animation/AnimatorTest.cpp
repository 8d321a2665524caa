/*
 * Checks the state machine of bw::Animator: controllers built in code, run on a box and stepped by
 * world ticks. In a controller, On names the state a trigger leads to, Then the state that follows
 * when the length has run out, and Calls the method called by name at that end. Setting a trigger
 * only marks it; the next tick takes it, so tests set a trigger, tick and then look at the state.
 * BoxHooks sits on the same object and records the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/scene/World.h"

namespace {

// What a box's content hangs on its animator's end events.
class BoxHooks : public bw::Component {
  BW_COMPONENT(BoxHooks, bw::Component)
 public:
  std::vector<std::string> calls;
  // Logs first, then switches off its own object while the animator is still advancing, so the
  // animator must cope with being disabled by its own end call.
  void DisableObject() {
    calls.push_back("DisableObject");
    gameObject().SetActive(false);
  }
  void Opened() { calls.push_back("Opened"); }
  void Resume() { calls.push_back("Resume"); }
  // The controllers' Calls use these strings, so they have to stay the same in both places.
  static void RegisterMethods(bw::MethodBinder<BoxHooks>& m) {
    m.Add("DisableObject", &BoxHooks::DisableObject).Add("Opened", &BoxHooks::Opened).Add("Resume", &BoxHooks::Resume);
  }
};
BW_REGISTER_COMPONENT(BoxHooks)

std::shared_ptr<bw::AnimatorController> BoxController() {
  auto c = bw::AnimatorController::Create("Box");
  // The first state added is where the animator starts. Closed and Open have no length and no
  // Then, so they wait for a trigger.
  c->AddState("Closed").On("TriOpen", "Opening");
  // Opened is called when the 0.3 s are over, not when the state is entered; the same goes for
  // DisableObject in Closing.
  c->AddState("Opening", 0.3f).Then("Open").Calls("Opened");
  c->AddState("Open").On("TriClose", "Closing");
  c->AddState("Closing", 0.3f).Then("Closed").Calls("DisableObject");
  return c;
}

// The pause box: three seconds counted down, then the game goes on.
std::shared_ptr<bw::AnimatorController> CountdownController() {
  auto c = bw::AnimatorController::Create("Countdown");
  c->AddState("Idle").On("TriPlay", "Three");
  c->AddState("Three", 1).Then("Two");
  c->AddState("Two", 1).Then("One");
  // Resume comes at the end of this state, 3 s after the trigger is taken, and the countdown can
  // then be started again from Idle.
  c->AddState("One", 1).Then("Idle").Calls("Resume");
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { world.AddSystem(&system); }
  // Each call makes a new object and points box and hooks at it. An earlier box stays in the world
  // and goes on being ticked unless the test destroys it. SetController enters the entry state at
  // once, so the state can be read before the first tick.
  bw::Animator* MakeBox(std::shared_ptr<bw::AnimatorController> controller) {
    box = world.CreateObject("box");
    hooks = box->AddComponent<BoxHooks>();
    auto* a = box->AddComponent<bw::Animator>();
    a->SetController(std::move(controller));
    return a;
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }

  // Declared before the world so that it is destroyed after it; the world is given its address in
  // SetUp.
  bw::AnimationSystem system;
  bw::World world{bw::ProgramServices()};
  bw::GameObject* box = nullptr;
  BoxHooks* hooks = nullptr;
};

TEST_F(AnimatorTest, TriggersOpenAndCloseTheBoxAndTheCloseEndDisablesIt) {
  bw::Animator* a = MakeBox(BoxController());
  EXPECT_EQ(a->GetCurrentStateName(), "Closed");
  Frames(3);
  EXPECT_TRUE(a->IsInState("Closed")) << "no trigger, no move";

  a->SetTrigger("TriOpen");
  EXPECT_TRUE(a->IsInState("Closed")) << "triggers are taken when the animator advances";
  Frames(1);
  EXPECT_TRUE(a->IsInState("Opening"));
  EXPECT_FALSE(a->IsTriggerSet("TriOpen")) << "the transition consumed it";
  Frames(1);
  // The frame that took the trigger also spent its 0.1 s in Opening, so after two frames 0.2 of
  // 0.3 s have passed.
  EXPECT_NEAR(a->normalizedTime(), 2.0f / 3.0f, 1e-4f);
  Frames(1);
  EXPECT_TRUE(a->IsInState("Open"));
  EXPECT_EQ(hooks->calls, std::vector<std::string>{"Opened"});

  a->SetTrigger("TriClose");
  // Two frames are 0.2 s of Closing, too early for its end call; the third frame makes it.
  Frames(2);
  EXPECT_EQ(hooks->calls, (std::vector<std::string>{"Opened"}));
  Frames(1);
  EXPECT_EQ(hooks->calls, (std::vector<std::string>{"Opened", "DisableObject"}));
  EXPECT_FALSE(box->activeSelf());
  Frames(5);
  EXPECT_EQ(hooks->calls.size(), 2u) << "a disabled box does not go on";

  box->SetActive(true);
  EXPECT_TRUE(a->IsInState("Closed")) << "switched on again, it starts in the entry state";
  a->SetTrigger("TriOpen");
  // Opening needs three frames; the fourth shows that Open holds when no trigger is waiting.
  Frames(4);
  EXPECT_TRUE(a->IsInState("Open"));
}

TEST_F(AnimatorTest, ATriggerNoTransitionUsesStaysSetUntilUsedOrReset) {
  bw::Animator* a = MakeBox(BoxController());
  // Closed has no transition for this trigger, so it must neither move the box nor be lost.
  a->SetTrigger("TriClose");
  Frames(2);
  EXPECT_TRUE(a->IsInState("Closed"));
  EXPECT_TRUE(a->IsTriggerSet("TriClose"));
  a->SetTrigger("TriOpen");
  Frames(4);  // opens, and in Open the waiting close is taken
  EXPECT_TRUE(a->IsInState("Closing"));
  EXPECT_FALSE(a->IsTriggerSet("TriClose"));

  // A second box, because the first is now closing. Its trigger is set and taken back before any
  // tick, so the animator never acts on it.
  bw::Animator* b = MakeBox(BoxController());
  b->SetTrigger("TriOpen");
  b->ResetTrigger("TriOpen");
  Frames(2);
  EXPECT_TRUE(b->IsInState("Closed"));
}

TEST_F(AnimatorTest, TimeRunningPastAStateCarriesIntoTheNext) {
  bw::Animator* a = MakeBox(CountdownController());
  a->SetTrigger("TriPlay");
  Frames(1, 0.25f);
  EXPECT_TRUE(a->IsInState("Three"));
  Frames(4, 0.25f);  // 1.25 s into the countdown
  EXPECT_TRUE(a->IsInState("Two"));
  // Three uses 1 s of the 1.25 s, and the 0.25 s left over counts in Two. If the rest were dropped
  // at each change, a countdown would run longer than its states add up to.
  EXPECT_NEAR(a->stateTime(), 0.25f, 1e-5f);
  a->speed = 2;
  Frames(1, 0.25f);
  // Speed scales the step: 0.25 s at speed 2 adds 0.5 s to the 0.25 s already there.
  EXPECT_NEAR(a->stateTime(), 0.75f, 1e-5f);
}

TEST_F(AnimatorTest, UpdateModeDecidesWhetherItRunsWhileTheTimeScaleIsZero) {
  struct Case {
    bw::UpdateMode mode;
    bool resumes;
  };
  for (const Case& c : {Case{bw::UpdateMode::UnscaledTime, true}, Case{bw::UpdateMode::Normal, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    bw::Animator* a = MakeBox(CountdownController());
    a->updateMode = c.mode;
    world.time().timeScale = 0;
    a->SetTrigger("TriPlay");
    // Longer than the 3 s countdown, so the unscaled animator has finished and is back in Idle.
    Frames(35);  // 3.5 real seconds
    EXPECT_EQ(hooks->calls == std::vector<std::string>{"Resume"}, c.resumes);
    EXPECT_EQ(a->IsInState("Idle"), c.resumes);
    // The trigger is taken even when no scaled time passes: the normal animator enters Three and
    // stands still there.
    EXPECT_EQ(a->IsInState("Three"), !c.resumes);
    // Both rounds share one world, so the time scale is put back and the box removed before the
    // next one.
    world.time().timeScale = 1;
    world.Destroy(box);
    Frames(1);
  }
}

TEST_F(AnimatorTest, PlayJumpsToAStateAndZeroLengthStatesPassAtOnce) {
  auto c = bw::AnimatorController::Create("Page");
  c->AddState("Hidden");
  c->AddState("Show", 0.2f).Then("Shown");
  // No length but a Then, so it is passed through in the tick that enters it, and its end call is
  // still made. Hidden and Ready have no Then and hold.
  c->AddState("Shown").Then("Ready").Calls("Opened");
  c->AddState("Ready");
  c->entryState = "Hidden";
  bw::Animator* a = MakeBox(c);
  EXPECT_TRUE(a->Play("Show", 0.5f));
  // The second argument of Play is a fraction of the state's length, not seconds: 0.5 of 0.2 s is
  // 0.1 s.
  EXPECT_NEAR(a->stateTime(), 0.1f, 1e-6f);
  EXPECT_FALSE(a->Play("Nowhere"));
  Frames(1);
  EXPECT_TRUE(a->IsInState("Ready")) << "Shown has no length: it ends as it is entered";
  EXPECT_EQ(hooks->calls, std::vector<std::string>{"Opened"});
  // A state without length counts as complete, where dividing its time by its length would give no
  // usable number.
  EXPECT_FLOAT_EQ(a->normalizedTime(), 1);
}

TEST_F(AnimatorTest, ZeroLengthStatesLeadingIntoEachOtherDoNotHang) {
  auto c = bw::AnimatorController::Create("Loop");
  // Neither state takes any time, so following them until the time is used up would never end; the
  // animator has to limit the changes in a tick.
  c->AddState("A").Then("B").Calls("Opened");
  c->AddState("B").Then("A");
  bw::Animator* a = MakeBox(c);
  Frames(2);
  EXPECT_FALSE(hooks->calls.empty());
  // The bound covers both ticks together. Which state it stops in depends on that limit, so the
  // last check accepts either.
  EXPECT_LE(hooks->calls.size(), 64u);
  EXPECT_TRUE(a->IsInState("A") || a->IsInState("B"));
}

TEST_F(AnimatorTest, StatesWithClipsPoseTheParts) {
  auto slide = bw::AnimationClip::Create("SlideIn", 0.4f);
  slide->Track("Panel").PositionKey(0, bw::Vec3(-10, 0, 0)).PositionKey(0.4f, bw::Vec3(0, 0, 0));
  auto c = bw::AnimatorController::Create("Slide");
  c->AddState("In").Clip("SlideIn").Then("Idle");  // takes the clip's length
  c->AddState("Idle");
  bw::Animator* a = MakeBox(c);
  // The clip is added after the controller is set, so the state's length can't be settled for good
  // in SetController; it is found by the clip's name afterwards.
  a->clips.push_back(slide);
  auto* panel = world.CreateObject("Panel", box);
  EXPECT_FLOAT_EQ(a->currentStateLength(), 0.4f);
  Frames(1);
  // A quarter of the 0.4 s slide has passed, so the panel has covered 2.5 of its 10 units.
  EXPECT_NEAR(panel->transform().localPosition().x, -7.5f, 1e-4f);
  Frames(4);
  EXPECT_TRUE(a->IsInState("Idle"));
}

TEST_F(AnimatorTest, ACopiedAnimatorRunsTheSameController) {
  bw::Animator* a = MakeBox(BoxController());
  a->updateMode = bw::UpdateMode::UnscaledTime;
  bw::GameObject* copy = world.Instantiate(*box);
  auto* b = copy->GetComponent<bw::Animator>();
  ASSERT_NE(b, nullptr);
  // The controller is shared, not duplicated, while the current state and the triggers belong to
  // each animator: opening the copy leaves the original closed.
  EXPECT_EQ(b->controller, a->controller);
  EXPECT_EQ(b->updateMode, bw::UpdateMode::UnscaledTime);
  EXPECT_TRUE(b->IsInState("Closed"));
  // With scaled time stopped, the copy can only open if it really runs in the copied unscaled
  // mode.
  world.time().timeScale = 0;
  b->SetTrigger("TriOpen");
  Frames(5);
  EXPECT_TRUE(b->IsInState("Open"));
  EXPECT_TRUE(a->IsInState("Closed"));
}

TEST_F(AnimatorTest, AControllerPutInPlaceOfAnotherStartsInItsEntry) {
  bw::Animator* a = MakeBox(BoxController());
  a->SetTrigger("TriOpen");
  Frames(4);
  ASSERT_TRUE(a->IsInState("Open"));
  // Written straight to the field, not through SetController: the old state is no longer valid, so
  // the name is empty until the next tick enters the new entry state.
  a->controller = CountdownController();
  EXPECT_EQ(a->GetCurrentStateName(), "");
  Frames(1);
  EXPECT_TRUE(a->IsInState("Idle"));
}

TEST(AnimatorControllerTest, UnknownTargetsAreListed) {
  auto c = bw::AnimatorController::Create("Bad");
  c->AddState("A").On("TriGo", "Nowhere").Then("B");
  c->AddState("B").Then("Gone");
  // Targets of both On and Then are checked, in the order the states were added; B exists and
  // isn't listed.
  EXPECT_EQ(c->UnknownTargets(), (std::vector<std::string>{"Nowhere", "Gone"}));
  EXPECT_EQ(c->EntryIndex(), 0);
  // With no entryState set the first state is the entry, index 0; a name that matches no state
  // gives -1 and doesn't fall back to the first.
  c->entryState = "Missing";
  EXPECT_EQ(c->EntryIndex(), -1);
}

}  // namespace
