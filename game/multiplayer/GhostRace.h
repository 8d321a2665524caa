#pragma once
// A race against a recorded run: the ghost's recording is fetched from a ghost source,
// played in a world of its own (the program's, behind GhostRunner) one frame for each
// frame of the player's run, and shown on the opponent panel as a live opponent is: its
// picture at ten frames a second, through the same JPEG frames, and its distance. The
// first to crash loses (a crash in the same frame loses for the player); the race
// counters are left alone, since nobody was met.
#include <memory>
#include <string>

#include "engine/image/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/online/GhostRaces.h"

namespace bw {
class Sprite;
}

class GhostRace : public bw::Component {
  BW_COMPONENT(GhostRace, bw::Component)
 public:
  static constexpr float kFrame = 1.0f / 60.0f;
  static constexpr int kPictureEveryFrames = 6;  // ten pictures a second, as the live stream

  enum class Stage { Idle, Fetching, ToMenu, Racing, Decided, Failed };

  // Starts a race against the row's run from the main page's menu; false when none can
  // start (no maker, no source, a race under way). The race's object lives in the scene.
  static bool StartFrom(bw::World& world, const GhostRow& row);
  // The race under way in the current scene, or none.
  static GhostRace* Current();

  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  Stage stage() const { return stage_; }
  const std::string& failure() const { return failure_; }
  double ghostDistance() const { return ghost_.distance; }
  long long ghostFrames() const { return frames_; }
  int picturesShown() const { return pictures_; }
  // Win or lose once decided (a win when the ghost crashed first).
  bool playerWon() const { return won_; }

 private:
  void Fetched(const GhostFetch& fetch);
  void Fail(const std::string& why);
  void BeginRun();
  void StepGhost();
  void ShowPicture();
  void ShowDistance();
  void Decide(bool playerWins);
  void Finish();

  Stage stage_ = Stage::Idle;
  GhostRow row_;
  std::unique_ptr<GhostRunner> runner_;
  GhostFrame ghost_;
  long long frames_ = 0;
  float owed_ = 0;  // game time the ghost is behind the player's run
  bool started_ = false;
  bool won_ = false;
  int pictures_ = 0;
  std::string failure_;
  std::shared_ptr<bw::Texture> picture_, shown_;
  std::shared_ptr<bw::Sprite> sprite_;
};
