#pragma once
// Headless play: the built-in player runs whole runs and prints one JSON line per run;
// a run can be recorded and played back.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/brindlewick/GameSession.h"

struct HeadlessOptions {
  unsigned long long seed = 1;
  double seconds = 600;  // simulated
  int runs = 0;          // 0: as many as the seconds allow
  std::string record;    // file to write the recording to
  std::string replay;    // file to play back (the bot stays idle)
  bool online = false;   // race another player through the room relay
};

namespace bw {
struct EngineServices;
}

// Runs the frames of a played run. Headless the session just steps; a window ticks the
// session's world and draws it, at the same 1/60 s a frame.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // One frame; false to stop early (the window was closed, or its frames are done).
  virtual bool Step(GameSession& session) = 0;
  // After the last frame: the exit code (a screenshot or a file may fail to write).
  virtual int Finish() { return 0; }
};

// Where a played run is shown: the session's options and how to open its driver
// (null from `open`: it cannot be shown, and the run does not start).
struct PlayFront {
  SessionOptions session;
  std::function<std::unique_ptr<FrameDriver>(GameSession&)> open;
};

// Plays with the bot (or the recording) on the program's services, headless or on the
// given front. Returns the program's exit code.
int RunHeadless(const HeadlessOptions& options, const bw::EngineServices& services, std::ostream& out,
                const PlayFront* front = nullptr);

struct Recording;

// A recording played back headless, frame by frame as `--replay` does, with nothing shown:
// what the replay checker compares against what the recording says.
struct PlayBack {
  bool loaded = true;                                      // false: the Loading scene failed
  bool outOfTime = false;                                  // the wall-time cap ran out first
  bool quit = false;                                       // the input quit the game
  long long frames = 0;                                    // frames played
  std::vector<std::string> results;                        // one JSON line a run, times left out
  std::vector<long long> ends;                             // the frame after each run's banking
  std::vector<std::pair<std::string, std::string>> saved;  // saved values at the end
};
// `wallSeconds` > 0 stops the play-back once it has taken that long.
PlayBack PlayRecording(const Recording& recording, const bw::EngineServices& services, double wallSeconds = 0);

struct InputEvent;

// A recorded session's best runs on their way to the server: after each banked run that
// beats the best it started against, GameReplays() (ReplayUpload.h) keeps the session so far,
// as --record would write it at that frame: what a verify worker plays back. The session
// must start as a recording does (a clean room, the seed and the date in `header`).
class BestRunKeeper {
 public:
  explicit BestRunKeeper(Recording header);
  ~BestRunKeeper();
  BestRunKeeper(const BestRunKeeper&) = delete;
  BestRunKeeper& operator=(const BestRunKeeper&) = delete;
  // After the session's frame `frame` (from 0), with every touch so far; true when a run
  // was banked on it.
  bool AfterFrame(long long frame, const std::vector<InputEvent>& events);
  // The session up to the last banked run.
  const Recording& LastBanked() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A session starting from nothing but its recording: an empty store, a fixed device and the
// recorded date, for as long as this lives. Recordings, play-backs and the judge start so.
struct CleanRoom {
  CleanRoom(bw::EngineServices& set, int year, int month, int day);
  ~CleanRoom();
  CleanRoom(const CleanRoom&) = delete;
  CleanRoom& operator=(const CleanRoom&) = delete;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};
