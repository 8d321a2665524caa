// The game's program. `--headless` runs the same game code with no window: for now it
// loads the saved state and prints a summary of it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <random>

#include "app/brindlewick/Windowed.h"
#include "engine/base/Paths.h"
#include "engine/content/ContentChecker.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"

namespace {

void PrintSummary(std::ostream& out) {
  const int lang = Modules::indexLanguage;
  out << "Brindlewick\n"
      << "  language:      " << AllLanguages::listLanguage[static_cast<std::size_t>(lang)] << " ("
      << AllLanguages::listLangShort[static_cast<std::size_t>(lang)] << ")\n"
      << "  best score:    " << static_cast<long long>(Modules::totalScore) << "\n"
      << "  coins:         " << Modules::totalCoin << "\n"
      << "  keys:          " << Modules::totalKey << "\n"
      << "  hoverboards:   " << Modules::totalSkis << "\n"
      << "  head starts:   " << Modules::totalHeadStart << "\n"
      << "  score boosters:" << ' ' << Modules::totalScoreBooster << "\n"
      << "  hero:          " << Modules::codeHeroUse << ", hoverboard " << Modules::codeSkisUse << "\n"
      << "  guided run:    " << (Modules::gameGuide == "YES" ? "pending" : "done") << "\n"
      << "  new day:       " << (Modules::newMissions ? "yes" : "no") << "\n"
      << "  online name:   " << Modules::namePlayOnline << ", room " << Modules::nameRoomOnline << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Brindlewick, an endless runner"};
  bool headless = false;
  std::string dataHome;
  std::string content;
  unsigned long long seed = 0;
  app.add_flag("--headless", headless, "Run without a window, sound or real clock");
  app.add_option("--data-dir", dataHome, "Folder of the saved state (default: the user's data folder)");
  app.add_option("--content", content, "Folder of the game's content (default: the shipped data/)");
  app.add_option("--seed", seed, "Seed of the random source");
  WindowedOptions windowed;
  app.add_option("--scene", windowed.scene, "Scene the window shows");
  app.add_option("--screenshot", windowed.screenshot, "Draw --frames frames in a hidden window and write the last as PNG");
  app.add_option("--frames", windowed.frames, "Frames to run in the window (0: until it closes)");
  app.add_option("--frame-times", windowed.frameTimes, "Write each frame's time and the peak memory to this file (JSON)");
  bool checkData = false;
  app.add_flag("--check-data", checkData, "Check every scene and prefab of the content and report what is wrong");
  CLI11_PARSE(app, argc, argv);

  try {
    if (!content.empty()) bw::SetContentFolder(content);
    if (checkData) {
      const int errors = bw::CheckContent(bw::ContentFolder(), std::cout);
      std::cout << (errors ? std::to_string(errors) + " problem(s) in " : std::string("no problems in "))
                << bw::ContentFolder().string() << "\n";
      return errors ? 1 : 0;
    }
    // Headless runs replay exactly: a fixed seed unless one is given.
    if (seed)
      bw::Random::Global().Seed(seed);
    else if (!headless)
      bw::Random::Global().Seed(std::random_device{}());
    const auto folder = bw::UserDataFolder(dataHome);
    bw::DesktopDevice device(folder);
    bw::SetCurrentDevice(&device);
    auto store = bw::OpenSqlitePrefStore(folder / "prefs.sqlite");
    bw::SetPrefs(store.get());

    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();
    Modules::LoadDataSave();
    int code = 0;
    if (!headless && WindowedBuilt() && DisplayAvailable()) {
      code = RunWindowed(windowed);
    } else {
      if (!headless)
        std::cerr << (WindowedBuilt() ? "No display to open a window on; running headless.\n"
                                      : "Built without the window (-DBRINDLEWICK_RENDER=ON); running headless.\n");
      PrintSummary(std::cout);
    }
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
    if (code) return code;
  } catch (const std::exception& e) {
    std::cerr << "brindlewick: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
