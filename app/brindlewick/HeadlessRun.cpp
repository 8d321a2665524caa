/*
 * Plays whole game sessions frame by frame, steered by the bot or by a recording's touches, and
 * turns each finished run into a JSON line. Touches are queued before a frame is stepped;
 * afterwards RunCounter reads the process-wide state in Modules and RunLinks to see what the frame
 * did. RunHeadless and PlayRecording start a replay in the same order, which keeps it repeatable:
 * clean room, seed, defaults, settings, then the session. BestRunKeeper copies a recorded session
 * at each banked run and hands it to GameReplays().
 */
#include "app/brindlewick/HeadlessRun.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/brindlewick/Bot.h"
#include "app/brindlewick/GameSession.h"
#include "app/brindlewick/OnlineRace.h"
#include "app/brindlewick/Replay.h"
#include "app/brindlewick/ReplayUpload.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Calendar.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/SaveLoadData.h"
#include "game/core/SavedValues.h"
#include "game/runner/HeroController.h"
#include "game/world/TerrainController.h"

namespace {

// Counts one run from its start to its banking.
struct RunCounter {
  bool running = false;
  long long startFrame = 0;
  int crashes = 0;
  int continues = 0;
  double distance = 0;
  StatusGame last = StatusGame::menu;
  const bw::GameObject* chunk = nullptr;
  float chunkZ = 0;
  std::chrono::steady_clock::time_point wallStart;

  // True when a run has just ended (banked).
  bool Watch(long long frame) {
    // Call this once after every frame: it looks just one frame back, so a skipped frame could
    // hide a crash or a continue. The number passed in is the count of frames done, which is why
    // callers give frame + 1.
    const StatusGame now = Modules::statusGame;
    if (!running && now == StatusGame::start) {
      running = true;
      startFrame = frame;
      crashes = continues = 0;
      distance = 0;
      wallStart = std::chrono::steady_clock::now();
    }
    if (running) {
      // Only the step into over counts, so a game over lasting 200 frames is still one crash. A
      // continue needs over followed directly by play.
      if (now == StatusGame::over && last != StatusGame::over) ++crashes;
      if (last == StatusGame::over && now == StatusGame::play) ++continues;
      MeasureDistance(now);
    }
    last = now;
    if (running && Modules::gameOverHandled) {
      running = false;
      return true;
    }
    return false;
  }

  // The track moves towards the hero, so the fall in z of its first chunk is the distance covered:
  // from 10.0 to 9.6 adds 0.4. When another chunk becomes the first, its z cannot be compared with
  // the old one, so that frame adds nothing and just sets the new starting point.
  void MeasureDistance(StatusGame now) {
    TerrainController* track = RunLinks::Track();
    if (!track || track->listShowTerrain.empty() || !track->listShowTerrain.front()) return;
    const bw::GameObject* first = track->listShowTerrain.front().get();
    const float z = first->transform().position().z;
    const bool moving = now == StatusGame::play || now == StatusGame::bonusEffect || now == StatusGame::flyScene;
    if (first == chunk && moving && chunkZ > z) distance += chunkZ - z;
    // Remembered even when the game is not moving, so a shift made meanwhile is not added once
    // play goes on.
    chunk = first;
    chunkZ = z;
  }

  // Written by hand, not through nlohmann: only numbers and fixed keys go in, and the tests and
  // scripts that read it rely on its '"key": value, ' layout, which the library cannot print.
  std::string Line(long long frame, bool withWall) const {
    std::ostringstream s;
    s << std::fixed << std::setprecision(3);
    s << "{\"score\": " << std::llround(Modules::scorePlayer) << ", \"coins\": " << Modules::coinPlayer
      << ", \"distance\": " << distance << ", \"frames\": " << (frame - startFrame) << ", \"crashes\": " << crashes
      << ", \"continues\": " << continues
      << ", \"simulated_seconds\": " << static_cast<double>(frame - startFrame) * GameSession::kFrame;
    if (withWall) {
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      s << ", \"wall_seconds\": " << wall;
    }
    s << "}";
    return s.str();
  }
};

// Entries follow the order of the table, so two snapshots can be compared pair by pair with ==.
std::vector<std::pair<std::string, std::string>> SavedSnapshot() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const SavedValues::Entry& e : SavedValues::Table())
    out.emplace_back(e.key, SaveLoadData::LoadData(e.key, e.scrambled));
  return out;
}

}  // namespace

struct CleanRoom::Parts {
  std::unique_ptr<bw::PrefStore> store = bw::MakeMemoryPrefStore();
  bw::FixedDevice device{"rec0rd1ng0001", bw::SystemLanguage::English};
};

// Puts raw pointers to its own store and device into the caller's set, so this object must outlive
// any session using that set. The clock stands still at noon of the given day, however long the
// session runs.
CleanRoom::CleanRoom(bw::EngineServices& set, int year, int month, int day) : parts_(std::make_unique<Parts>()) {
  set.prefs = parts_->store.get();
  set.device = &parts_->device;
  bw::SetLocalNowProvider([=] { return bw::DateTime{year, month, day, 12, 0, 0}; });
}
// The date provider is process-wide; left in place, it would hold later code to the recorded day.
CleanRoom::~CleanRoom() { bw::SetLocalNowProvider({}); }

