/*
 * Stands up a complete world for one hero test and points the game's global state at it, then
 * takes most of that state down again in the destructor. The constructor order matters:
 * preferences, device and random source go in before the game modules are reset, and the scene
 * objects follow once the layers are defined. A test calls StartRun to put the hero into play,
 * steps time with Frames or FramesUntil, and reads the result from the public members. Because the
 * globals point into the rig's own members, two rigs should not be alive at once.
 */
#pragma once
// A small run scene for the hero's tests: ground, a hero with its body, collider, ray
// point and clips, the main camera with its controller, and the item panels' column.
#include <memory>
#include <string>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/time/Time.h"
#include "game/core/Modules.h"
#include "game/core/PanelShowUseItem.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/runner/CameraController.h"
#include "game/runner/EnemyController.h"
#include "game/runner/HeroController.h"
#include "game/world/BarrierController.h"
#include "game/world/GameLayers.h"
#include "game/world/ItemInformation.h"

namespace runnertest {

// One tick is a sixtieth of a second, so 30 ticks make half a second of game time.
constexpr float kFrame = 1.0f / 60.0f;

// The two keys on Model are equal, so a playing clip takes its full length but leaves the model
// where it is. Hero positions in a test then come from the game code and not from the animation.
inline HeroClip MakeClip(const std::string& name, float length) {
  auto c = bw::AnimationClip::Create(name, length);
  c->Track("Model").PositionKey(0, {0, 0, 0}).PositionKey(length, {0, 0, 0});
  return c;
}

class HeroRig {
 public:
  HeroRig() {
    // The global receives a bare pointer, so the rig keeps the store in a member for as long as
    // the global is set.
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    // A fixed seed makes the random draws the same in each test, whatever ran before it.
    bw::Random::Global().Seed(11);
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    // Comes after the reset, like the other Modules and SaveLoadData values set below, so that the
    // reset cannot overwrite it.
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    bw::World::SetCurrent(&world);
    world.AddSystem(&animation);
    // Has to run before the NameToLayer calls below, which look the layers up by name.
    DefineGameLayers(&physics);
    Modules::gameGuide = "NO";

    ground = world.CreateObject("Ground");
    ground->SetLayer(bw::Layers::NameToLayer(world::kLayerTerrain));
    // The box is 1 high and centred at -0.5, so its top face lies at y = 0, the height the hero
    // stands on.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<bw::BoxCollider>()->size = {40, 1, 400};

    camera = world.CreateObject("MainCamera");
    camera->SetTag("MainCamera");
    cam = camera->AddComponent<CameraController>();

    heroObj = world.CreateObject("Hero");
    heroObj->SetLayer(bw::Layers::NameToLayer(world::kLayerHero));
    body = heroObj->AddComponent<bw::Rigidbody>();
    // Keeps contacts with the ground and obstacles from tipping the body over.
    body->constraints = bw::RigidbodyConstraints::FreezeRotation;
    colliderObj = world.CreateObject("HeroCollider", heroObj);
    colliderObj->SetLayer(heroObj->layer());
    // A unit box scaled to 2 high and centred at y = 1 spans y = 0 to 2, so its bottom meets the
    // ground when the hero's own origin is at y = 0.
    colliderObj->transform().SetLocalPosition({0, 1, 0});
    colliderObj->transform().SetLocalScale({1, 2, 1});
    colliderObj->AddComponent<bw::BoxCollider>();
    rayPoint = world.CreateObject("PointCheckRay", heroObj);
    // Half way up the hero's collider.
    rayPoint->transform().SetLocalPosition({0, 1, 0});
    anim = heroObj->AddComponent<bw::Animation>();
    // No clip starts by itself; what plays is what the controller asked for.
    anim->playAutomatically = false;
    hero = heroObj->AddComponent<HeroController>();
    hero->myCollider = colliderObj;
    hero->pointCheckRay = rayPoint;
    hero->aniHero = anim;
    hero->numSpeedAct = 6;  // 12 units a second for lane changes and jumps
    GiveClips(*hero);
    Modules::mainCharacter = heroObj;

    column = world.CreateObject("ContainMesItems");
    Modules::containMesItems = column;
    // Both templates are made at the root and not under the column, so PanelCount and Panel do not
    // see them. They stay inactive because they serve as sources for panels and are not panels on
    // show.
    for (auto* link : {&Modules::panelShowEatItemsLeft, &Modules::panelShowEatItemsRight}) {
      bw::GameObject* tmpl = world.CreateObject("PanelTemplate");
      tmpl->AddComponent<PanelShowUseItem>();
      tmpl->SetActive(false);
      *link = tmpl;
    }
    cam->objectFollow = heroObj;
  }
  // The animation system is declared after the world and so is destroyed before it; it must be
  // taken out of the world first. The global pointers are cleared here while the store and the
  // device they refer to still exist.
  ~HeroRig() {
    world.RemoveSystem(&animation);
    Modules::ResetToDefaults();
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
  }

