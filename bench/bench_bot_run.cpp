// The built-in player's run, headless, on the shipped content and the program's own
// services (RunServices, as `brindlewick --headless --bot` makes them, in a data folder of
// its own): the time of one 60 Hz frame (the player's look ahead included) and the heap
// allocations it makes (operator new and Bullet's allocator, on every thread).
//   BM_BotRunFrame     20000 frames from the start of the run proper: runs, crashes, the
//                      page after a run and the next start.
//   BM_BotSteadyFrame  3000 frames of one run, once it has run 20 s (every buffer grown).
// Both count the allocations of all frames and of the steady ones: those that made no
// component (a pickup's panel and model are made when it is taken).
// Targets: a median of at most 20 us per frame in a Release build (a whole headless run
// at least 800 times faster than real time), and 0 allocations in a steady frame.
// BW_ALLOC_TRACE=N prints the stacks of the first N allocations of steady frames (in the
// first repetition of BM_BotSteadyFrame) to stderr; addr2line -Cfe bench_bot_run names the
// frames of a build with symbols (-g1 is enough).
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/brindlewick/Bot.cpp"
#include "app/brindlewick/GameSession.cpp"
#include "app/brindlewick/RunServices.cpp"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "engine/time/Calendar.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"

namespace {

std::atomic<long long> g_allocations{0};
// The trace: the stacks of one frame's allocations are kept (in fixed storage: keeping
// them must not allocate) and printed once the frame turns out to be a steady one.
std::atomic<long long> g_traceLeft{0};  // stacks still to print
thread_local bool t_tracing = false;
constexpr int kTraceDepth = 24;
constexpr int kTracePerFrame = 64;
struct Stack {
  void* frames[kTraceDepth];
  int depth;
};
Stack g_frameStacks[kTracePerFrame];
std::atomic<int> g_frameStackCount{0};

void Note() {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_traceLeft.load(std::memory_order_relaxed) <= 0 || t_tracing) return;
  const int i = g_frameStackCount.fetch_add(1);
  if (i >= kTracePerFrame) return;
  t_tracing = true;  // backtrace may allocate the first time
  g_frameStacks[i].depth = backtrace(g_frameStacks[i].frames, kTraceDepth);
  t_tracing = false;
}

// Prints the kept stacks when `print`, and starts the next frame's.
void EndTraceFrame(bool print) {
  const int n = std::min(g_frameStackCount.exchange(0), kTracePerFrame);
  if (!print) return;
  for (int i = 0; i < n && g_traceLeft.fetch_sub(1) > 0; ++i) {
    static const char kLine[] = "---- allocation\n";
    (void)!write(2, kLine, sizeof kLine - 1);
    backtrace_symbols_fd(g_frameStacks[i].frames, g_frameStacks[i].depth, 2);
  }
}

void* Counted(std::size_t n) {
  Note();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* CountedAligned(std::size_t n, std::size_t align) {
  Note();
  const std::size_t rounded = (n + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
  throw std::bad_alloc();
}

void* BulletAlloc(std::size_t n) {
  Note();
  return std::malloc(n);
}
void BulletFree(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return CountedAligned(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAligned(n, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// A data folder of the run's own, removed afterwards.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "bw-bench-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("no temp folder");
    path = name;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Started as main and RunHeadless start a run of the built-in player (seed 1; the date
// fixed, so every repetition plays the same run).
struct PlayingGame {
  Folder folder;
  RunServices services{folder.path, bw::roomwire::kDefaultRelayHost, bw::roomwire::kDefaultRelayPort};
  std::unique_ptr<GameSession> session;
  std::unique_ptr<InputFeed> feed;
  std::unique_ptr<Bot> bot;
  long long frame = 0;

  PlayingGame() {
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    bw::SetLogSink([](std::string_view) {});
    bw::SetLocalNowProvider([] { return bw::DateTime{2026, 12, 24, 12, 0, 0}; });
    bw::ProgramServices() = services.set;
    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();
    Modules::LoadDataSave();
    bw::Random::Global().Seed(1);
    Modules::ResetToDefaults();
    Modules::ApplySettings();
    session = std::make_unique<GameSession>(services.set);
    if (!session->Start()) throw std::runtime_error("the Loading scene cannot be loaded");
    feed = std::make_unique<InputFeed>(session->input(), false);
    bot = std::make_unique<Bot>(*feed);
    // Through loading, the menu and the guided start, into the run proper.
    while (frame < 60 * 60 && !(Modules::statusGame == StatusGame::play && Modules::gameGuide == "NO")) Step();
  }
  ~PlayingGame() {
    bot.reset();
    feed.reset();
    session.reset();
    bw::ProgramServices() = {};
    bw::SetLocalNowProvider({});
    bw::SetLogSink({});
  }
  void Step() {
    bot->Think(frame, true);
    session->Step();
    ++frame;
  }
  static bool Running() {
    const StatusGame s = Modules::statusGame;
    return s == StatusGame::play || s == StatusGame::bonusEffect || s == StatusGame::flyScene;
  }
};

// Frames and their allocations, all of them and those of the frames that made no
// component (making objects, as a pickup's panel and model are made, allocates).
struct Tally {
  long long frames = 0, allocations = 0, allocating = 0;
  long long steadyFrames = 0, steadyAllocations = 0, steadyAllocating = 0;

  template <class F>
  void Frame(const bw::World& world, F&& step) {
    const std::uint64_t made = world.componentsMade();
    const long long before = g_allocations.load(std::memory_order_relaxed);
    step();
    const long long n = g_allocations.load(std::memory_order_relaxed) - before;
    ++frames;
    allocations += n;
    allocating += n != 0;
    const bool steady = world.componentsMade() == made;
    EndTraceFrame(steady);
    if (!steady) return;
    ++steadyFrames;
    steadyAllocations += n;
    steadyAllocating += n != 0;
  }
  void Report(benchmark::State& state) const {
    const double all = static_cast<double>(frames), steady = static_cast<double>(std::max(1LL, steadyFrames));
    state.counters["frames"] = all;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / all;
    state.counters["frames_allocating"] = static_cast<double>(allocating) / all;
    state.counters["making_frames"] = static_cast<double>(frames - steadyFrames);
    state.counters["allocs_per_steady_frame"] = static_cast<double>(steadyAllocations) / steady;
    state.counters["steady_frames_allocating"] = static_cast<double>(steadyAllocating);
    state.counters["realtime_x"] = benchmark::Counter(all / 60.0, benchmark::Counter::kIsRate);
  }
};

void BM_BotRunFrame(benchmark::State& state) {
  PlayingGame game;
  Tally tally;
  for (auto _ : state) tally.Frame(game.session->world(), [&game] { game.Step(); });
  tally.Report(state);
}
BENCHMARK(BM_BotRunFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BotSteadyFrame(benchmark::State& state) {
  PlayingGame game;
  for (int i = 0; i < 20 * 60 && PlayingGame::Running(); ++i) game.Step();
  if (!PlayingGame::Running()) {
    state.SkipWithError("the run ended before it was steady");
    return;
  }
  static bool traced = false;  // the first repetition only
  if (const char* trace = std::getenv("BW_ALLOC_TRACE"); trace && !std::exchange(traced, true))
    g_traceLeft = std::atoll(trace);
  Tally tally;
  for (auto _ : state) tally.Frame(game.session->world(), [&game] { game.Step(); });
  g_traceLeft = 0;
  if (!PlayingGame::Running()) state.SkipWithError("the run ended while it was measured");
  tally.Report(state);
}
BENCHMARK(BM_BotSteadyFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
