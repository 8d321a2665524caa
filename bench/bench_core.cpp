// Frame loop and save store costs. Build with -DBRINDLEWICK_BENCH=ON.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"

namespace {

// Does next to no work in either update, so the tick benchmark mostly measures the world's own
// loop.
class Spinner : public bw::Component {
  BW_COMPONENT(Spinner, bw::Component)
 public:
  float angle = 0;
  void Update() override { angle += world().time().deltaTime; }
  void FixedUpdate() override { angle -= 0.001f; }
};
BW_REGISTER_COMPONENT(Spinner)

// A track's worth of objects updating each frame.
void BM_WorldTick(benchmark::State& state) {
  bw::World world{bw::ProgramServices()};
  for (int i = 0; i < state.range(0); ++i) world.CreateObject("o")->AddComponent<Spinner>();
  for (auto _ : state) world.Tick(1.0f / 60.0f);
  // Counts object updates, not ticks, so the rates for 100 and 2000 objects can be compared
  // directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldTick)->Arg(100)->Arg(2000);

// One durable write of a scrambled value (both copies, one transaction).
void BM_SaveDataSqlite(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "bw-bench-prefs.sqlite";
  // The name is fixed, so a file left by an earlier run is removed to start from an empty store.
  std::filesystem::remove(file);
  auto store = bw::OpenSqlitePrefStore(file);
  bw::SetPrefs(store.get());
  int coins = 0;
  // The growing count makes each write store a new value.
  for (auto _ : state) SaveLoadData::SaveData("SaveCoin", std::to_string(++coins), true);
  // SetPrefs was given a bare pointer, so it is cleared before the store goes, and the file is
  // removed only after the store has closed.
  bw::SetPrefs(nullptr);
  store.reset();
  std::filesystem::remove(file);
}
BENCHMARK(BM_SaveDataSqlite);

void BM_LoadDataSave(benchmark::State& state) {
  auto store = bw::MakeMemoryPrefStore();
  bw::SetPrefs(store.get());
  bw::FixedDevice device(std::string(32, '0'), bw::SystemLanguage::Unknown);  // keys the scrambled copies
  bw::SetCurrentDevice(&device);
  for (auto _ : state) {
    // Each load starts from the defaults, not from the previous load's values; the reset is part
    // of the measured time.
    Modules::ResetToDefaults();
    Modules::LoadDataSave();
  }
  // The device and the store are locals, so both global pointers are cleared before they are
  // destroyed.
  bw::SetCurrentDevice(nullptr);
  bw::SetPrefs(nullptr);
}
BENCHMARK(BM_LoadDataSave);

}  // namespace
