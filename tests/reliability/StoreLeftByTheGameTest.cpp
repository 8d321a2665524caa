// The store a run of the game program leaves behind: SQLite finds the file whole, the
// game starts on it, and the copies of every scrambled value agree. By default the
// store of a short headless run; with BW_CHECK_STORE_DIR the data folder named there
// (scripts/soak.sh checks the folders of its long runs this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "tests/reliability/StoreChecks.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using bwtest::RunGameProgram;

TEST(StoreLeftByTheGameTest, IsWholeStartsTheGameAndItsCopiesAgree) {
  bwtest::TempDir scratch;
  std::filesystem::path folder = scratch.path();
  if (const char* named = std::getenv("BW_CHECK_STORE_DIR")) {
    folder = named;
  } else {
    std::string out;
    ASSERT_EQ(RunGameProgram("--headless --seed 3 --data-dir " + folder.string(), &out), 0) << out;
  }
  const auto file = folder / "prefs.sqlite";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(bwtest::IntegrityCheck(file), "ok");

  bw::DesktopDevice device(folder);  // the key the game scrambled with
  bw::SetCurrentDevice(&device);
  auto store = bw::OpenSqlitePrefStore(file);
  bw::SetPrefs(store.get());
  bw::SetCurrentRandom(&bw::Random::Global());
  Modules::ResetToDefaults();
  EXPECT_NO_THROW(Modules::LoadDataSave());
  std::vector<std::string> problems;
  EXPECT_EQ(bwtest::CountDisagreeingCopies(*store, problems), 0) << ::testing::PrintToString(problems);
  bw::SetCurrentRandom(nullptr);
  bw::SetPrefs(nullptr);
  bw::SetCurrentDevice(nullptr);
  Modules::ResetToDefaults();
}

}  // namespace
