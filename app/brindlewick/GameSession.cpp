/*
 * Builds one running game world, steps it and takes it down again. The constructor creates the
 * input, the world, the engine systems, the content library, the object pool and the scene manager
 * in dependency order, and publishes several of them through process-wide setters. Start then
 * loads a scene, after which each Step ticks the world by one fixed frame. Because those setters
 * hold one value each, a second session replaces the first one's entries unless the caller swaps
 * them around it, as GhostWorld does.
 */
#include "app/brindlewick/GameSession.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Application.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/ServicePumpSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebPollSystem.h"
#include "game/core/CoreAssets.h"
#include "game/pages/Loading.h"
#include "game/world/GameLayers.h"
#include "game/world/PooledCopies.h"

// Headless, nothing is drawn: the interface takes its pointers at the start of a frame,
// and only in frames that have any, but builds no draw list.
class HeadlessUiDriver final : public bw::FrameSystem {
 public:
  HeadlessUiDriver(bw::UiSystem& ui, bw::Input& input) : ui_(ui), input_(input) {}
  bw::FramePhase phase() const override { return bw::FramePhase::Interface; }
  void BeginFrame(bw::World& world) override {
    if (!input_.Pointers().empty()) ui_.BeginFrame(world);
  }

 private:
  bw::UiSystem& ui_;
  bw::Input& input_;
};

GameSession::GameSession(const bw::EngineServices& services, const SessionOptions& options)
    : input_(std::make_unique<bw::Input>(options.screenWidth, options.screenHeight)), services_(services) {
  // Set before the library exists, so no clip can load under the previous setting; null speakers
  // give false.
  CoreAssets::SetRenderSounds(options.speakers && options.speakers->wantsSamples());
  // Changes the session's own copy of the services; the world must be built after this to receive
  // this input.
  services_.input = input_.get();
  world_ = std::make_unique<bw::World>(services_);
  bw::World::SetCurrent(world_.get());
  bw::SetCurrentInput(input_.get());
  inputSystem_ = std::make_unique<bw::InputSystem>(input_.get());
  world_->AddSystem(inputSystem_.get());
  web_ = std::make_unique<bw::WebPollSystem>();
  world_->AddSystem(web_.get());
  pump_ = std::make_unique<bw::ServicePumpSystem>();
  world_->AddSystem(pump_.get());
  ui_ = std::make_unique<bw::UiSystem>(*world_);
  ui_->SetInput(input_.get());
  // The driver takes the interface system's place among the world's systems, so ui() still works
  // undrawn.
  if (!options.drawn) {
    world_->RemoveSystem(ui_.get());
    uiDriver_ = std::make_unique<HeadlessUiDriver>(*ui_, *input_);
    world_->AddSystem(uiDriver_.get());
  }
  physics_ = std::make_unique<bw::PhysicsWorld>(*world_);
  DefineGameLayers(physics_.get());
  animation_ = std::make_unique<bw::AnimationSystem>();
  world_->AddSystem(animation_.get());
  particles_ = std::make_unique<bw::ParticleUpdateSystem>();
  world_->AddSystem(particles_.get());
  audio_ = std::make_unique<bw::AudioSystem>(options.speakers);
  world_->AddSystem(audio_.get());
  library_ = std::make_unique<bw::ContentLibrary>(*world_);
  pool_ = std::make_unique<bw::ObjectPool>(*library_);
  world::UseObjectPool(pool_.get(), library_.get());
  scenes_ = std::make_unique<bw::SceneManager>(*world_, *library_);
  GameScenes::SetManager(scenes_.get());
}

GameSession::~GameSession() {
  GameScenes::SetManager(nullptr);
  world::UseObjectPool(nullptr, nullptr);
  bw::SetCurrentInput(nullptr);
  // The world goes first: its objects still reach the systems as they end.
  audio_->StopAll();
  // The scene manager was built on a reference to the world, so it goes first.
  scenes_.reset();
  world_.reset();
  // The world was given a bare pointer to the driver, which therefore has to outlive it.
  uiDriver_.reset();
}

bool GameSession::Start(const std::string& scene, bw::ContentErrors* errors) {
  return scenes_->LoadScene(scene, errors);
}

void GameSession::Step() {
  // Time advances by kFrame whatever the real delay: 120 steps make two seconds of play.
  world_->Tick(kFrame);
  ++frame_;
}

bool GameSession::QuitAsked() {
  if (!services_.app || !services_.app->QuitRequested()) return false;
  // Every saved value is written when it changes; this makes the last of them durable.
  if (!quitFlushed_ && services_.prefs) services_.prefs->Flush();
  // Set even without a store; later calls skip the flush.
  quitFlushed_ = true;
  return true;
}
