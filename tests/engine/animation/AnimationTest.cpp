/*
 * Drives bw::Animation with fixed time steps and checks when clips start, wrap, fade, fire events
 * and end. The fixture puts a listener and an Animation on one hero; the clips' events and end
 * reports reach the listener by method name, and its log is what many tests compare. Clip time
 * moves only in world.Tick, so a test adds its clips, starts one, ticks a counted number of frames
 * and then looks at the states. Frame counts are worked out from clip length and step, so changing
 * either changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/scene/World.h"

namespace {

using bw::WrapMode;

// Takes the calls clips make by name.
class ClipListener : public bw::Component {
  BW_COMPONENT(ClipListener, bw::Component)
 public:
  // One entry for each call, in call order, with the argument after a colon, so a single
  // comparison checks order and arguments together.
  std::vector<std::string> log;
  void Footstep() { log.push_back("Footstep"); }
  void Say(std::string s) { log.push_back("Say:" + s); }
  // Logged as whole hundredths to keep decimals out of the text: 0.75 becomes "Volume:75". The
  // cast cuts off and doesn't round, so use values that are exact in binary.
  void Volume(float f) { log.push_back("Volume:" + std::to_string(static_cast<int>(f * 100))); }
  void ClipEnded(std::string clip) { log.push_back("Ended:" + clip); }
  // The strings given here are the names that clip events and endMethod use; renaming one means
  // renaming it in the tests as well.
  static void RegisterMethods(bw::MethodBinder<ClipListener>& m) {
    m.Add("Footstep", &ClipListener::Footstep)
        .Add("Say", &ClipListener::Say)
        .Add("Volume", &ClipListener::Volume)
        .Add("ClipEnded", &ClipListener::ClipEnded);
  }
  // Matches whole entries, so the prefix belongs in the argument: "Ended:jump", not "jump".
  int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};
BW_REGISTER_COMPONENT(ClipListener)

// Switches the clip from inside a clip event.
class Switcher : public bw::Component {
  BW_COMPONENT(Switcher, bw::Component)
 public:
  // Runs while the Animation is still going through the events of the current clip. It looks for
  // the Animation on its own object, so it has to be added to the hero.
  void SwitchToB() { GetComponent<bw::Animation>()->Play("b"); }
  static void RegisterMethods(bw::MethodBinder<Switcher>& m) { m.Add("SwitchToB", &Switcher::SwitchToB); }
};
BW_REGISTER_COMPONENT(Switcher)

class AnimationTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh world. Since endMethod is set here for every test, a full
  // comparison of the log has to count the "Ended:" entries too.
  void SetUp() override {
    world.AddSystem(&system);
    hero = world.CreateObject("hero");
    listener = hero->AddComponent<ClipListener>();
    anim = hero->AddComponent<bw::Animation>();
    anim->endMethod = "ClipEnded";
  }
  // Returns the clip that the animation now holds, so a test can still add events and tracks to it
  // afterwards.
  std::shared_ptr<bw::AnimationClip> AddClip(const std::string& name, float length, WrapMode wrap) {
    auto c = bw::AnimationClip::Create(name, length, wrap);
    anim->AddClip(c);
    return c;
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }
  // Frames until the clip stops, or -1 if it is still playing after max frames.
  int FramesUntilStopped(const std::string& clip, float dt, int max = 1000) {
    // Counts from 1, so the result includes the tick in which the clip stopped: a clip of 1 s at
    // 0.05 s a tick gives 20.
    for (int i = 1; i <= max; ++i) {
      world.Tick(dt);
      if (!anim->IsPlaying(clip)) return i;
    }
    return -1;
  }

  // Declared before the world, which is given its address in SetUp: members are destroyed in
  // reverse order, so the system outlives the world.
  bw::AnimationSystem system;
  bw::World world{bw::ProgramServices()};
  bw::GameObject* hero = nullptr;
  ClipListener* listener = nullptr;
  bw::Animation* anim = nullptr;
};

TEST_F(AnimationTest, OnceClipEndsStopsAndReportsOnce) {
  AddClip("jump", 0.5f, WrapMode::Once);
  std::vector<std::string> ended;
  anim->onClipEnd = [&](bw::Animation&, const std::string& name) { ended.push_back(name); };
  ASSERT_TRUE(anim->Play("jump"));
  // Four frames make 0.4 s of the 0.5 s clip; the fifth reaches the end.
  Frames(4);
  EXPECT_TRUE(anim->IsPlaying("jump"));
  EXPECT_TRUE(ended.empty());
  Frames(1);
  EXPECT_FALSE(anim->IsPlaying("jump"));
  EXPECT_FALSE(anim->isPlaying());
  // Ten more frames, twice the clip's length, would show a second end report if one came.
  Frames(10);
  EXPECT_EQ(ended, std::vector<std::string>{"jump"});
  EXPECT_EQ(listener->Count("Ended:jump"), 1) << "the end method is called by name once";
  EXPECT_FLOAT_EQ(anim->GetState("jump")->time, 0) << "a finished clip rewinds";
}

TEST_F(AnimationTest, LoopingClipKeepsPlayingAndFiresItsEventsEveryRound) {
  auto run = AddClip("run", 0.5f, WrapMode::Loop);
  // Passed at 0.25, 0.75 and so on up to 2.75 s, six times in 3 s. The last is well clear of the
  // final frame, so rounding of the summed steps can't change the count.
  run->AddEvent(0.25f, "Footstep");
  anim->Play("run");
  Frames(30);  // 3 s: six rounds
  EXPECT_TRUE(anim->IsPlaying("run"));
  EXPECT_EQ(listener->Count("Footstep"), 6);
  EXPECT_EQ(listener->Count("Ended:run"), 0);
  EXPECT_NEAR(anim->GetState("run")->time, 3.0f, 1e-4f) << "a loop's time keeps growing";
  // The normalized time counts rounds and isn't wrapped to 0..1: 3.0 / 0.5 = 6.
  EXPECT_NEAR(anim->GetState("run")->normalizedTime(), 6.0f, 1e-3f);
}

TEST_F(AnimationTest, SpeedScalesTheTimeToTheEnd) {
  struct Case {
    float speed;
    int frames;  // of 0.05 s for a clip of 1 s
  };
  // At speed 2 each 0.05 s frame moves the clip 0.1 s, so 1 s takes 10 frames; at 0.5 it moves
  // 0.025 s and takes 40.
  for (const Case& c : {Case{1, 20}, Case{2, 10}, Case{0.5f, 40}}) {
    SCOPED_TRACE(c.speed);
    AddClip("roll", 1.0f, WrapMode::Once);
    anim->Play("roll");
    // Set in every round, so that no round depends on a speed left by the one before.
    anim->GetState("roll")->speed = c.speed;
    EXPECT_EQ(FramesUntilStopped("roll", 0.05f), c.frames);
  }
}

TEST_F(AnimationTest, WrapModesMapPlayTimeIntoTheClip) {
  auto clip = bw::AnimationClip::Create("c", 2.0f);
  struct Case {
    WrapMode wrap;
    float time, local;
  };
  // Once and ClampForever hold the time within 0..2. Loop wraps negative times from the end, so
  // -0.5 gives 1.5. PingPong has a period of 4, twice the length: 2.5 is on the way back at 4 -
  // 2.5 = 1.5, and 4.5 is 0.5 into the next way out.
  const Case cases[] = {
      {WrapMode::Once, 2.5f, 2.0f},     {WrapMode::Once, -1.0f, 0.0f},    {WrapMode::ClampForever, 7.0f, 2.0f},
      {WrapMode::Loop, 2.5f, 0.5f},     {WrapMode::Loop, -0.5f, 1.5f},    {WrapMode::PingPong, 1.5f, 1.5f},
      {WrapMode::PingPong, 2.5f, 1.5f}, {WrapMode::PingPong, 4.5f, 0.5f}, {WrapMode::PingPong, 3.9f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.wrap) << " at " << c.time);
    EXPECT_NEAR(clip->LocalTime(c.time, c.wrap), c.local, 1e-5f);
  }
}

TEST_F(AnimationTest, ClampForeverHoldsTheEndAndReportsItOnce) {
  auto fall = AddClip("fall", 0.3f, WrapMode::ClampForever);
  // The empty track name poses the object that carries the animation, here the hero itself.
  fall->Track("").PositionKey(0, bw::Vec3(0, 1, 0)).PositionKey(0.3f, bw::Vec3(0, 0, 0));
  anim->Play("fall");
  // The end comes at 0.3 s, in the third frame; the other seven show that the clip stays enabled
  // without reporting again.
  Frames(10);
  EXPECT_TRUE(anim->IsPlaying("fall"));
  EXPECT_EQ(listener->Count("Ended:fall"), 1);
  EXPECT_NEAR(hero->transform().localPosition().y, 0, 1e-5f);
}

TEST_F(AnimationTest, CrossFadeBlendsWeightsThenOnlyTheNewClipPlays) {
  AddClip("run", 1.0f, WrapMode::Loop);
  AddClip("roll", 1.0f, WrapMode::Loop);
  anim->Play("run");
  Frames(2);
  ASSERT_TRUE(anim->CrossFade("roll", 0.4f));
  Frames(1);
  auto* run = anim->GetState("run");
  auto* roll = anim->GetState("roll");
  EXPECT_TRUE(anim->IsPlaying("run"));
  EXPECT_TRUE(anim->IsPlaying("roll"));
  // One frame of 0.1 s into a fade of 0.4 s gives the new clip a quarter of the weight; the old
  // one keeps 0.75.
  EXPECT_NEAR(roll->weight, 0.25f, 1e-4f);
  EXPECT_NEAR(run->weight + roll->weight, 1.0f, 1e-5f);
  Frames(1);
  EXPECT_NEAR(run->weight + roll->weight, 1.0f, 1e-5f);
  EXPECT_NEAR(roll->time, 0.2f, 1e-5f) << "a clip that was not playing starts at its beginning";
  // Brings the fade to 0.5 s, past its 0.4 s, so the old clip must have been stopped.
  Frames(3);
  EXPECT_FALSE(anim->IsPlaying("run"));
  EXPECT_TRUE(anim->IsPlaying("roll"));
  EXPECT_FLOAT_EQ(roll->weight, 1);
  EXPECT_FLOAT_EQ(run->weight, 0);
}

TEST_F(AnimationTest, CrossFadeInTheMiddleOfAFadeKeepsTheWeightsSummingToOne) {
  AddClip("run", 1.0f, WrapMode::Loop);
  AddClip("jump", 1.0f, WrapMode::Loop);
  AddClip("roll", 1.0f, WrapMode::Loop);
  anim->Play("run");
  anim->CrossFade("jump", 0.4f);
  // After this frame the first fade is a quarter done, so run and jump both carry weight when the
  // second fade begins.
  Frames(1);
  anim->CrossFade("roll", 0.2f);
  // The second fade lasts 0.2 s, two frames; the third looks at the sum after it is over.
  for (int i = 0; i < 3; ++i) {
    Frames(1);
    float sum = 0;
    // A stopped state counts as zero, whatever weight it still holds.
    for (auto& s : anim->states()) sum += s->enabled ? s->weight : 0;
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << "frame " << i;
  }
  EXPECT_FALSE(anim->IsPlaying("run"));
  EXPECT_FALSE(anim->IsPlaying("jump"));
  EXPECT_TRUE(anim->IsPlaying("roll"));
}

TEST_F(AnimationTest, PlayStopsTheOthersAndRestarts) {
  AddClip("run", 1.0f, WrapMode::Loop);
  AddClip("jump", 1.0f, WrapMode::Once);
  anim->Play("run");
  Frames(3);
  anim->Play("jump");
  EXPECT_FALSE(anim->IsPlaying("run"));
  Frames(2);
  // The clip is 0.2 s in by now. Play puts its time back to 0 at once, without waiting for a tick.
  anim->Play("jump");
  EXPECT_FLOAT_EQ(anim->GetState("jump")->time, 0);
  EXPECT_FALSE(anim->Play("nope"));
  EXPECT_TRUE(anim->IsPlaying("jump")) << "an unknown name changes nothing";
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, EventsCallMethodsByNameWithTheirArgumentsInOrder) {
  auto land = AddClip("land", 0.5f, WrapMode::Once);
  bw::AnimationEvent vol;
  vol.time = 0.2f;
  vol.method = "Volume";
  vol.floatParameter = 0.75f;
  // Added out of time order on purpose: they must fire by their times, 0, 0.2, 0.35 and 0.5, and
  // one at time 0 must not be skipped.
  land->AddEvent(0.35f, "Say", "dust").AddEvent(0.0f, "Footstep").AddEvent(vol).AddEvent(0.5f, "Say", "end");
  anim->Play("land");
  Frames(10);
  const std::vector<std::string> expected = {"Footstep", "Volume:75", "Say:dust", "Say:end", "Ended:land"};
  EXPECT_EQ(listener->log, expected) << "an event at the clip's end fires once, before the end report";
}

TEST_F(AnimationTest, AnEndReportThatPlaysTheNextClipChainsThem) {
  AddClip("jump", 0.3f, WrapMode::Once);
  AddClip("run", 0.5f, WrapMode::Loop);
  // Starts a clip from inside the end report, so the animation must accept a change of its states
  // while it is reporting. The name check keeps other clips' reports from starting run again.
  anim->onClipEnd = [](bw::Animation& a, const std::string& name) {
    if (name == "jump") a.CrossFade("run", 0.1f);
  };
  anim->Play("jump");
  Frames(3);
  EXPECT_TRUE(anim->IsPlaying("run"));
  // The fade takes one frame of 0.1 s; by now only run may be left, at full weight.
  Frames(3);
  EXPECT_TRUE(anim->IsPlaying("run"));
  EXPECT_FALSE(anim->IsPlaying("jump"));
  EXPECT_FLOAT_EQ(anim->GetState("run")->weight, 1);
}

TEST_F(AnimationTest, AnEventThatPlaysAnotherClipEndsTheOldClipsEventsAtOnce) {
  auto a = AddClip("a", 1.0f, WrapMode::Once);
  AddClip("b", 0.4f, WrapMode::Once);
  hero->AddComponent<Switcher>();
  a->AddEvent(0.1f, "SwitchToB").AddEvent(0.15f, "Footstep");
  anim->Play("a");
  // One long tick puts both events in the same step. With steps of 0.1 s the switch would come
  // before the second event was reached, and the test would prove nothing.
  world.Tick(0.2f);  // passes both of a's events
  EXPECT_EQ(listener->Count("Footstep"), 0) << "a stopped when the first event switched";
  EXPECT_FALSE(anim->IsPlaying("a"));
  EXPECT_TRUE(anim->IsPlaying("b"));
  Frames(4);
  // Clip a was stopped before its end, so it makes no end report; only b, 0.4 s long, runs out in
  // these four frames.
  EXPECT_EQ(listener->log, std::vector<std::string>{"Ended:b"});
}

TEST_F(AnimationTest, ClipsPoseChildPartsByName) {
  auto* body = world.CreateObject("Body", hero);
  auto* arm = world.CreateObject("Arm", body);
  auto wave = AddClip("wave", 1.0f, WrapMode::Once);
  wave->Track("Arm").EulerKey(0, bw::Vec3(0, 0, 0)).EulerKey(1, bw::Vec3(90, 0, 0));
  wave->Track("Body").PositionKey(0, bw::Vec3(0, 0, 0)).PositionKey(1, bw::Vec3(0, 2, 0));
  // No object has this name; the other tracks must still be applied.
  wave->Track("Missing").ScaleKey(0, bw::Vec3(2));
  anim->Play("wave");
  // Half of the clip's 1 s: 45 of 90 degrees for the arm and 1 of 2 units for the body.
  Frames(5);
  EXPECT_NEAR(arm->transform().localEulerAngles().x, 45, 1e-3f) << "a grandchild is found by name";
  EXPECT_NEAR(body->transform().localPosition().y, 1, 1e-5f);
  EXPECT_EQ(body->transform().localScale(), bw::Vec3(1)) << "channels without keys are left alone";
  Frames(10);
  EXPECT_NEAR(arm->transform().localEulerAngles().x, 90, 1e-3f) << "a finished clip leaves its last pose";
}

TEST_F(AnimationTest, DefaultClipPlaysAutomaticallyAndACopyPlaysTheSameClips) {
  auto idle = bw::AnimationClip::Create("idle", 1.0f, WrapMode::Loop);
  // The default clip is set without AddClip and Play isn't called; the first frame has to start
  // it. It also counts as one of the two clips checked on the copy.
  anim->clip = idle;
  AddClip("jump", 0.5f, WrapMode::Once);
  Frames(1);
  EXPECT_TRUE(anim->IsPlaying("idle"));

  bw::GameObject* copy = world.Instantiate(*hero);
  auto* copyAnim = copy->GetComponent<bw::Animation>();
  auto* copyListener = copy->GetComponent<ClipListener>();
  ASSERT_NE(copyAnim, nullptr);
  EXPECT_EQ(copyAnim->GetClipCount(), 2);
  Frames(1);
  EXPECT_TRUE(copyAnim->IsPlaying("idle"));
  copyAnim->Play("jump");
  Frames(6);
  EXPECT_EQ(copyListener->Count("Ended:jump"), 1) << "the end method name is copied too";
  // Each animation reports to the listener on its own object, so the original hears nothing of the
  // copy's clip.
  EXPECT_EQ(listener->Count("Ended:jump"), 0);
}

TEST_F(AnimationTest, ScaledClipsStandStillWhileTheTimeScaleIsZeroAndUnscaledOnesRun) {
  AddClip("fade", 1.0f, WrapMode::Once);
  anim->Play("fade");
  world.time().timeScale = 0;
  Frames(20);
  EXPECT_TRUE(anim->IsPlaying("fade"));
  EXPECT_FLOAT_EQ(anim->GetState("fade")->time, 0);
  // The mode is changed while the clip is playing; from here ten frames add the full 1 s, though
  // the time scale is still 0.
  anim->updateMode = bw::UpdateMode::UnscaledTime;
  Frames(10);
  EXPECT_FALSE(anim->IsPlaying("fade"));
}

}  // namespace
