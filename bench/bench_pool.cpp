// Pool, content and scheduler costs. Build with -DBRINDLEWICK_BENCH=ON (Release).
// Targets: acquiring a 40-object chunk from the pool at most 10 us; loading a small
// prefab file at most 10 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>

#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"

namespace {

// Timed by hand around the measured call only: the library's pause and resume cost
// more than a small load.
using Clock = std::chrono::steady_clock;

// The thread's own processor time, in seconds: on a shared machine the wall clock also
// counts the time the thread waited for a processor.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class BenchMover : public bw::Component {
  BW_COMPONENT(BenchMover, bw::Component)
 public:
  float speed = 1;
  void Fields(bw::FieldVisitor& v) override { v("speed", speed); }
  void Update() override { transform().SetLocalPosition(transform().localPosition() + bw::Vec3(0, 0, speed * 0.001f)); }
  void Tick() { speed += 0.001f; }
  static void RegisterMethods(bw::MethodBinder<BenchMover>& m) { m.Add("Tick", &BenchMover::Tick); }
};
BW_REGISTER_COMPONENT(BenchMover)

class BenchTag : public bw::Component {
  BW_COMPONENT(BenchTag, bw::Component)
 public:
  int id = 0;
  void Fields(bw::FieldVisitor& v) override { v("id", id); }
};
BW_REGISTER_COMPONENT(BenchTag)

// A data folder of its own, removed at the end.
struct DataFolder {
  DataFolder() {
    path = std::filesystem::temp_directory_path() / ("bw-bench-pool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "prefabs" / "chunks");
  }
  ~DataFolder() { std::filesystem::remove_all(path); }
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(path / relative, std::ios::binary) << text;
  }
  std::filesystem::path path;
};

// A chunk of 40 objects: a root with floor collider, 3 lanes of 13 objects each
// (obstacles with box colliders, coins with sphere triggers), every one tagged.
std::string ChunkJson(bool colliders = true) {
  std::string lanes;
  for (int lane = 0; lane < 3; ++lane) {
    std::string items;
    for (int i = 0; i < 12; ++i) {
      const bool coin = i % 3 != 0;
      items += std::string(items.empty() ? "" : ",") + R"({"name": "Item)" + std::to_string(i) +
               R"(", "transform": {"position": [0, 1, )" + std::to_string(i * 2) + R"(]}, "components": [)" +
               (!colliders ? std::string()
                : coin      ? R"({"type": "SphereCollider", "fields": {"radius": 0.5, "isTrigger": true}}, )"
                            : R"({"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}, )") +
               R"({"type": "BenchTag", "fields": {"id": )" + std::to_string(lane * 100 + i) + "}}]}";
    }
    lanes += std::string(lanes.empty() ? "" : ",") + R"({"name": "Lane)" + std::to_string(lane) +
             R"(", "transform": {"position": [)" + std::to_string(lane * 2 - 2) + R"(, 0, 0]}, "children": [)" +
             items + "]}";
  }
  return std::string(R"({"name": "Chunk", "components": [)") +
         (colliders ? R"({"type": "BoxCollider", "fields": {"size": [6, 1, 30]}}, )" : "") +
         R"({"type": "BenchTag"}], "children": [)" + lanes + "]}";
}

constexpr const char* kSmallPrefab = R"({"name": "Coin", "layer": "Default",
 "transform": {"position": [0, 1, 0], "euler": [0, 90, 0], "scale": [1, 1, 1]},
 "components": [{"type": "SphereCollider", "fields": {"radius": 0.5, "isTrigger": true}},
                {"type": "BenchTag", "fields": {"id": 3}}],
 "children": [{"name": "Glow", "components": [{"type": "BenchTag", "fields": {"id": 4}}]}]})";

int CountObjects(const bw::GameObject& g) {
  int n = 1;
  for (auto& c : g.children()) n += CountObjects(*c);
  return n;
}

