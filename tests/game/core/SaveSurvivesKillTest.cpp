#include <gtest/gtest.h>


#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TempDir.h"

namespace {

// The game saves coins and the chosen hero in a child process that is then killed
// without any shutdown; the next start reads them back.
TEST(SaveSurvivesKillTest, SavedValuesAreThereAfterTheProcessIsKilled) {
  bwtest::TempDir dir;
  const auto file = dir / "prefs.sqlite";
  bw::FixedDevice device("0f1e2d3c4b5a", bw::SystemLanguage::English);

  std::string why;
  ASSERT_TRUE(bwtest::RunThenKill(
      [&] {
        auto store = bw::OpenSqlitePrefStore(file);
        bw::SetPrefs(store.get());
        bw::SetCurrentRandom(&bw::Random::Global());
        bw::SetCurrentDevice(&device);
        Modules::LoadDataSave();
        Modules::totalCoin = 4321;
        Modules::SaveCoin();
        Modules::codeHeroUse = "004";
        Modules::SaveBodyHero();
        store.release();  // still open when the kill comes
      },
      &why))
      << why;

  auto store = bw::OpenSqlitePrefStore(file);
  bw::SetPrefs(store.get());
  bw::SetCurrentRandom(&bw::Random::Global());
  bw::SetCurrentDevice(&device);
  Modules::ResetToDefaults();
  Modules::LoadDataSave();
  EXPECT_EQ(Modules::totalCoin, 4321);
  EXPECT_EQ(Modules::codeHeroUse, "004");
  bw::SetCurrentRandom(nullptr);
  bw::SetPrefs(nullptr);
  bw::SetCurrentDevice(nullptr);
  Modules::ResetToDefaults();
}

// Both copies of a value go in one write: a failure part-way leaves the old pair whole.
TEST(SaveSurvivesKillTest, BothCopiesOfAValueAreWrittenTogether) {
  bwtest::TempDir dir;
  std::unique_ptr<bw::PrefStore> stores[] = {bw::OpenSqlitePrefStore(dir / "prefs.sqlite"), bw::MakeMemoryPrefStore()};
  for (auto& store : stores) {
    store->SetStrings({{"SaveCoin", "10"}, {"SaveCoinmh", "ab"}});
    EXPECT_THROW(store->SetStrings({{"SaveCoin", "20"}, {std::string(bw::kMaxPrefKeyBytes + 1, 'k'), "x"}}),
                 std::length_error);
    EXPECT_EQ(store->GetString("SaveCoin", ""), "10");
    EXPECT_EQ(store->GetString("SaveCoinmh", ""), "ab");
  }
}

// Transactions nest; a failed inner one undoes the whole, in either store.
TEST(SaveSurvivesKillTest, TransactionsCommitTogetherAndAFailedInnerOneUndoesAll) {
  bwtest::TempDir dir;
  std::unique_ptr<bw::PrefStore> stores[] = {bw::OpenSqlitePrefStore(dir / "prefs.sqlite"), bw::MakeMemoryPrefStore()};
  for (auto& store : stores) {
    store->SetInt("A", 1);
    {
      bw::PrefTransaction outer(*store);
      store->SetInt("A", 2);
      store->SetStrings({{"B", "x"}, {"Bmh", "y"}});
      {
        bw::PrefTransaction inner(*store);
        store->SetInt("C", 3);
        inner.Commit();
      }
      outer.Commit();
    }
    EXPECT_EQ(store->GetInt("A", 0), 2);
    EXPECT_EQ(store->GetString("Bmh", ""), "y");
    EXPECT_EQ(store->GetInt("C", 0), 3);
    {
      bw::PrefTransaction outer(*store);
      store->SetInt("A", 5);
      store->DeleteKey("C");
      { bw::PrefTransaction inner(*store); }  // left without Commit: a failure
      outer.Commit();
    }
    EXPECT_EQ(store->GetInt("A", 0), 2) << "nothing of the failed transaction stays";
    EXPECT_EQ(store->GetInt("C", 0), 3);
    EXPECT_FALSE(store->inTransaction());
  }
}

// The end of a run writes coins, best score and the track position together: a kill
// before that write is complete leaves none of it, a finished one all of it.
TEST(SaveSurvivesKillTest, AKillDuringTheRunEndSaveLeavesAllOrNothing) {
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "killed part-way");
    bwtest::TempDir dir;
    const auto file = dir / "prefs.sqlite";
    bw::FixedDevice device("5a5a5a5a5a5a", bw::SystemLanguage::English);
    std::string why;
    ASSERT_TRUE(bwtest::RunThenKill(
        [&] {
          bw::ScopedServiceFakes fakes;
          auto store = bw::OpenSqlitePrefStore(file);
          bw::SetPrefs(store.get());
          bw::SetCurrentRandom(&bw::Random::Global());
          bw::SetCurrentDevice(&device);
          Modules::LoadDataSave();
          Modules::totalCoin = 10;
          Modules::SaveCoin();
          Modules::statusGame = StatusGame::over;
          Modules::coinPlayer = 90;
          Modules::scorePlayer = 5000;
          // Killed part-way: the run end's writes are all made, its transaction not yet closed.
          if (!finished) store->BeginTransaction();
          Modules::HandleGameOver();
          store.release();
        },
        &why))
        << why;
    auto store = bw::OpenSqlitePrefStore(file);
    bw::SetPrefs(store.get());
    bw::SetCurrentRandom(&bw::Random::Global());
    bw::SetCurrentDevice(&device);
    Modules::ResetToDefaults();
    Modules::LoadDataSave();
    EXPECT_EQ(Modules::totalCoin, finished ? 100 : 10);
    EXPECT_FLOAT_EQ(Modules::totalScore, finished ? 5000 : 100);
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
    Modules::ResetToDefaults();
  }
}

}  // namespace