  // Puts the room client in a room of an online race.
  void JoinRoom() {
    // Each request gets five rounds of pumping, so the connection has had time to be answered
    // before the room is asked for.
    services.room.Connect({});
    for (int i = 0; i < 5; ++i) bw::PumpAllServices();
    services.room.CreateRoom("race", {});
    for (int i = 0; i < 5; ++i) bw::PumpAllServices();
  }

  // Static, so a test can also equip a controller that it made itself. Each clip carries the name
  // of its field, which lets a test tell from the playing clip which one was chosen. The default
  // length is 0.5 s; runs take 0.6, slides 0.8, jumps and deaths 1, and menu clips 2.
  static void GiveClips(HeroController& h) {
    auto one = [](const char* n, float len = 0.5f) { return MakeClip(n, len); };
    h.aniIdleMenu = one("IdleMenu", 2);
    h.aniActionMenu = one("ActionMenu", 2);
    h.aniOhNoMenu = one("OhNoMenu", 2);
    h.aniRunNormal = one("RunNormal", 0.6f);
    h.aniRunMagnet = one("RunMagnet", 0.6f);
    h.aniRunSkis = one("RunSkis", 0.6f);
    h.aniRunSkisMagnet = one("RunSkisMagnet", 0.6f);
    h.aniRunRocket = one("RunRocket", 0.6f);
    h.aniRunRocketMagnet = one("RunRocketMagnet", 0.6f);
    h.aniRunCable = one("RunCable", 0.6f);
    h.aniRunCableMagnet = one("RunCableMagnet", 0.6f);
    h.aniRunJumper = one("RunJumper", 0.6f);
    h.aniRunBonus = one("RunBonus", 0.6f);
    // The fields filled with braces are lists. One clip in each leaves no choice to chance.
    h.aniJumpNormal = {one("JumpNormal", 1)};
    h.aniJumpPower = {one("JumpPower", 1)};
    h.aniJumpMagnet = {one("JumpMagnet", 1)};
    h.aniJumpMagnetPower = {one("JumpMagnetPower", 1)};
    h.aniJumpSkis = {one("JumpSkis", 1)};
    h.aniJumpSkisPower = {one("JumpSkisPower", 1)};
    h.aniJumpSkisMagnet = {one("JumpSkisMagnet", 1)};
    h.aniJumpSkisMagnetPower = {one("JumpSkisMagnetPower", 1)};
    h.aniFallNormal = one("FallNormal");
    h.aniFallMagnet = one("FallMagnet");
    h.aniFallSkis = one("FallSkis");
    h.aniFallSkisMagnet = one("FallSkisMagnet");
    h.aniFallRocket = one("FallRocket");
    h.aniFallCable = one("FallCable");
    h.aniFallJumper = one("FallJumper");
    h.aniLeftNormal = one("LeftNormal");
    h.aniRightNormal = one("RightNormal");
    h.aniLeftMagnet = one("LeftMagnet");
    h.aniRightMagnet = one("RightMagnet");
    h.aniLeftSkis = one("LeftSkis");
    h.aniRightSkis = one("RightSkis");
    h.aniLeftSkisMagnet = one("LeftSkisMagnet");
    h.aniRightSkisMagnet = one("RightSkisMagnet");
    h.aniLeftRocket = one("LeftRocket");
    h.aniRightRocket = one("RightRocket");
    h.aniLeftRocketMagnet = one("LeftRocketMagnet");
    h.aniRightRocketMagnet = one("RightRocketMagnet");
    h.aniLeftCable = {one("LeftCable")};
    h.aniRightCable = {one("RightCable")};
    h.aniLeftCableMagnet = {one("LeftCableMagnet")};
    h.aniRightCableMagnet = {one("RightCableMagnet")};
    h.aniDownNormal = {one("DownNormal", 0.8f)};
    h.aniDownMagnet = {one("DownMagnet", 0.8f)};
    h.aniDownSkis = {one("DownSkis", 0.8f)};
    h.aniDownSkisMagnet = {one("DownSkisMagnet", 0.8f)};
    h.aniCallSkis = one("CallSkis");
    h.aniMoveUp = one("MoveUp");
    h.aniMoveDown = one("MoveDown");
    h.aniDriver = one("Driver");
    h.aniSideLeft = one("SideLeft");
    h.aniSideRight = one("SideRight");
    h.aniLeftSkisWall = one("LeftSkisWall");
    h.aniRightSkisWall = one("RightSkisWall");
    h.aniLeftSkisWallMagnet = one("LeftSkisWallMagnet");
    h.aniRightSkisWallMagnet = one("RightSkisWallMagnet");
    h.aniDieFront = one("DieFront", 1);
    h.aniDieBack = one("DieBack", 1);
    h.aniDieBackScene = one("DieBackScene", 1);
    h.aniDieCatch = one("DieCatch", 1);
  }