struct BestRunKeeper::Impl {
  Recording soFar;
  RunCounter counter;
  long long bestBefore = 0;
};

BestRunKeeper::BestRunKeeper(Recording header) : impl_(std::make_unique<Impl>()) {
  impl_->soFar = std::move(header);
  impl_->soFar.results.clear();
}
BestRunKeeper::~BestRunKeeper() = default;

bool BestRunKeeper::AfterFrame(long long frame, const std::vector<InputEvent>& events) {
  const bool wasRunning = impl_->counter.running;
  const bool banked = impl_->counter.Watch(frame + 1);
  // Read as the run starts, because banking may change the total and the run must be judged
  // against what stood before it.
  if (!wasRunning && impl_->counter.running) impl_->bestBefore = std::llround(Modules::totalScore);
  if (!banked) return false;
  Recording& r = impl_->soFar;
  r.results.push_back(impl_->counter.Line(frame + 1, false));
  // Frames count from 0, so a run banked on frame 599 needs 600 frames to play back. Events and
  // saved values are replaced whole, while results grow by one line a run.
  r.frames = frame + 1;
  r.events = events;
  r.saved = SavedSnapshot();
  GameReplays().RunEnded(std::llround(Modules::scorePlayer), impl_->bestBefore, RecordingText(r));
  return true;
}

const Recording& BestRunKeeper::LastBanked() const { return impl_->soFar; }

// Returns 1 when the front or the Loading scene fails to open, 3 when a recording's digests no
// longer match and 4 when a replay ends differently; otherwise the driver's exit code, or 0
// without a driver. An online race returns its own codes.
int RunHeadless(const HeadlessOptions& options, const bw::EngineServices& programServices, std::ostream& out,
                const PlayFront* front) {
  if (options.online) return RunOnlineRace(options, programServices, out, front);
  bw::EngineServices services = programServices;
  Recording recording;
  const bool replaying = !options.replay.empty();
  const bool recording_ = !options.record.empty();
  if (replaying) {
    recording = ReadRecording(options.replay);
    const std::string content = ContentDigest(), code = CodeDigest();
    if (recording.contentDigest != content || recording.codeDigest != code) {
      out << "replay: " << options.replay << " no longer replays: "
          << (recording.contentDigest != content ? "the content" : "the program") << " has changed since it was recorded\n";
      return 3;
    }
  } else {
    recording.seed = options.seed;
    recording.seconds = options.seconds;
    recording.runs = options.runs;
    recording.contentDigest = ContentDigest();
    recording.codeDigest = CodeDigest();
    const bw::DateTime now = bw::LocalNow();
    recording.year = now.year;
    recording.month = now.month;
    recording.day = now.day;
  }
  std::unique_ptr<CleanRoom> room;
  // Declared ahead of the session so that it is destroyed after it: the session is given the
  // room's store and device. A plain run gets no room and uses the program's own services.
  if (replaying || recording_) room = std::make_unique<CleanRoom>(services, recording.year, recording.month, recording.day);
  bw::Random::Global().Seed(recording.seed);
  Modules::ResetToDefaults();
  Modules::ApplySettings();

  GameSession session(services, front ? front->session : SessionOptions{});
  std::unique_ptr<FrameDriver> driver;
  if (front && !(driver = front->open(session))) return 1;
  if (!session.Start()) {
    out << "brindlewick: the Loading scene cannot be loaded\n";
    return 1;
  }
  InputFeed feed(session.input(), recording_);
  Bot bot(feed);
  // A recorded session's best runs can be judged: the leaderboard page's post sends them.
  std::unique_ptr<BestRunKeeper> best;
  if (recording_) best = std::make_unique<BestRunKeeper>(recording);
  RunCounter counter;
  std::size_t nextEvent = 0;
  int runsDone = 0;
  // A replay plays the recorded number of frames. Otherwise the seconds are converted, 600 s at
  // 1/60 s a frame giving 36000, and rounded because the division may land just beside a whole
  // number.
  const long long limit = replaying ? recording.frames
                                    : static_cast<long long>(std::llround(recording.seconds / GameSession::kFrame));
  std::vector<std::string> results;
  long long frame = 0;
  bool stopped = false;  // the window closed, or its frames were done, before the end
  bool quit = false;     // the player quit the game
  const bool trace = std::getenv("BRINDLEWICK_BOT_TRACE") != nullptr;
  for (; frame < limit; ++frame) {
    const bool wantMore = recording.runs <= 0 || runsDone < recording.runs;
    if (replaying) {
      // Queued before the step, at the same point as the bot's touches when recording. The cursor
      // only moves forward, so the events must be in frame order, which ParseRecording enforces.
      while (nextEvent < recording.events.size() && recording.events[nextEvent].frame == frame) {
        const InputEvent& e = recording.events[nextEvent++];
        feed.Touch(e.frame, e.action, e.position, e.finger);
      }
    } else {
      bot.Think(frame, wantMore);
    }
    if (!driver) {
      session.Step();
    } else if (!driver->Step(session)) {
      stopped = true;
      break;
    }
    // The frame that asked to quit was stepped, so it is counted by hand: break skips the loop's
    // increment.
    if (session.QuitAsked()) {
      quit = true;
      ++frame;
      break;
    }
    if (trace && frame % 300 == 0) {
      auto* hero = RunLinks::Hero();
      std::cerr << "frame " << frame << " scene " << session.world().sceneName() << " status "
                << static_cast<int>(Modules::statusGame) << " guide " << Modules::gameGuide << "/" << Modules::stepGuide
                << " score " << Modules::scorePlayer << " coins " << Modules::coinPlayer << " keys " << Modules::totalKey
                << " hero " << (hero ? hero->transform().position().x : -99) << "," << (hero ? hero->transform().position().y : -99)
                << " speed " << Modules::speedGame << " keysSeen " << bot.keysSeen << "\n";
    }
    // Has to run before counter.Watch, which overwrites counter.last and would hide the change.
    if (trace && Modules::statusGame == StatusGame::over && counter.last != StatusGame::over) {
      auto* hero = RunLinks::Hero();
      std::cerr << "crash at " << frame << " lane " << (hero ? hero->numberLaneNew : 9) << " y "
                << (hero ? hero->transform().position().y : 0) << " " << bot.Describe() << "\n";
    }
    if (best) best->AfterFrame(frame, feed.events());
    if (counter.Watch(frame + 1)) {
      ++runsDone;
      // The line kept for the recording or the comparison leaves out the wall time, which differs
      // between two plays of the same input.
      const std::string line = counter.Line(frame + 1, false);
      results.push_back(line);
      out << counter.Line(frame + 1, true) << "\n" << std::flush;
      if (!replaying && recording.runs > 0 && runsDone >= recording.runs) {
        ++frame;
        break;
      }
    }
  }
  // This line is printed but not added to results, so an unfinished run shows in a recording only
  // through its events and saved values.
  if (counter.running) {
    // The time ran out during a run: report it as it stands.
    out << counter.Line(frame, true).insert(1, "\"ended\": false, ") << "\n";
  }

  const int shown = driver ? driver->Finish() : 0;
  if (quit) {
    out << "quit at frame " << frame << "\n";
    if (recording_) out << "not recorded: the game was quit\n";
    return shown;
  }
  if (stopped) {
    if (replaying) out << "replay: " << options.replay << " stopped at frame " << frame << " of " << limit << "\n";
    if (recording_) out << "not recorded: the run was cut short\n";
    return shown;
  }
  if (recording_) {
    recording.frames = frame;
    recording.events = feed.events();
    recording.results = results;
    recording.saved = SavedSnapshot();
    WriteRecording(options.record, recording);
    out << "recorded " << recording.events.size() << " input events over " << frame << " frames in " << options.record
        << "\n";
  }
  if (replaying) {
    const auto saved = SavedSnapshot();
    if (results != recording.results || saved != recording.saved) {
      out << "replay: " << options.replay << " diverged: "
          << (results != recording.results ? "the runs ended differently" : "the saved values differ") << "\n";
      return 4;
    }
    out << "replay: " << options.replay << " matches (" << results.size() << " runs, " << frame << " frames)\n";
  }
  return shown;
}

