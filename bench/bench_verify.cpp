// Verification throughput of one worker core: a recorded run of the built-in player (steering
// for 100 s, then crashing) on the
// shipped content, judged again and again as brindlewick-verify judges an upload (inflate,
// read, play back headless, compare).
//   BM_VerifyRun   runs judged a second, and simulated seconds a wall second.
// Target: at least 1,000 simulated seconds a wall second (a Release build).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/brindlewick/HeadlessRun.h"
#include "app/brindlewick/Replay.h"
#include "app/brindlewick/RunServices.h"
#include "app/verify/BotRecording.h"
#include "app/verify/ReplayJudge.h"
#include "app/verify/ReplayPack.h"
#include "engine/base/Log.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"

namespace {

// The built-in player steers this long, then runs into what comes: a run of about two minutes.
constexpr double kSteerSeconds = 100;

struct Setup {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_verify";
  std::unique_ptr<RunServices> services;
  std::string packed;
  long long score = 0;
  double simulated = 0;
  Setup() {
    bw::SetLogSink([](std::string_view) {});
    std::filesystem::create_directories(dir);
    services = std::make_unique<RunServices>(dir, "127.0.0.1", 1);
    bw::ProgramServices() = services->set;
    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();
    const std::string file = (dir / "run.rec").string();
    WriteRecording(file, bwreplay::RecordBotRun(services->set, 3, kSteerSeconds));
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    packed = bwreplay::Pack(text);
    const Recording r = bwreplay::ReadReplay(text);
    score = bwreplay::ScoresOf(r).at(0);
    simulated = static_cast<double>(r.frames) / 60.0;
  }
  ~Setup() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_VerifyRun(benchmark::State& state) {
  static Setup setup;
  const bwreplay::Build build{ContentDigest(), {}};
  long long runs = 0;
  for (auto _ : state) {
    const auto j = bwreplay::Judge(bwreplay::Unpack(setup.packed), setup.score, build, setup.services->set);
    if (j.verdict != bwreplay::Verdict::verified) {
      state.SkipWithError(("not verified: " + j.reason).c_str());
      break;
    }
    ++runs;
  }
  state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
  state.counters["sim_s_per_s"] =
      benchmark::Counter(static_cast<double>(runs) * setup.simulated, benchmark::Counter::kIsRate);
  state.counters["sim_s_per_run"] = setup.simulated;
}
BENCHMARK(BM_VerifyRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace
