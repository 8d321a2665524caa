#pragma once
// The world a ghost race's opponent runs in: a second game session in this process,
// started from nothing but its recording (an empty store, the recording's device, date
// and seed), fed the recording's input frame by frame. The game keeps its state in
// process-wide places (the shared record, the current world, the random source, the
// scene manager...), so each of the ghost's frames swaps them in and out again: the
// player's world never sees the ghost's, nor the ghost's the player's.
#include <memory>
#include <string>

#include "game/online/GhostRaces.h"

struct GhostGlobals;
struct GhostServices;
struct Recording;
class GameSession;

class GhostWorld final : public GhostRunner {
 public:
  explicit GhostWorld(std::string recordingFile);
  ~GhostWorld() override;
  GhostWorld(const GhostWorld&) = delete;
  GhostWorld& operator=(const GhostWorld&) = delete;

  bool Begin(std::string* why) override;
  GhostFrame Step() override;
  void Picture(bw::Texture& into) override;

  // Frames the ghost's world has run, its loading and menu included.
  long long frame() const { return frame_; }
  // Whether its guided first run is still under way (the guide waits for the player's
  // swipes, so a ghost without input would wait in it for ever).
  bool InGuide() const;

  // Makes ghost races use this world (the program and its tests call it once).
  static void Install();

 private:
  // Exchanges the process-wide state of the ghost's world with the running one's.
  void Swap();
  void StepInside();
  void Measure();

  std::string file_;
  std::unique_ptr<Recording> recording_;
  std::unique_ptr<GhostGlobals> away_;  // the state of whichever world is not running
  std::unique_ptr<GhostServices> services_;
  std::unique_ptr<GameSession> session_;
  bool inside_ = false;
  long long frame_ = 0;
  std::size_t nextEvent_ = 0;
  bool running_ = false;  // its run has started
  GhostFrame last_;
  // The distance: how far the first chunk of the track moved towards the hero.
  const void* chunk_ = nullptr;
  float chunkZ_ = 0;
  // What the picture shows, read inside the ghost's world after each frame.
  float heroX_ = 0, heroY_ = 0;
};
