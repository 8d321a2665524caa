#include "app/brindlewick/GameSession.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/content/SceneManager.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"
#include "engine/services/ServicePumpSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebPollSystem.h"
#include "game/core/Loading.h"
#include "game/world/GameLayers.h"
#include "game/world/PooledCopies.h"

GameSession::GameSession(int screenWidth, int screenHeight) {
  world_ = std::make_unique<bw::World>();
  bw::World::SetCurrent(world_.get());
  input_ = std::make_unique<bw::Input>(screenWidth, screenHeight);
  bw::SetCurrentInput(input_.get());
  inputSystem_ = std::make_unique<bw::InputSystem>(input_.get());
  world_->AddSystem(inputSystem_.get());
  web_ = std::make_unique<bw::WebPollSystem>();
  world_->AddSystem(web_.get());
  services_ = std::make_unique<bw::ServicePumpSystem>();
  world_->AddSystem(services_.get());
  ui_ = std::make_unique<bw::UiSystem>(*world_);
  ui_->SetInput(input_.get());
  physics_ = std::make_unique<bw::PhysicsWorld>(*world_);
  DefineGameLayers(physics_.get());
  animation_ = std::make_unique<bw::AnimationSystem>();
  world_->AddSystem(animation_.get());
  particles_ = std::make_unique<bw::ParticleUpdateSystem>();
  world_->AddSystem(particles_.get());
  audio_ = std::make_unique<bw::AudioSystem>();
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
  scenes_.reset();
  world_.reset();
}

bool GameSession::Start() { return scenes_->LoadScene("Loading"); }

void GameSession::Step() {
  world_->Tick(kFrame);
  ++frame_;
}
