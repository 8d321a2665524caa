/*
 * Builds one player's side of a race and swaps the game's global fields in and out around each of
 * its turns. The constructor fills in the services, creates the world and its scene objects, ticks
 * once and takes the first snapshot of the globals. From then on the action methods go through
 * Run, which restores that snapshot, does the work, ticks the world and stores the result. Code
 * that touches Modules outside such a turn sees whichever device ran last.
 */
#include "RaceDevice.h"

#include "engine/graphics/Camera.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/scene/GameObject.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"

namespace racetest {

// The field list that declares the struct also drives this copy, so a field added to
// BW_MODULES_FIELDS is carried without a change here.
void ModulesState::Keep() {
#define BW_RACE_KEEP(type, name, ...) name = Modules::name;
  BW_MODULES_FIELDS(BW_RACE_KEEP)
#undef BW_RACE_KEEP
}

// Overwrites the globals without saving them, so the other device's turn must already have ended
// with Keep.
void ModulesState::Restore() const {
#define BW_RACE_RESTORE(type, name, ...) Modules::name = name;
  BW_MODULES_FIELDS(BW_RACE_RESTORE)
#undef BW_RACE_RESTORE
}

RaceDevice::RaceDevice(bw::RoomClient& roomClient, const std::string& playerName, const std::string& deviceId)
    : client(roomClient), prefs(bw::MakeMemoryPrefStore()), device(deviceId, bw::SystemLanguage::English) {
  services.prefs = prefs.get();
  services.device = &device;
  services.app = &app;
  services.input = &input;
  services.random = &random;
  services.adverts = &adverts;
  services.room = &client;
  AllLanguages::EnsureLoaded();
  world = std::make_unique<bw::World>(services);
  world->AddSystem(&pump);
  bw::World::SetCurrent(world.get());
  // Defaults come before the key and the name, which would otherwise carry values from the device
  // built before.
  Modules::ResetToDefaults();
  SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
  Modules::namePlayOnline = playerName;

  bw::World& w = *world;
  // The live picture's source: the race camera's target, a solid colour here.
  render = std::make_shared<bw::RenderTexture>(60, 80);
  render->Clear(bw::Color{0.2f, 0.6f, 0.9f, 1});
  bw::GameObject* cam = w.CreateObject("CameraRender");
  cam->AddComponent<bw::Camera>()->targetTexture = render;
  cam->SetActive(false);
  cameraObject = cam;

  bw::GameObject* live = w.CreateObject("ImageShowLive");
  liveImage = live->AddComponent<bw::Image>();

  // Stream templates, kept inactive: the manager copies them.
  auto makeTemplate = [&](const char* name) {
    bw::GameObject* t = w.CreateObject(name);
    t->AddComponent<SendViewEnemyNew>()->myRender = render;
    t->SetActive(false);
    return t;
  };
  bw::GameObject* server = makeTemplate("PreSyncServer");
  bw::GameObject* clientTemplate = makeTemplate("PreSyncClient");

  bw::GameObject* box = w.CreateObject("MessageFindOpponent");
  findBox = box->AddComponent<MessageFindOpponent>();
  bw::GameObject* num = w.CreateObject("NumLoading", box);
  countText = num->AddComponent<bw::Text>();
  findBox->numLoading = num;
  findBox->iconLoading = w.CreateObject("IconLoading", box);
  findBox->myAvatar = w.CreateObject("MyAvatar", box)->AddComponent<bw::Image>();
  findBox->enemyAvatar = w.CreateObject("EnemyAvatar", box)->AddComponent<bw::Image>();
  // Switched off only after its children are attached; the box stays closed until OpenFindBox.
  box->SetActive(false);

  bw::GameObject* panelObject = w.CreateObject("PanelViewEnemy");
  panel = panelObject->AddComponent<RunEffectViewEnemy>();
  panel->textMessage = w.CreateObject("TextMessage", panelObject)->AddComponent<bw::Text>();
  Modules::panelViewEnemy = panelObject;

  bw::GameObject* resultObject = w.CreateObject("MessageResultOnline");
  resultBox = resultObject->AddComponent<MessageResultOnline>();
  resultObject->SetActive(false);
  Modules::resultOnlineBox = resultObject;
  bw::GameObject* parent = w.CreateObject("ParentResultOnline");
  parent->SetActive(false);
  Modules::parentResultOnline = parent;

  bw::GameObject* managerObject = w.CreateObject("NetworkManager");
  manager = managerObject->AddComponent<NetworkMagnager>();
  // Set before the first tick, so these references are in place when Awake and Start run.
  manager->messageFindBox = box;
  manager->tranSyncServer = server;
  manager->tranSyncClient = clientTemplate;
  manager->imageShowLive = liveImage;
  manager->cameraRender = cam->GetComponent<bw::Camera>();
  w.Tick(0.0f);  // Awake and Start
  // Taken after the tick to include what start-up wrote. Without it the first Run would restore
  // plain defaults and lose the name and the panels.
  state.Keep();
}

// This device's globals return first, so its world is torn down against its own fields; the reset
// then leaves none of them behind.
RaceDevice::~RaceDevice() {
  state.Restore();
  world.reset();
  Modules::ResetToDefaults();
}

// With zero frames only the work runs and no time passes; an empty function is skipped, which is
// how Frames uses it.
void RaceDevice::Run(const std::function<void()>& work, int frames, float dt) {
  With([&] {
    if (work) work();
    for (int i = 0; i < frames; ++i) world->Tick(dt);
  });
}

void RaceDevice::OpenFindBox() {
  Run([&] {
    findBox->gameObject().SetActive(true);
    findBox->CallStart();
  });
}

void RaceDevice::GivePicture(bw::Color c) {
  Run([&] {
    auto texture = std::make_shared<bw::Texture>(64, 64, bw::PixelFormat::RGB8);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) texture->SetPixel(x, y, c);
    Modules::fbMyAvatar = bw::Sprite::Create(texture, {0, 0, 64, 64});
  });
}

// No frame is run here, so the race reacts to the crash in a later tick.
void RaceDevice::Crash() {
  Run([&] { Modules::statusGame = StatusGame::over; });
}

void RaceDevice::ClickResultOkay() {
  Run([&] { resultBox->ButtonOkayClick(); });
}

}  // namespace racetest