  // Starts a run with the hero standing on the ground.
  void StartRun() {
    // The first two ticks let the new components get through their opening frames before ReStart
    // uses them. The 30 after it give the hero half a second to settle on the ground.
    Frames(2);
    Modules::statusGame = StatusGame::play;
    hero->ReStart();
    Frames(30);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(kFrame);
  }
  // The condition is asked after each tick, so at least one tick passes even if it already holds.
  // With a max of 60 it waits up to one second; a max of 0 returns false without asking.
  template <class Pred>
  bool FramesUntil(int max, Pred pred) {
    for (int i = 0; i < max; ++i) {
      world.Tick(kFrame);
      if (pred()) return true;
    }
    return false;
  }
  float X() const { return heroObj->transform().position().x; }
  float Y() const { return heroObj->transform().position().y; }

  // A static obstacle part with its description, on the obstacles' layer.
  bw::GameObject* Obstacle(const bw::Vec3& at, const bw::Vec3& size, TypeBarrier type = TypeBarrier::normal,
                           TypeFalling falling = TypeFalling::front) {
    bw::GameObject* o = world.CreateObject("Obstacle");
    o->SetLayer(bw::Layers::NameToLayer(world::kLayerBarrier));
    o->transform().SetPosition(at);
    // The collider is a unit box, so the scale is the obstacle's size: {1, 2, 1} at y = 1 stands
    // on the ground and reaches y = 2.
    o->transform().SetLocalScale(size);
    o->AddComponent<bw::BoxCollider>();
    auto* info = o->AddComponent<BarrierInformation>();
    info->typeBarrier = type;
    info->typeFalling = falling;
    // The obstacle has a single part, so it is named as its own parent.
    info->parentBarrier = o;
    return o;
  }
  // A panel being destroyed can still hang in the column for a while, so it is left out of the
  // count. Children without the panel component are passed over.
  int PanelCount(TypeItems kind) const {
    int n = 0;
    for (auto& ch : column->children())
      if (auto* p = ch->GetComponent<PanelShowUseItem>(); p && p->codeItemNow == kind && !ch->isDestroying()) ++n;
    return n;
  }
  // Gives the first match in child order, or null when there is none, under the same conditions as
  // PanelCount.
  PanelShowUseItem* Panel(TypeItems kind) const {
    for (auto& ch : column->children())
      if (auto* p = ch->GetComponent<PanelShowUseItem>(); p && p->codeItemNow == kind && !ch->isDestroying()) return p;
    return nullptr;
  }

  // Declared first because the physics world is built on it; members are destroyed in reverse
  // order, so the world also goes last.
  bw::World world{bw::ProgramServices()};
  bw::PhysicsWorld physics{world};
  bw::AnimationSystem animation;
  std::unique_ptr<bw::PrefStore> store;
  // A fixed id gives the same save key in each test.
  bw::FixedDevice device{"runner0001", bw::SystemLanguage::English};
  bw::ScopedServiceFakes services;
  // The rig does not delete these objects; they were created through the world and must not be
  // used after it.
  bw::GameObject* ground = nullptr;
  bw::GameObject* camera = nullptr;
  CameraController* cam = nullptr;
  bw::GameObject* heroObj = nullptr;
  bw::Rigidbody* body = nullptr;
  bw::GameObject* colliderObj = nullptr;
  bw::GameObject* rayPoint = nullptr;
  bw::Animation* anim = nullptr;
  HeroController* hero = nullptr;
  bw::GameObject* column = nullptr;
};

}  // namespace runnertest
