// A simulated run of the built-in player on the shipped content: the time of one 60 Hz
// frame (the player's look ahead included) once the run is under way. The target is a
// median of at most 20 us per frame in a Release build, so that a whole headless run goes
// at least 800 times faster than real time.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/brindlewick/Bot.cpp"
#include "app/brindlewick/GameSession.cpp"
#include "engine/base/Log.h"
#include "engine/device/Application.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/web/FakeWebClient.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/time/Calendar.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"

namespace {

struct PlayingGame {
  std::unique_ptr<bw::PrefStore> store = bw::MakeMemoryPrefStore();
  bw::FixedDevice device{"benchbench01", bw::SystemLanguage::English};
  bw::ScopedServiceFakes fakes;
  bw::RecordingApplication app;
  bw::FakeWebClient web{[] { return 0.0; }};
  std::unique_ptr<GameSession> session;
  std::unique_ptr<InputFeed> feed;
  std::unique_ptr<Bot> bot;
  long long frame = 0;

  PlayingGame() {
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    bw::SetLocalNowProvider([] { return bw::DateTime{2026, 12, 24, 12, 0, 0}; });
    bw::Random::Global().Seed(1);
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    Modules::ApplySettings();
    bw::EngineServices set = bw::ProgramServices();
    set.app = &app;
    set.web = &web;
    set.random = &bw::Random::Global();
    session = std::make_unique<GameSession>(set);
    session->Start();
    feed = std::make_unique<InputFeed>(session->input());
    bot = std::make_unique<Bot>(*feed);
    // Through loading, the menu and the guided start, into the run proper.
    while (frame < 60 * 60 && !(Modules::statusGame == StatusGame::play && Modules::gameGuide == "NO")) Step();
  }
  ~PlayingGame() {
    bot.reset();
    feed.reset();
    session.reset();
    bw::SetLocalNowProvider({});
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
  }
  void Step() {
    bot->Think(frame, true);
    session->Step();
    ++frame;
  }
};

void BM_BotRunFrame(benchmark::State& state) {
  PlayingGame game;
  long long frames = 0;
  for (auto _ : state) {
    game.Step();
    ++frames;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotRunFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
