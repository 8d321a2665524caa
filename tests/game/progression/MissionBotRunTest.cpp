// The built-in player plays a run with a mission in force, on the shipped content with the
// mission items and letters linked in; what a restart reads back is what the run saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using bwtest::RunGameProgram;

// The shipped content with the loading scene's mission items and letters given their models.
void LinkProgressionModels(const std::filesystem::path& content) {
  const auto file = content / "scenes" / "Loading.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(file));
  std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& o) {
    if (o.contains("components"))
      for (auto& c : o["components"]) {
        if (!c.contains("fields")) continue;
        auto& f = c["fields"];
        if (f.contains("listMissions"))
          for (std::size_t i = 0; i < f["listMissions"].size(); ++i)
            f["listMissions"][i]["model"] = "prefab:progression/missions/Mission" + std::to_string(i);
        if (f.contains("listChallenge"))
          for (auto& e : f["listChallenge"]) e["model"] = "prefab:progression/letters/Letter" + e["value"].get<std::string>();
      }
    if (o.contains("children"))
      for (auto& ch : o["children"]) walk(ch);
  };
  for (auto& o : scene["objects"]) walk(o);
  std::ofstream(file, std::ios::trunc) << scene.dump(1);
}

class Saved {
 public:
  explicit Saved(const std::filesystem::path& home) : device_(home) {
    bw::SetCurrentDevice(&device_);
    store_ = bw::OpenSqlitePrefStore(home / "prefs.sqlite");
    bw::SetPrefs(store_.get());
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device_.UniqueIdentifier());
    Modules::LoadDataSave();
  }
  ~Saved() {
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    store_.reset();
    bw::SetCurrentDevice(nullptr);
    Modules::ResetToDefaults();
  }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;

 private:
  bw::DesktopDevice device_;
  std::unique_ptr<bw::PrefStore> store_;
};

TEST(MissionBotRunTest, AMissionInForceSurvivesARunAndARestart) {
  bwtest::TempDir dir;
  const auto content = dir / "content", home = dir / "home";
  std::filesystem::copy(BW_TEST_SOURCE_DIR "/data", content, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(home);
  LinkProgressionModels(content);
  std::string out;
  ASSERT_EQ(RunGameProgram("--check-data --content " + content.string(), &out), 0) << out;

  // A mission far too long to end in a run: it stays in force, unpaid, across the restart.
  const std::string endless = "m2;bot;0;100000;0;100";
  int coins = 0;
  {
    Saved s(home);
    Modules::dataMissionsUse = endless;
    Modules::SaveDataMissions();
    coins = Modules::totalCoin;
  }
  out.clear();
  ASSERT_EQ(RunGameProgram("--headless --bot --seed 1 --runs 1 --seconds 300 --data-dir " + home.string() +
                               " --content " + content.string(),
                           &out),
            0)
      << out;
  ASSERT_NE(out.find("\"score\""), std::string::npos) << out;
  {
    Saved s(home);
    EXPECT_EQ(Modules::dataMissionsUse, endless) << "the mission in force survives the run and the restart";
    EXPECT_TRUE(Modules::dataMissionsOld.empty());
    EXPECT_GE(Modules::totalCoin, coins) << "only the run's coins were banked, no reward";
    Modules::listMissions.resize(6);  // the loading scene's six kinds
    Modules::ResetMissions();
    EXPECT_EQ(Modules::totalItemMissions, 100000);
    EXPECT_EQ(Modules::runItemMissions, 0) << "progress counts within one run";
  }
}

}  // namespace

namespace {

// A mission of one item on the shipped track (mission items stand in coin lanes of the
// normal chunks): the player's run picks one up, the mission is paid once, and a restart
// reads the mission back as done today.
TEST(MissionBotRunTest, AOneItemMissionIsCountedInARunPaidOnceAndReadBackAsDone) {
  bwtest::TempDir dir;
  const auto home = dir / "home";
  std::filesystem::create_directories(home);
  const std::string once = "m3;bot;0;1;0;100";
  {
    Saved s(home);
    Modules::dataMissionsUse = once;
    Modules::SaveDataMissions();
    // The first-play bonus (given when the first run's save-me box runs out) was had before.
    Modules::bonusFirst = 1;
    Modules::SaveBonusWinFirst();
  }
  std::string out;
  // Long enough for the built-in player's run to end (it no longer falls through the road).
  ASSERT_EQ(RunGameProgram("--headless --bot --seed 1 --runs 1 --seconds 900 --data-dir " + home.string(), &out), 0)
      << out;
  const auto line = out.find("{\"score\"");
  ASSERT_NE(line, std::string::npos) << out;
  const auto run = nlohmann::json::parse(out.substr(line, out.find('\n', line) - line));
  Saved s(home);
  EXPECT_TRUE(Modules::dataMissionsUse.empty()) << "the mission was completed in the run";
  EXPECT_EQ(Modules::dataMissionsOld, once) << "and is read back as done today";
  EXPECT_EQ(Modules::totalCoin, run["coins"].get<int>() + 100) << "the run's coins and the reward, paid once";
}

}  // namespace