// Leaves the digests unchecked and the verdict to the caller, which gets whatever was played even
// when the input quits or the time runs out.
PlayBack PlayRecording(const Recording& recording, const bw::EngineServices& programServices, double wallSeconds) {
  PlayBack back;
  bw::EngineServices services = programServices;
  CleanRoom room(services, recording.year, recording.month, recording.day);
  bw::Random::Global().Seed(recording.seed);
  Modules::ResetToDefaults();
  Modules::ApplySettings();
  GameSession session(services, SessionOptions{});
  if (!session.Start()) {
    back.loaded = false;
    return back;
  }
  InputFeed feed(session.input(), false);
  RunCounter counter;
  const auto wallStart = std::chrono::steady_clock::now();
  std::size_t nextEvent = 0;
  long long frame = 0;
  for (; frame < recording.frames; ++frame) {
    while (nextEvent < recording.events.size() && recording.events[nextEvent].frame == frame) {
      const InputEvent& e = recording.events[nextEvent++];
      feed.Touch(e.frame, e.action, e.position, e.finger);
    }
    session.Step();
    if (session.QuitAsked()) {
      back.quit = true;
      ++frame;
      break;
    }
    if (counter.Watch(frame + 1)) {
      back.results.push_back(counter.Line(frame + 1, false));
      // Grows together with results, so ends[i] is the frame count at which results[i] was banked.
      back.ends.push_back(frame + 1);
    }
    // The clock is read every second of play: a cap, not a measure.
    if (wallSeconds > 0 && frame % 60 == 59 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() > wallSeconds) {
      back.outOfTime = true;
      ++frame;
      break;
    }
  }
  back.frames = frame;
  // Read before returning, while the session and its clean room still exist.
  back.saved = SavedSnapshot();
  return back;
}
