// What a ghost race adds to a frame of the player's game at 480 x 800: the built-in
// player plays in the game's world (as the window ticks it, drawing left out), once
// alone and once with a ghost beside it: the built-in player's recorded run in its second
// world, one of its frames per frame, its picture every sixth frame through the live
// stream's JPEG encode and decode, as the race does. The difference of the two is the
// ghost's cost (target: at most 0.5 ms a frame). The recording is made by the program
// beside this benchmark (<build>/app/brindlewick).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/brindlewick/Bot.cpp"
#include "app/brindlewick/GameSession.cpp"
#include "app/brindlewick/GhostWorld.cpp"
#include "app/brindlewick/Replay.cpp"
#include "app/brindlewick/RunServices.cpp"
#include "engine/base/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "engine/time/Calendar.h"
#include "game/localisation/AllLanguages.h"
#include "game/multiplayer/LiveFrames.h"

namespace {

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "bw-ghost-bench-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("no temp folder");
    path = name;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string Recorded(const Folder& folder) {
  const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "brindlewick";
  const std::string file = (folder.path / "ghost.rec").string();
  const std::string command = "\"" + program.string() + "\" --headless --bot --runs 1 --seconds 300 --seed 5 --data-dir \"" +
                              (folder.path / "data").string() + "\" --record \"" + file + "\" > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot record with " + program.string());
  return file;
}

struct PlayerGame {
  Folder folder;
  std::string recording = Recorded(folder);
  RunServices services{folder.path, bw::roomwire::kDefaultRelayHost, bw::roomwire::kDefaultRelayPort};
  std::unique_ptr<GameSession> session;
  std::unique_ptr<InputFeed> feed;
  std::unique_ptr<Bot> bot;
  std::unique_ptr<GhostWorld> ghost;
  bw::Texture picture{60, 80, bw::PixelFormat::RGB8}, shown{60, 80, bw::PixelFormat::RGB8};
  long long frame = 0;
  double beginMs = 0;  // the ghost's loading and its way to the start of its run, at once

  explicit PlayerGame(bool withGhost) {
    bw::SetLogSink([](std::string_view) {});
    bw::SetLocalNowProvider([] { return bw::DateTime{2026, 12, 24, 12, 0, 0}; });
    bw::ProgramServices() = services.set;
    AllLanguages::EnsureLoaded();
    bw::Random::Global().Seed(1);
    Modules::ResetToDefaults();
    Modules::ApplySettings();
    SessionOptions o;  // 480 x 800
    session = std::make_unique<GameSession>(services.set, o);
    if (!session->Start()) throw std::runtime_error("the Loading scene cannot be loaded");
    feed = std::make_unique<InputFeed>(session->input(), false);
    bot = std::make_unique<Bot>(*feed);
    while (frame < 60 * 60 && !(Modules::statusGame == StatusGame::play && Modules::gameGuide == "NO")) Step();
    if (withGhost) {
      ghost = std::make_unique<GhostWorld>(recording);
      std::string why;
      const auto t0 = std::chrono::steady_clock::now();
      if (!ghost->Begin(&why)) throw std::runtime_error("ghost: " + why);
      beginMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
  }
  ~PlayerGame() {
    ghost.reset();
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
    if (!ghost) return;
    ghost->Step();
    if (frame % 6 == 0) {
      ghost->Picture(picture);
      const auto jpeg = bw::EncodeJpeg(picture, LiveFrames::kJpegQuality);
      benchmark::DoNotOptimize(LiveFrames::Decode(jpeg, shown));
    }
  }
};

// Each repetition plays the same frames (fixed seed and date); only the ghost differs.
void BM_PlayerFrame(benchmark::State& state) {
  const bool withGhost = state.range(0) != 0;
  PlayerGame game(withGhost);
  for (auto _ : state) game.Step();
  state.counters["ghost"] = withGhost;
  state.counters["ghost_frames"] = game.ghost ? static_cast<double>(game.ghost->frame()) : 0;
  state.counters["ghost_begin_ms"] = game.beginMs;
}
BENCHMARK(BM_PlayerFrame)->Arg(0)->Arg(1)->Iterations(3000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// The ghost's frames alone (its world, the swaps, the picture every sixth frame).
void BM_GhostFrame(benchmark::State& state) {
  PlayerGame game(true);
  long long n = 0;
  for (auto _ : state) {
    game.ghost->Step();
    if (++n % 6 == 0) {
      game.ghost->Picture(game.picture);
      const auto jpeg = bw::EncodeJpeg(game.picture, LiveFrames::kJpegQuality);
      benchmark::DoNotOptimize(LiveFrames::Decode(jpeg, game.shown));
    }
  }
}
BENCHMARK(BM_GhostFrame)->Iterations(3000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

}  // namespace
