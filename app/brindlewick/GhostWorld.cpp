#include "app/brindlewick/GhostWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/brindlewick/GameSession.h"
#include "app/brindlewick/InputFeed.h"
#include "app/brindlewick/Replay.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/time/Calendar.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/CoreAssets.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/SaveLoadData.h"
#include "game/pages/Loading.h"
#include "game/pages/PageMainGame.h"
#include "game/rewards/ADSController.h"
#include "game/rewards/Recorder.h"
#include "game/runner/HeroController.h"
#include "game/world/PooledCopies.h"
#include "game/world/TerrainController.h"

namespace {
// A recording's run starts within its first minutes (loading, the menu, the first tap).
constexpr long long kMaxFramesToRun = 60LL * 60 * 5;
}  // namespace

// The shared record's fields, as a program start has them.
#define BW_GHOST_FIELD(type, name, ...) type name = type{__VA_ARGS__};
struct GhostModules {
  BW_MODULES_FIELDS(BW_GHOST_FIELD)
};
#undef BW_GHOST_FIELD

// Every process-wide piece of state a world of the game reads or writes.
struct GhostGlobals {
  GhostModules modules;
  bw::World* world = nullptr;
  bw::Random random;
  bw::SceneManager* scenes = nullptr;
  bw::ObjectPool* pool = nullptr;
  bw::ContentLibrary* library = nullptr;
  std::function<bw::DateTime()> now;
  std::string saveKey;
  Recorder* recorder = nullptr;
  ADSController* ads = nullptr;
  PageMainGame* page = nullptr;
  bool renderSounds = false;
};

// The ghost's own services: nothing it does reaches the player's store, the network,
// the rooms or the screen's services.
struct GhostServices {
  std::unique_ptr<bw::PrefStore> store = bw::MakeMemoryPrefStore();
  bw::FixedDevice device{"rec0rd1ng0001", bw::SystemLanguage::English};
  double clock = 0;
  bw::FakeWebClient web{[this] { return clock; }};
  bw::FakeAdverts adverts;
  bw::FakeSocialNetwork social;
  bw::FakeRoomCloud cloud;
  bw::FakeRoomClient room{cloud};
  bw::FakeVideoRecorder recorder;
  bw::FakeLocalNotifications notifications;
  bw::FakeLocationService location;
  bw::EngineServices set;
};

GhostWorld::GhostWorld(std::string recordingFile)
    : file_(std::move(recordingFile)), away_(std::make_unique<GhostGlobals>()) {}

GhostWorld::~GhostWorld() {
  if (!session_) return;
  Swap();
  session_.reset();  // clears the current world, pool and scene manager: the ghost's
  Swap();
}

void GhostWorld::Swap() {
  GhostGlobals& g = *away_;
#define BW_GHOST_SWAP(type, name, ...) std::swap(g.modules.name, Modules::name);
  BW_MODULES_FIELDS(BW_GHOST_SWAP)
#undef BW_GHOST_SWAP
  bw::World* world = bw::World::Current();
  bw::World::SetCurrent(g.world);
  g.world = world;
  std::swap(g.random, bw::Random::Global());
  bw::SceneManager* scenes = GameScenes::Manager();
  GameScenes::SetManager(g.scenes);
  g.scenes = scenes;
  bw::ObjectPool* pool = world::UsedObjectPool();
  bw::ContentLibrary* library = world::UsedLibrary();
  world::UseObjectPool(g.pool, g.library);
  g.pool = pool;
  g.library = library;
  std::function<bw::DateTime()> now = bw::LocalNowProvider();
  bw::SetLocalNowProvider(std::move(g.now));
  g.now = std::move(now);
  std::swap(g.saveKey, SaveLoadData::khoaBiMat);
  std::swap(g.recorder, Recorder::Instance);
  std::swap(g.ads, ADSController::Instance);
  PageMainGame* page = PageMainGame::Current();
  PageMainGame::SetCurrent(g.page);
  g.page = page;
  const bool render = CoreAssets::RenderSounds();
  CoreAssets::SetRenderSounds(g.renderSounds);
  g.renderSounds = render;
  inside_ = !inside_;
}

