// The platform systems in one frame loop: input before the updates, web answers reaching
// the routine that waits for them, service events delivered only by the frame.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "engine/services/ServicePumpSystem.h"
#include "engine/services/fakes/FakeAdverts.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/WebPollSystem.h"

namespace {

class BackKeyWatcher : public bw::Component {
  BW_COMPONENT(BackKeyWatcher, bw::Component)
 public:
  // Update uses this without a null check, so it has to be set before the first Tick.
  bw::Input* input = nullptr;
  int backFrames = 0;
  void Update() override {
    if (input->GetKeyDown(bw::Key::Escape)) ++backFrames;
  }
};
BW_REGISTER_COMPONENT(BackKeyWatcher)

class Fetcher : public bw::Component {
  BW_COMPONENT(Fetcher, bw::Component)
 public:
  std::string answer;
  // Stays at -1 until the routine has finished; afterwards it holds the number of the frame in
  // which it did.
  long long frameDone = -1;
  // The url is taken by value because a coroutine keeps its own copy of such a parameter across a
  // suspension. The client is only referenced and has to live until the routine is done with it.
  bw::Routine Fetch(bw::WebClient& web, std::string url) {
    auto request = web.Get(url);
    co_await request;
    answer = request->HasError() ? "error: " + request->Error() : request->Text();
    frameDone = world().time().frameCount;
  }
};
BW_REGISTER_COMPONENT(Fetcher)

TEST(FrameSystemsTest, TheBackKeyIsSeenByUpdatesForExactlyOneFrame) {
  bw::World world{bw::ProgramServices()};
  bw::Input input;
  bw::InputSystem inputSystem(&input);
  world.AddSystem(&inputSystem);
  auto* w = world.CreateObject("watcher")->AddComponent<BackKeyWatcher>();
  w->input = &input;
  world.Tick(0.02f);
  // No release is ever queued, so the key stays held for all three frames. The count of 1 shows
  // that GetKeyDown reports the press and not the holding.
  input.QueueKey(bw::Key::Escape, true);
  for (int i = 0; i < 3; ++i) world.Tick(0.02f);
  EXPECT_EQ(w->backFrames, 1);
}

TEST(FrameSystemsTest, ARoutineGetsItsWebAnswerInTheFrameThePollDeliversIt) {
  bw::World world{bw::ProgramServices()};
  // The fake measures its delay by the world's unscaled time, so the test runs on frames alone,
  // without real waiting, and a time scale of 0 does not hold the answer back.
  bw::FakeWebClient web([&world] { return world.time().unscaledTime; });
  web.Route("http://127.0.0.1:8765/GetMissions.php", bw::FakeWebClient::Answer::Text("1;2;3").After(0.1));
  bw::WebPollSystem poll(&web);
  world.AddSystem(&poll);
  auto* f = world.CreateObject("fetcher")->AddComponent<Fetcher>();
  f->StartCoroutine(f->Fetch(web, "http://127.0.0.1:8765/GetMissions.php"));
  world.time().timeScale = 0;  // a paused game still hears from the web
  // Four frames make 0.08 s, still short of the 0.1 s delay, so the answer must be empty.
  for (int i = 0; i < 4; ++i) world.Tick(0.02f);
  EXPECT_EQ(f->answer, "");
  for (int i = 0; i < 3; ++i) world.Tick(0.02f);
  EXPECT_EQ(f->answer, "1;2;3");
  EXPECT_EQ(f->frameDone, 6) << "0.1 s of 0.02 s frames is over at the fifth; the routine runs in the sixth";
}

TEST(FrameSystemsTest, ServiceEventsArriveOnlyThroughTheFrame) {
  bw::ScopedServiceFakes fakes;
  bw::World world{bw::ProgramServices()};
  bw::ServicePumpSystem pump;
  world.AddSystem(&pump);
  int events = 0;
  auto subscription = bw::CurrentAdverts().Subscribe([&](const bw::AdEvent&) { ++events; });
  // The answer is scripted before the load is asked for. The load then succeeds, but neither the
  // event nor the ready state shows until a frame runs the pump.
  fakes.adverts.ScriptLoad(bw::AdFormat::Rewarded, bw::AdLoadAnswer::Fill());
  bw::CurrentAdverts().LoadRewarded("reward-unit");
  EXPECT_EQ(events, 0) << "never inside the call";
  EXPECT_FALSE(bw::CurrentAdverts().IsRewardedReady());
  world.Tick(0.02f);
  EXPECT_GT(events, 0);
  EXPECT_TRUE(bw::CurrentAdverts().IsRewardedReady());
}

}  // namespace
