// One 60 Hz frame of a run: the track (60 chunks of a floor, two barriers and two coins,
// under two and three parent levels) moves towards the hero at top speed, chunks behind
// the hero go to the far end with their coins back on, the chaser follows, and the world
// ticks with its fixed steps; every chunk has a light with delayed and repeating calls.
// Heap allocations are counted (operator new and Bullet's allocator) and reported per
// frame. Targets: 0 allocations and at most 20 us (median) per frame.
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace {

std::atomic<long long> g_allocations{0};

void* Counted(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* CountedAligned(std::size_t n, std::size_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t rounded = (n + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
  throw std::bad_alloc();
}

void* BulletAlloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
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

constexpr int kChunks = 60;
constexpr float kChunkLength = 30;
constexpr float kLaneX = 5;
// Track speed at the top of the ramp: 1.5 game speed at about 40 units per second each.
constexpr float kTopSpeed = 1.5f * 40.0f;
constexpr float kFrame = 1.0f / 60.0f;

// A coin: taken (hidden) when the hero touches it.
class Coin final : public bw::Component {
  BW_COMPONENT(Coin, bw::Component)
 public:
  void OnTriggerEnter(bw::Collider&) override {
    ++taken;
    gameObject().SetActive(false);
  }
  static inline long long taken = 0;
};
BW_DEFINE_COMPONENT_TYPE(Coin)

// The hero hears every contact, stays included.
class HeroEars final : public bw::Component, public bw::StayListener {
  BW_COMPONENT(HeroEars, bw::Component)
 public:
  void OnCollisionEnter(const bw::Collision&) override { ++heard; }
  void OnCollisionStay(const bw::Collision&) override { ++heard; }
  void OnCollisionExit(const bw::Collision&) override { ++heard; }
  void OnTriggerEnter(bw::Collider&) override { ++heard; }
  void OnTriggerExit(bw::Collider&) override { ++heard; }
  long long heard = 0;
};
BW_DEFINE_COMPONENT_TYPE(HeroEars)

// A fence light: a delayed call that schedules itself again every 2 s (each one a new
// delayed call) and a repeating blink.
class FenceLight final : public bw::Component {
  BW_COMPONENT(FenceLight, bw::Component)
 public:
  void Start() override {
    Invoke("UpdateNewLight", 2);
    InvokeRepeating("Blink", 0.25f, 0.5f);
  }
  void UpdateNewLight() {
    ++changes;
    Invoke("UpdateNewLight", 2);
  }
  void Blink() { ++blinks; }
  static void RegisterMethods(bw::MethodBinder<FenceLight>& m) {
    m.Add("UpdateNewLight", &FenceLight::UpdateNewLight).Add("Blink", &FenceLight::Blink);
  }
  static inline long long changes = 0;
  static inline long long blinks = 0;
};
BW_DEFINE_COMPONENT_TYPE(FenceLight)

struct Run {
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics{world};
  bw::GameObject* track = nullptr;
  std::vector<bw::GameObject*> chunks;
  std::vector<bw::GameObject*> coins;  // two per chunk
  bw::GameObject* hero = nullptr;
  bw::Rigidbody* chaser = nullptr;
  HeroEars* ears = nullptr;

  bw::BoxCollider* Box(const char* name, bw::GameObject* parent, const bw::Vec3& at, const bw::Vec3& size) {
    bw::GameObject* g = world.CreateObject(name, parent);
    g->transform().SetLocalPosition(at);
    auto* box = g->AddComponent<bw::BoxCollider>();
    box->size = size;
    return box;
  }

  // underARoot: the track is not a root itself (the physics world then finds out that its
  // chunks move one by one).
  explicit Run(bool underARoot) {
    track = world.CreateObject("Track", underARoot ? world.CreateObject("Scene") : nullptr);
    for (int i = 0; i < kChunks; ++i) {
      bw::GameObject* chunk = world.CreateObject("chunk", track);
      chunk->transform().SetLocalPosition({0, 0, kChunkLength * static_cast<float>(i)});
      Box("floor", chunk, {0, -0.5f, 0}, {3 * kLaneX + 3, 1, kChunkLength});
      bw::GameObject* obstacles = world.CreateObject("obstacles", chunk);
      Box("barrierLeft", obstacles, {-kLaneX, 1, -5}, {2, 2, 0.1f});
      Box("barrierRight", obstacles, {kLaneX, 1, 8}, {2, 2, 0.1f});
      bw::GameObject* pickups = world.CreateObject("pickups", chunk);
      for (float z : {-10.0f, 10.0f}) {
        bw::BoxCollider* coin = Box("coin", pickups, {0, 1, z}, {1, 1, 0.2f});
        coin->isTrigger = true;
        coin->gameObject().AddComponent<Coin>();
        coins.push_back(&coin->gameObject());
      }
      // A light on every chunk, and a spare one that sleeps (never started) on every
      // tenth: a frame must not look at the sleeping ones.
      world.CreateObject("light", chunk)->AddComponent<FenceLight>();
      if (i % 10 == 0) {
        bw::GameObject* spare = world.CreateObject("spareLight", chunk);
        spare->SetActive(false);
        spare->AddComponent<FenceLight>();
      }
      chunks.push_back(chunk);
    }
    hero = world.CreateObject("hero");
    hero->transform().SetPosition({0, 1, 0});
    hero->AddComponent<bw::BoxCollider>()->size = {1, 2, 1};
    auto* body = hero->AddComponent<bw::Rigidbody>();
    body->constraints = bw::RigidbodyConstraints::FreezePositionX | bw::RigidbodyConstraints::FreezePositionZ |
                        bw::RigidbodyConstraints::FreezeRotation;
    body->interpolate = true;
    ears = hero->AddComponent<HeroEars>();

    bw::GameObject* police = world.CreateObject("chaser");
    police->transform().SetPosition({0, 1.01f, -6});
    police->AddComponent<bw::BoxCollider>()->size = {1.5f, 2, 1.5f};
    chaser = police->AddComponent<bw::Rigidbody>();
    chaser->isKinematic = true;
  }

  // Every chunk moves towards the hero; one that is well behind goes to the far end.
  void Frame() {
    const float step = kTopSpeed * kFrame;
    for (int i = 0; i < kChunks; ++i) {
      bw::Transform& t = chunks[static_cast<std::size_t>(i)]->transform();
      bw::Vec3 p = t.position() - bw::Vec3(0, 0, step);
      if (p.z < -kChunkLength * 0.5f - 15) {
        p.z += kChunkLength * kChunks;
        for (int k = 0; k < 2; ++k) coins[static_cast<std::size_t>(i * 2 + k)]->SetActive(true);
      }
      t.SetPosition(p);
    }
    const bw::Vec3 at = hero->transform().position();
    chaser->MovePosition({at.x, at.y + 0.01f, -6});
    world.Tick(kFrame);
  }
};

void BM_RunFrame(benchmark::State& state) {
  btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
  const long long atStart = g_allocations.load();
  Run run(state.range(0) != 0);
  // The counter sees the building of the track (so a zero below is a true zero).
  state.counters["allocs_building"] = static_cast<double>(g_allocations.load() - atStart);
  // Long enough for every chunk to go round once: each buffer has reached its size.
  for (int i = 0; i < 2400; ++i) run.Frame();
  const long long takenBefore = Coin::taken;
  const long long heardBefore = run.ears->heard;
  const long long callsBefore = FenceLight::changes + FenceLight::blinks;
  const long long before = g_allocations.load();
  for (auto _ : state) run.Frame();
  const long long allocations = g_allocations.load() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["coins_per_frame"] =
      benchmark::Counter(static_cast<double>(Coin::taken - takenBefore) / static_cast<double>(state.iterations()));
  state.counters["events_per_frame"] =
      benchmark::Counter(static_cast<double>(run.ears->heard - heardBefore) / static_cast<double>(state.iterations()));
  state.counters["delayed_calls_per_frame"] = benchmark::Counter(
      static_cast<double>(FenceLight::changes + FenceLight::blinks - callsBefore) / static_cast<double>(state.iterations()));
  state.counters["hero_y"] = run.hero->transform().position().y;
}
// 0: the track is a root; 1: it lies below one.
BENCHMARK(BM_RunFrame)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