bool GhostWorld::Begin(std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (session_) return fail("the ghost's world has begun already");
  try {
    recording_ = std::make_unique<Recording>(ReadRecording(file_));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (recording_->contentDigest != ContentDigest()) return fail("the ghost was recorded on other content");

  bw::World* player = bw::World::Current();
  if (!player) return fail("no world to race in");
  services_ = std::make_unique<GhostServices>();
  GhostServices& s = *services_;
  s.set = player->services();
  s.set.prefs = s.store.get();
  s.set.device = &s.device;
  s.set.web = &s.web;
  s.set.random = &bw::Random::Global();  // the process-wide source, swapped with the rest
  s.set.adverts = &s.adverts;
  s.set.social = &s.social;
  s.set.room = &s.room;
  s.set.recorder = &s.recorder;
  s.set.notifications = &s.notifications;
  s.set.location = &s.location;

  // The ghost's state as a program start would find it; the player's goes away.
  GhostGlobals& g = *away_;
  g.random.Seed(recording_->seed);
  const Recording& r = *recording_;
  g.now = [y = r.year, m = r.month, d = r.day] { return bw::DateTime{y, m, d, 12, 0, 0}; };
  g.saveKey = SaveLoadData::khoaBiMat;
  Swap();
  Modules::ApplySettings();
  session_ = std::make_unique<GameSession>(s.set);
  const bool loaded = session_->Start();
  while (loaded && !running_ && frame_ < kMaxFramesToRun) StepInside();
  Swap();
  if (!loaded) return fail("the ghost's world does not load");
  if (!running_) return fail("the recording holds no run");
  return true;
}

void GhostWorld::StepInside() {
  const auto& events = recording_->events;
  while (nextEvent_ < events.size() && events[nextEvent_].frame == frame_) {
    const InputEvent& e = events[nextEvent_++];
    session_->input().QueueTouch(e.finger, e.action, e.position);
  }
  session_->Step();
  services_->clock += GameSession::kFrame;
  ++frame_;
  Measure();
}

void GhostWorld::Measure() {
  const StatusGame now = Modules::statusGame;
  if (!running_) {
    // The run starts with its start animation, as the player's does after the tap.
    if (now != StatusGame::start) return;
    running_ = true;
  }
  if (now == StatusGame::over) last_.crashed = true;
  if (TerrainController* track = RunLinks::Track(); track && !track->listShowTerrain.empty()) {
    if (const bw::GameObject* first = track->listShowTerrain.front().get()) {
      const float z = first->transform().position().z;
      const bool moving = now == StatusGame::play || now == StatusGame::bonusEffect || now == StatusGame::flyScene;
      if (first == chunk_ && moving && chunkZ_ > z) last_.distance += chunkZ_ - z;
      chunk_ = first;
      chunkZ_ = z;
    }
  }
  if (HeroController* hero = RunLinks::Hero()) {
    heroX_ = hero->transform().position().x;
    heroY_ = hero->transform().position().y;
  }
}

bool GhostWorld::InGuide() const { return (inside_ ? Modules::gameGuide : away_->modules.gameGuide) == "YES"; }

GhostFrame GhostWorld::Step() {
  if (!session_ || !running_) return last_;
  Swap();
  StepInside();
  Swap();
  return last_;
}

void GhostWorld::Picture(bw::Texture& into) {
  // The race camera's view, drawn from what the ghost's world holds: sky, the three lanes
  // running to the horizon with their cross stripes passing at the ghost's speed, and the
  // hero in its lane, lifted when it jumps; red once it has crashed.
  const int w = into.Width(), h = into.Height();
  if (w <= 0 || h <= 0 || into.Format() != bw::PixelFormat::RGB8) return;
  auto& px = into.Data();
  const int horizon = h * 5 / 8;  // rows count from the bottom
  const float cx = static_cast<float>(w) / 2;
  const float phase = static_cast<float>(std::fmod(last_.distance, 8.0) / 8.0);
  auto put = [&](int x, int y, int r, int gr, int b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    px[i] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    px[i + 1] = static_cast<std::uint8_t>(std::clamp(gr, 0, 255));
    px[i + 2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
  };
  for (int y = 0; y < h; ++y) {
    if (y >= horizon) {
      const int t = (y - horizon) * 80 / std::max(1, h - horizon);
      for (int x = 0; x < w; ++x) put(x, y, 120 + t / 2, 180 + t / 3, 235);
      continue;
    }
    // Depth 0 at the bottom, 1 at the horizon; the track narrows towards it.
    const float depth = static_cast<float>(y) / static_cast<float>(horizon);
    const float half = (1.0f - depth) * static_cast<float>(w) * 0.55f + 1.0f;
    const float z = 1.0f / (1.0f - depth * 0.95f);  // distance ahead, growing to the horizon
    const bool stripe = std::fmod(z * 1.5f + phase * 1.5f, 1.5f) < 0.35f;
    for (int x = 0; x < w; ++x) {
      const float u = (static_cast<float>(x) - cx) / half;  // -1 .. 1 across the track
      if (u < -1 || u > 1) {
        put(x, y, 70, 140, 70);
        continue;
      }
      const bool line = std::fabs(std::fabs(u) - 1.0f / 3.0f) < 0.04f || std::fabs(u) > 0.96f;
      const int shade = stripe ? 20 : 0;
      if (line)
        put(x, y, 235, 235, 235);
      else
        put(x, y, 120 + shade, 110 + shade, 100 + shade);
    }
  }
  // The hero: its lane's place near the bottom, lifted by its height above the track.
  const float lane = std::clamp(heroX_ / 5.0f, -1.2f, 1.2f);
  const int heroX = static_cast<int>(cx + lane * static_cast<float>(w) * 0.55f * (2.0f / 3.0f));
  const int lift = static_cast<int>(std::clamp(heroY_, 0.0f, 6.0f) * 3.0f);
  for (int y = 6 + lift; y < 22 + lift; ++y)
    for (int x = heroX - 4; x <= heroX + 4; ++x) {
      const bool head = y >= 18 + lift;
      if (last_.crashed)
        put(x, y, 220, 40, 40);
      else if (head)
        put(x, y, 240, 200, 160);
      else
        put(x, y, 240, 140, 30);
    }
}

void GhostWorld::Install() {
  GhostRaces::SetRunnerMaker([](const std::string& file) { return std::make_unique<GhostWorld>(file); });
}
