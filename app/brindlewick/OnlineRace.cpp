#include "app/brindlewick/OnlineRace.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/brindlewick/Bot.h"
#include "app/brindlewick/GameSession.h"
#include "app/brindlewick/HeadlessRun.h"
#include "engine/base/Random.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/runner/HeroController.h"
#include "game/multiplayer/OnlineRaceRun.h"
#include "game/pages/PageMainGame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall seconds to find another player and start; simulated seconds a hero without a
// player takes at most to crash.
constexpr double kMatchmakingSeconds = 60;
constexpr double kLetGoSeconds = 60;

// The main page is up once the menu shows.
bool MenuShown() {
  PageMainGame* page = PageMainGame::Current();
  return page && page->gameObject().activeInHierarchy() && Modules::statusGame == StatusGame::menu &&
         page->containUIMenu && page->containUIMenu->activeInHierarchy();
}

// Written by hand like the run's line (HeadlessRun.cpp): fixed keys, a fixed word and numbers only.
std::string ResultLine(const char* result, long long startFrame, long long frame, double wall) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3);
  s << "{\"result\": \"" << result << "\", \"score\": " << std::llround(Modules::scorePlayer)
    << ", \"coins\": " << Modules::coinPlayer << ", \"frames\": " << (startFrame >= 0 ? frame - startFrame : 0)
    << ", \"simulated_seconds\": "
    << (startFrame >= 0 ? static_cast<double>(frame - startFrame) * GameSession::kFrame : 0.0)
    << ", \"wall_seconds\": " << wall << "}";
  return s.str();
}

}  // namespace

int RunOnlineRace(const HeadlessOptions& options, const bw::EngineServices& services, std::ostream& out,
                  const PlayFront* front) {
  bw::Random::Global().Seed(options.seed);
  Modules::ResetToDefaults();
  Modules::ApplySettings();

  GameSession session(services, front ? front->session : SessionOptions{});
  std::unique_ptr<FrameDriver> driver;
  if (front && !(driver = front->open(session))) return 1;
  // One frame, shown when there is a window; false once the window is closed.
  auto step = [&] {
    if (!driver) {
      session.Step();
      return true;
    }
    return driver->Step(session);
  };
  if (!session.Start()) {
    out << "brindlewick: the Loading scene cannot be loaded\n";
    return 1;
  }
  InputFeed feed(session.input());
  Bot bot(feed);
  const Clock::time_point wallStart = Clock::now();
  const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(GameSession::kFrame));
  Clock::time_point nextFrame = wallStart;
  bool begun = false;
  long long startFrame = -1;
  // The player plays the given seconds of the race and then lets go: a race only ends
  // with a crash (or the other player's), so letting go is how a player gives up.
  const long long playFrames = static_cast<long long>(std::llround(options.seconds / GameSession::kFrame));
  const long long giveUpFrames = playFrames + static_cast<long long>(std::llround(kLetGoSeconds / GameSession::kFrame));
  const bool trace = std::getenv("BRINDLEWICK_BOT_TRACE") != nullptr;
  StatusGame lastStatus = Modules::statusGame;
  bool wasRacing = false, wasOnline = false;
  for (long long frame = 0;; ++frame) {
    const bool racing = startFrame >= 0;
    // The other player plays in real time, so this one does too, racing included: one
    // frame per 60th of a second. Flat out, the winner would be whoever crashes first in
    // wall time, not in game time.
    nextFrame += frameTime;
    // A frame that took too long is not made up for by a burst of frames.
    if (Clock::now() - nextFrame > 15 * frameTime) nextFrame = Clock::now();
    std::this_thread::sleep_until(nextFrame);
    if (!racing) {
      if (std::chrono::duration<double>(Clock::now() - wallStart).count() > kMatchmakingSeconds) {
        out << "brindlewick: no race within " << kMatchmakingSeconds << " s\n";
        return 5;
      }
    } else if (frame - startFrame > giveUpFrames) {
      out << "brindlewick: the race did not end " << kLetGoSeconds << " s after the player let go\n";
      return 5;
    }
    if (!begun && MenuShown()) {
      if (!OnlineRaceRun::Begin()) {
        out << "brindlewick: the scene holds no room manager to race with\n";
        return 1;
      }
      begun = true;
    }
    // The race starts itself; until then the player's hands stay off the menu's Play.
    if (racing || Modules::statusGame != StatusGame::menu) {
      if (!racing) startFrame = frame;
      if (frame - startFrame < playFrames) bot.Think(frame, false);
    }
    if (!step() || session.QuitAsked()) {
      out << "brindlewick: the race was left before its end\n";
      return driver ? driver->Finish() : 0;
    }
    if (trace && (Modules::statusGame != lastStatus || racing != wasRacing || Modules::startViewOnline != wasOnline)) {
      const HeroController* hero = RunLinks::Hero();
      std::cerr << "frame " << frame << " status " << static_cast<int>(Modules::statusGame) << " racing " << racing
                << " online " << Modules::startViewOnline << " y " << (hero ? hero->transform().position().y : 0)
                << "\n";
      lastStatus = Modules::statusGame;
      wasRacing = racing;
      wasOnline = Modules::startViewOnline;
    }
    const OnlineRaceRun::Outcome outcome = OnlineRaceRun::Result();
    if (outcome != OnlineRaceRun::Outcome::None) {
      const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
      out << ResultLine(OnlineRaceRun::ResultName(outcome), startFrame, frame + 1, wall) << "\n" << std::flush;
      if (driver) {
        // A person sees the result box and taps its button; the window stays until closed.
        while (step() && !session.QuitAsked() && OnlineRaceRun::Result() != OnlineRaceRun::Outcome::None) {
        }
        return driver->Finish();
      }
      OnlineRaceRun::Finish();
      // One more frame lets the banking and the menu's return run.
      session.Step();
      return 0;
    }
    if (racing && Modules::gameOverHandled && !Modules::startViewOnline) {
      // The hero left the track: that ends the run the ordinary way, with no race result
      // on this side (the other player is given the win).
      const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
      out << ResultLine("left the track", startFrame, frame + 1, wall) << "\n" << std::flush;
      return driver ? driver->Finish() : 0;
    }
  }
}
