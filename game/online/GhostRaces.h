#pragma once
// Where ghost races come from: the recorded run of a listed player (a ghost source hands
// over its recording), and the world it runs in (the program's, behind GhostRunner). The
// race itself is the multiplayer layer's (GhostRace); the leaderboard page starts it here.
#include <functional>
#include <memory>
#include <string>

#include "engine/image/Texture.h"

namespace bw {
class World;
}

// The run a ghost comes from: a listed player's row (its name, its score as the board
// shows it, which board and where on it) or a recording on this device.
struct GhostRow {
  std::string name;
  long long score = 0;
  std::string board = "world";  // "world" or "country", as the game's boards are fetched
  std::string country;          // of a country board
  int rank = 1;                 // from 1, as the board lists it
};

// Where a ghost's recording is: a file to read it from, or why there is none.
struct GhostFetch {
  std::string recordingFile;
  std::string error;
  bool ok() const { return error.empty() && !recordingFile.empty(); }
};

// Hands over the recording of a row's verified run, now or later (a server answers
// later); `done` is called once, on the main loop.
class GhostSource {
 public:
  virtual ~GhostSource() = default;
  virtual void Fetch(const GhostRow& row, std::function<void(const GhostFetch&)> done) = 0;
  // Called every frame while a fetch waits: a source that asks a server answers from here.
  virtual void Poll() {}
};

// A recording kept on this device (the built-in player's, say): every row races it.
class LocalGhostSource final : public GhostSource {
 public:
  explicit LocalGhostSource(std::string file) : file_(std::move(file)) {}
  void Fetch(const GhostRow& row, std::function<void(const GhostFetch&)> done) override;

 private:
  std::string file_;
};

// What the ghost's world shows after one of its frames.
struct GhostFrame {
  double distance = 0;   // track units run since its run started
  bool crashed = false;  // its hero crashed (first crash of its run)
};

// The ghost's own world, fed by its recording. Made by the program (the world and its
// systems are the program's), one for each race.
class GhostRunner {
 public:
  virtual ~GhostRunner() = default;
  // Loads the world and plays the recording up to the start of its run; false, with the
  // reason, when it cannot (no such recording, other content, no run in it).
  virtual bool Begin(std::string* why) = 0;
  // One frame of 1/60 s; after the recording's last input the ghost plays on untouched.
  virtual GhostFrame Step() = 0;
  // The ghost's picture as its race camera would send it: RGB, 60 x 80.
  virtual void Picture(bw::Texture& into) = 0;
};

using GhostRunnerMaker = std::function<std::unique_ptr<GhostRunner>(const std::string& recordingFile)>;

namespace GhostRaces {

// The program says how a ghost's world is made; without it no ghost race starts.
void SetRunnerMaker(GhostRunnerMaker maker);
const GhostRunnerMaker& RunnerMaker();
// The ghost source the leaderboard's buttons use (the server's verified replays, or a local
// recording); none: there are no buttons.
void SetSource(std::shared_ptr<GhostSource> source);
GhostSource* Source();
// How a race is started (the race's layer sets it).
using Starter = bool (*)(bw::World& world, const GhostRow& row);
void SetStarter(Starter starter);
// A race can be had: a world maker, a source and a starter.
bool Available();
// Starts a race against the row's run from the main page's menu; false when none can start
// (nothing to race, or a recording at hand that cannot be raced).
bool Start(bw::World& world, const GhostRow& row);

}  // namespace GhostRaces
