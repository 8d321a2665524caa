// The game's program: in a window when it was built with one and a display is there,
// else headless. `--headless` alone loads the saved state and prints a summary of it;
// `--bot` and `--replay` play whole runs, in the window or headless.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "app/brindlewick/GhostWorld.h"
#include "app/brindlewick/HeadlessRun.h"
#include "app/brindlewick/ReplayUpload.h"
#include "app/brindlewick/RunServices.h"
#include "app/brindlewick/Windowed.h"
#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentChecker.h"
#include "engine/device/Device.h"
#include "engine/services/Services.h"
#ifdef BRINDLEWICK_RENDER
#include "engine/media/DesktopRewardServices.h"
#include "engine/render/GameWindow.h"
#endif
#include "engine/services/rooms/wire/RoomWire.h"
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
  app.set_version_flag("--version", std::string("brindlewick ") + BW_VERSION);
  bool headless = false;
  std::string dataHome;
  std::string content;
  unsigned long long seed = 0;
  app.add_flag("--headless", headless, "Run without a window, sound or real clock");
  app.add_option("--data-dir", dataHome, "Folder of the saved state (default: the user's data folder)");
  app.add_option("--content", content, "Folder of the game's content (default: the shipped data/)");
  app.add_option("--seed", seed, "Seed of the random source");
  HeadlessOptions play;
  bool bot = false;
  app.add_flag("--bot", bot, "The built-in player plays whole runs (in the window, or with --headless without one), one JSON line per run");
  app.add_option("--seconds", play.seconds, "Simulated seconds the player plays (default 600)");
  app.add_option("--runs", play.runs, "Runs the player plays at most (default: as many as fit)");
  app.add_option("--record", play.record, "Write the run to this file (seed, content digest, input by frame)");
  app.add_option("--replay", play.replay, "Play a recorded run back and check that it ends the same");
  std::string rooms = std::string(bw::roomwire::kDefaultRelayHost) + ":" + std::to_string(bw::roomwire::kDefaultRelayPort);
  app.add_option("--rooms", rooms, "Room relay of online races, HOST:PORT")->capture_default_str();
  app.add_flag("--online", play.online, "With --bot: race another player through the room relay (headless, or shown in the window)");
  WindowedOptions windowed;
  app.add_option("--scene", windowed.scene, "Scene the window shows instead of the game's start-up");
  app.add_option("--screenshot", windowed.screenshot, "Draw --frames frames in a hidden window and write the last as PNG");
  app.add_option("--frames", windowed.frames, "Frames to run in the window (0: until it closes)");
  app.add_option("--frame-times", windowed.frameTimes, "Write each frame's time and the peak memory to this file (JSON)");
  app.add_flag("--show", windowed.show, "Show the window even while taking --screenshot");
  std::string phone;
  app.add_option("--phone", phone, "The window as a phone's screen of WxH pixels, filled in any portrait shape");
  std::string ghost;
  app.add_option("--ghost", ghost, "A recording the leaderboard page's ghost race runs against (a run of --record)");
  bool checkData = false;
  app.add_flag("--check-data", checkData, "Check every scene and prefab of the content and report what is wrong");
  CLI11_PARSE(app, argc, argv);
  if (!phone.empty() && (std::sscanf(phone.c_str(), "%dx%d", &windowed.phoneWidth, &windowed.phoneHeight) != 2 ||
                         windowed.phoneWidth <= 0 || windowed.phoneHeight <= 0)) {
    std::cerr << "brindlewick: --phone: expected WxH, got \"" << phone << "\"\n";
    return 2;
  }
  std::string roomsHost = bw::roomwire::kDefaultRelayHost;
  int roomsPort = bw::roomwire::kDefaultRelayPort;
  if (!bw::roomwire::ParseHostPort(rooms, roomsHost, roomsPort) || roomsPort <= 0) {
    std::cerr << "brindlewick: --rooms: expected HOST:PORT, got \"" << rooms << "\"\n";
    return 2;
  }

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
    const std::filesystem::path folder = bw::UserDataFolder(dataHome);
    RunServices services(folder, roomsHost, roomsPort);
    windowed.screenshotFolder = folder.string();
    if (const auto missing = services.set.Missing(); !missing.empty())
      throw std::runtime_error("cannot start without a " + missing.front());
    // The program's services: start-up reads the saved state through them, and every
    // world of the game session is given the same set.
    bw::ProgramServices() = services.set;

    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();
    // Ghost races run in a second world of this program; the leaderboard page offers one
    // when there is a recording to race.
    GhostWorld::Install();
    // A recorded session's new best goes to the server's verify workers after its post.
    InstallReplayUpload();
    // Ghosts are the listed players' verified runs from the server, or one recording given.
    if (!ghost.empty())
      GhostRaces::SetSource(std::make_shared<LocalGhostSource>(ghost));
    else
      GhostRaces::SetSource(std::make_shared<ServerGhostSource>(folder / "ghosts"));
    // The saved state is read once a start: by the Loading scene when the game is played
    // (a second read on the same day would find no new day and clear its flags), here only
    // for the summary.
    int code = 0;
    const bool played = bot || !play.replay.empty();
    play.seed = seed ? seed : 1;
    if (!headless && WindowedBuilt() && DisplayAvailable()) {
#ifdef BRINDLEWICK_RENDER
      // A person at the window earns rewards through the house adverts, gets reminders on
      // the desktop and records runs to video files; headless runs keep the scripted ones so
      // they replay exactly.
      bw::DesktopRewardServices desk = bw::MakeDesktopRewardServices(folder / "videos");
      desk.Install(services.set);
      windowed.afterFrame = [&desk](const bw::GameWindow& window, double seconds) {
        if (!desk.recorder->WantsFrame(seconds)) return;
        if (auto frame = window.Capture()) desk.recorder->SubmitFrame(*frame, seconds);
      };
#endif
      code = RunWindowed(windowed, services.set, played ? &play : nullptr, std::cout);
    } else if (played) {
      if (!headless) std::cerr << "No window here; the built-in player plays headless.\n";
      code = RunHeadless(play, services.set, std::cout);
    } else {
      if (!headless)
        std::cerr << (WindowedBuilt() ? "No display to open a window on; running headless.\n"
                                      : "Built without the window (-DBRINDLEWICK_RENDER=ON); running headless.\n");
      Modules::LoadDataSave();
      PrintSummary(std::cout);
    }
    bw::ProgramServices() = {};
    return code;
  } catch (const std::exception& e) {
    std::cerr << "brindlewick: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
