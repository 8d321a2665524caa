#pragma once
// The game's world as the program runs it: every engine system, the content library,
// the scene manager and the object pool, starting from the "Loading" scene. One Step()
// is one frame at the fixed 60 Hz of headless runs; a window ticks the world itself.
#include <memory>
#include <string>

#include "engine/services/Services.h"

namespace bw {
class World;
class Input;
class ContentLibrary;
class SceneManager;
class ObjectPool;
class PhysicsWorld;
class UiSystem;
class InputSystem;
class AnimationSystem;
class AudioSystem;
class ParticleUpdateSystem;
class WebPollSystem;
class ServicePumpSystem;
class AudioDevice;
class ContentErrors;
}  // namespace bw

class HeadlessUiDriver;

struct SessionOptions {
  int screenWidth = 480;
  int screenHeight = 800;
  // Where sounds play (null: nowhere). A device that wants samples gets clips with them.
  bw::AudioDevice* speakers = nullptr;
  // Drawn in a window: the interface lays out and lists what to draw every frame.
  bool drawn = false;
};

class GameSession {
 public:
  // The world takes the program's services, with an input of its own (the screen's size).
  explicit GameSession(const bw::EngineServices& services, const SessionOptions& options = {});
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Loads the first scene ("Loading" starts the game); false when it cannot be loaded.
  bool Start(const std::string& scene = "Loading", bw::ContentErrors* errors = nullptr);
  void Step();
  long long frame() const { return frame_; }
  // The player asked to quit ("QUIT GAME"): the saved state is flushed and the program's
  // loop ends. True from then on.
  bool QuitAsked();

  bw::World& world() { return *world_; }
  bw::Input& input() { return *input_; }
  bw::UiSystem& ui() { return *ui_; }
  bw::AudioSystem& audio() { return *audio_; }
  static constexpr float kFrame = 1.0f / 60.0f;

 private:
  std::unique_ptr<bw::Input> input_;
  bw::EngineServices services_;
  std::unique_ptr<bw::World> world_;
  std::unique_ptr<bw::InputSystem> inputSystem_;
  std::unique_ptr<bw::WebPollSystem> web_;
  std::unique_ptr<bw::ServicePumpSystem> pump_;
  std::unique_ptr<bw::UiSystem> ui_;
  std::unique_ptr<HeadlessUiDriver> uiDriver_;
  std::unique_ptr<bw::PhysicsWorld> physics_;
  std::unique_ptr<bw::AnimationSystem> animation_;
  std::unique_ptr<bw::ParticleUpdateSystem> particles_;
  std::unique_ptr<bw::AudioSystem> audio_;
  std::unique_ptr<bw::ContentLibrary> library_;
  std::unique_ptr<bw::ObjectPool> pool_;
  std::unique_ptr<bw::SceneManager> scenes_;
  long long frame_ = 0;
  bool quitFlushed_ = false;
};
