#include "game/multiplayer/GhostRace.h"

#include <cmath>
#include <utility>

#include "engine/base/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/multiplayer/LiveFrames.h"
#include "game/multiplayer/NetworkMagnager.h"
#include "game/multiplayer/RunEffectViewEnemy.h"

BW_REGISTER_COMPONENT(GhostRace)

namespace {
bw::Handle<GhostRace>& CurrentRace() {
  static bw::Handle<GhostRace> race;
  return race;
}

RunEffectViewEnemy* Panel() {
  bw::GameObject* panel = Modules::panelViewEnemy.get();
  return panel ? panel->GetComponent<RunEffectViewEnemy>() : nullptr;
}

constexpr int kPictureWidth = 60;
constexpr int kPictureHeight = 80;
}  // namespace

// Ghost races are started from the leaderboard page, a layer below this one.
namespace {
[[maybe_unused]] const bool kStarterSet = (GhostRaces::SetStarter(&GhostRace::StartFrom), true);
}  // namespace

GhostRace* GhostRace::Current() {
  GhostRace* race = CurrentRace().get();
  return race && &race->world() == bw::World::Current() ? race : nullptr;
}

bool GhostRace::StartFrom(bw::World& world, const GhostRow& row) {
  if (!GhostRaces::Available() || Modules::startViewOnline) return false;
  if (GhostRace* old = Current()) {
    if (old->stage_ != Stage::Failed) return false;
    world.Destroy(&old->gameObject());  // a race that could not start gives way
  }
  bw::GameObject* obj = world.CreateObject("GhostRace");
  auto* race = obj->AddComponent<GhostRace>();
  CurrentRace() = bw::Handle<GhostRace>(race);
  race->row_ = row;
  race->stage_ = Stage::Fetching;
  bw::Handle<GhostRace> weak(race);
  GhostRaces::Source()->Fetch(row, [weak](const GhostFetch& f) {
    if (GhostRace* r = weak.get()) r->Fetched(f);
  });
  // A race that cannot start at once (no recording here, other content) leaves the page as
  // it is; the object stays, saying why.
  return race->stage_ != Stage::Failed;
}

void GhostRace::Fetched(const GhostFetch& fetch) {
  if (stage_ != Stage::Fetching) return;
  if (!fetch.ok()) return Fail(fetch.error.empty() ? "no recording" : fetch.error);
  runner_ = GhostRaces::RunnerMaker()(fetch.recordingFile);
  std::string why;
  if (!runner_ || !runner_->Begin(&why)) return Fail(why.empty() ? "the ghost's world does not start" : why);
  picture_ = std::make_shared<bw::Texture>(kPictureWidth, kPictureHeight, bw::PixelFormat::RGB8);
  shown_ = std::make_shared<bw::Texture>(kPictureWidth, kPictureHeight, bw::PixelFormat::RGB8);
  stage_ = Stage::ToMenu;
}

void GhostRace::Fail(const std::string& why) {
  failure_ = why;
  stage_ = Stage::Failed;
  runner_.reset();  // the object stays, saying why, until the next race
  bw::DebugLog("ghost race: " + why);
}

void GhostRace::BeginRun() {
  // As the room's start does for a live race, without a room: the panel is put up for a
  // race whose result counts for nothing.
  Modules::fbEnemyAvatar = nullptr;
  Modules::startViewOnline = true;
  if (RunEffectViewEnemy* panel = Panel()) {
    panel->BeginRace();
    panel->countsRace = false;
  }
  stage_ = Stage::Racing;
  RunLinks::MainPageClickPlay(false);
}

void GhostRace::Update() {
  switch (stage_) {
    case Stage::ToMenu:
      if (Modules::statusGame == StatusGame::menu) BeginRun();
      return;
    case Stage::Racing: break;
    case Stage::Decided:
      // The panel's effect is over once the race's flag drops: the ghost is no longer needed.
      if (!Modules::startViewOnline) Finish();
      return;
    default: return;
  }
  if (!Modules::startViewOnline) return Finish();  // the run ended some other way (out of the world)
  const StatusGame now = Modules::statusGame;
  if (!started_) {
    if (now == StatusGame::menu) return;
    started_ = true;
    owed_ = 0;
  }
  if (now == StatusGame::over) return Decide(false);
  owed_ += world().time().deltaTime;
  // One ghost frame for each 1/60 s of the run; half a frame of slack keeps a steady
  // 60 Hz at exactly one.
  while (owed_ >= kFrame * 0.5f) {
    owed_ -= kFrame;
    StepGhost();
    if (ghost_.crashed) return Decide(true);
  }
  ShowDistance();
}

void GhostRace::StepGhost() {
  ghost_ = runner_->Step();
  ++frames_;
  if (frames_ % kPictureEveryFrames == 0) ShowPicture();
}

void GhostRace::ShowPicture() {
  NetworkMagnager* manager = NetworkMagnager::Current();
  bw::Image* live = manager ? manager->imageShowLive.get() : nullptr;
  if (!live) return;
  runner_->Picture(*picture_);
  // The ghost's picture goes the live opponent's way: a JPEG frame, decoded for the panel.
  const auto jpeg = bw::EncodeJpeg(*picture_, LiveFrames::kJpegQuality);
  if (!LiveFrames::Decode(jpeg, *shown_)) return;
  if (!sprite_) sprite_ = bw::Sprite::Create(shown_, {0, 0, kPictureWidth, kPictureHeight}, bw::Vec2(0.5f, 0.5f), 100.0f);
  live->sprite = sprite_;
  ++pictures_;
}

void GhostRace::ShowDistance() {
  RunEffectViewEnemy* panel = Panel();
  if (!panel) return;
  panel->ShowOpponentDistance(ghost_.distance);
}

void GhostRace::LateUpdate() {
  // Once the ghost's picture has come, the panel's loading sign over it goes: after the
  // frame's delayed calls, since the main page's reset of the panel puts it up again.
  if (stage_ != Stage::Racing || pictures_ == 0) return;
  if (RunEffectViewEnemy* panel = Panel()) Modules::SetShown(panel->imageLoading.get(), false);
}

void GhostRace::Decide(bool playerWins) {
  won_ = playerWins;
  stage_ = Stage::Decided;
  ShowDistance();
  RunEffectViewEnemy* panel = Panel();
  if (!panel || panel->statusRun) return;
  // The panel is shown first if the main page has not put it up yet, as for a live race.
  if (!panel->gameObject().activeInHierarchy()) {
    Modules::SetShown(Modules::panelHighScoreNow.get(), false);
    panel->gameObject().SetActive(true);
  }
  if (panel->gameObject().activeInHierarchy()) panel->StartView(playerWins);
}

void GhostRace::Finish() {
  runner_.reset();
  stage_ = Stage::Idle;
  if (RunEffectViewEnemy* panel = Panel()) panel->ShowOpponentDistance(-1);
  world().Destroy(&gameObject());
}

void GhostRace::OnDestroy() {
  runner_.reset();
  if (CurrentRace().get() == this) CurrentRace() = {};
}