// Takes a parked chunk and parks it again; the acquire alone is timed. Argument 1: the
// chunk's objects carry colliders (37 of them) in a physics world; 2: the same colliders
// with no physics world (what waking costs without the physics entries); 0: only plain
// components.
void BM_PoolAcquireChunk(benchmark::State& state) {
  DataFolder data;
  data.Write("prefabs/chunks/A00.json", ChunkJson(state.range(0) != 0));
  bw::World world{bw::ProgramServices()};
  std::optional<bw::PhysicsWorld> physics;
  if (state.range(0) != 2) physics.emplace(world);
  bw::ContentLibrary library(world, data.path);
  bw::ObjectPool pool(library);
  pool.Prewarm("chunks/A00", 1);
  bw::GameObject* track = world.CreateObject("Track");
  float z = 0;
  int objects = 0;
  double processor = 0;
  for (auto _ : state) {
    // The processor clock outside the wall clock's window: reading it is a system call.
    const double startProcessor = ThreadSeconds();
    const auto start = Clock::now();
    bw::GameObject* chunk = pool.Acquire("chunks/A00", bw::Vec3(0, 0, z += 30), glm::quat(1, 0, 0, 0), track);
    const auto end = Clock::now();
    processor += ThreadSeconds() - startProcessor;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    objects = CountObjects(*chunk);
    pool.Release(chunk);
  }
  state.counters["objects"] = objects;
  // Processor time of the acquire, in microseconds (with the reading of both clocks).
  state.counters["acquire_cpu_us"] = 1e6 * processor / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PoolAcquireChunk)->Arg(1)->Arg(2)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The acquire and the first ray after it: a woken chunk's group is placed once, before the
// first query or step that needs it, so this counts that placement as well.
void BM_PoolAcquireChunkThenRay(benchmark::State& state) {
  DataFolder data;
  data.Write("prefabs/chunks/A00.json", ChunkJson());
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  bw::ContentLibrary library(world, data.path);
  bw::ObjectPool pool(library);
  pool.Prewarm("chunks/A00", 1);
  bw::GameObject* track = world.CreateObject("Track");
  float z = 0;
  bool hit = true;
  double processor = 0;
  for (auto _ : state) {
    const double startProcessor = ThreadSeconds();
    const auto start = Clock::now();
    bw::GameObject* chunk = pool.Acquire("chunks/A00", bw::Vec3(0, 0, z += 30), glm::quat(1, 0, 0, 0), track);
    // Down the middle lane onto its first obstacle.
    hit = hit && physics.Raycast(bw::Vec3(0, 1, z - 5), bw::Vec3(0, 0, 1), 10).has_value();
    const auto end = Clock::now();
    processor += ThreadSeconds() - startProcessor;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    pool.Release(chunk);
  }
  if (!hit) state.SkipWithError("the ray missed the woken chunk");
  state.counters["cpu_us"] = 1e6 * processor / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PoolAcquireChunkThenRay)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole cycle: acquire, one frame, release.
void BM_PoolChunkCycleWithFrame(benchmark::State& state) {
  DataFolder data;
  data.Write("prefabs/chunks/A00.json", ChunkJson());
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  bw::ContentLibrary library(world, data.path);
  bw::ObjectPool pool(library);
  pool.Prewarm("chunks/A00", 1);
  float z = 0;
  for (auto _ : state) {
    bw::GameObject* chunk = pool.Acquire("chunks/A00", bw::Vec3(0, 0, z += 30), glm::quat(1, 0, 0, 0));
    world.Tick(1.0f / 60.0f);
    pool.Release(chunk);
  }
}
BENCHMARK(BM_PoolChunkCycleWithFrame)->Unit(benchmark::kMicrosecond);

// Reading, parsing and building a small prefab file (two objects, three components); the
// template is dropped between runs (not timed) so each run loads the file.
void BM_LoadSmallPrefab(benchmark::State& state) {
  DataFolder data;
  data.Write("prefabs/coin.json", kSmallPrefab);
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics(world);
  bw::ContentLibrary library(world, data.path);
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(library.Prefab("coin"));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    library.Clear();
  }
  if (!library.errors().empty()) state.SkipWithError(library.errors().ToString().c_str());
}
BENCHMARK(BM_LoadSmallPrefab)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One frame of a world of 1000 components, 100 of which override Update, with 100
// delayed calls waiting (not yet due) and one due each frame.
void BM_SchedulerFrame(benchmark::State& state) {
  bw::World world{bw::ProgramServices()};
  std::vector<BenchMover*> movers;
  for (int i = 0; i < 1000; ++i) {
    bw::GameObject* g = world.CreateObject("o");
    if (i % 10 == 0)
      movers.push_back(g->AddComponent<BenchMover>());
    else
      g->AddComponent<BenchTag>();
  }
  for (int i = 0; i < 100; ++i) movers[static_cast<std::size_t>(i)]->Invoke("Tick", 1e6f + static_cast<float>(i));
  movers[0]->InvokeRepeating("Tick", 0, 1.0f / 60.0f);
  world.Tick(1.0f / 60.0f);
  for (auto _ : state) world.Tick(1.0f / 60.0f);
  state.counters["updates"] = static_cast<double>(world.updateCount());
  state.counters["pending"] = static_cast<double>(world.invokeCount());
}
BENCHMARK(BM_SchedulerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
