/*
 * Connects the run's logic to the objects of the scene: hero, chaser, track, main page, adverts,
 * animators and input. Callers need not check what exists, because a missing target makes a call
 * do nothing or return a neutral value such as null, false or an empty string. The camera, track
 * and chaser look-ups share the Cached helper, whose static handles belong to one world at a time.
 * TakeBackKey and ForgetBackKey share a stamp that lets one caller per frame use the back key.
 */
#include "game/core/RunLinks.h"

#include <algorithm>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/pages/ButtonItemBuy.h"
#include "game/pages/MessageSaveMe.h"
#include "game/pages/PageMainGame.h"
#include "game/rewards/ADSController.h"
#include "game/rewards/Recorder.h"
#include "game/runner/EnemyController.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerCalls.h"
#include "game/runner/RunnerDisplay.h"
#include "game/world/BarrierController.h"
#include "game/world/HighItemsController.h"
#include "game/world/ItemInformation.h"
#include "game/world/TerrainController.h"

namespace RunLinks {

// Read through the mainCharacter handle on each call and not cached, so a change of character is
// seen at once.
HeroController* Hero() {
  bw::GameObject* hero = Modules::mainCharacter.get();
  return hero ? hero->GetComponent<HeroController>() : nullptr;
}

namespace {
// Look-ups walk the whole scene; keep what was found until it is gone (or inactive).
template <class T, class Find>
T* Cached(bw::Handle<T>& cache, const bw::World*& cachedWorld, Find find) {
  const bw::World* w = bw::World::Current();
  // The handles are static and outlive a world. Dropping them when the current world changes keeps
  // an object of the previous world from being returned.
  if (w != cachedWorld) {
    cache = {};
    cachedWorld = w;
  }
  // An object already marked for destruction counts as gone, so a new search is made even while
  // its handle still resolves.
  if (T* t = cache.get(); t && !t->isDestroying()) return t;
  T* found = w ? find(*w) : nullptr;
  // A failed search stores an empty handle, so a miss is not remembered and the next call searches
  // again.
  cache = bw::Handle<T>(found);
  return found;
}
}  // namespace

bw::GameObject* MainCamera() {
  static bw::Handle<bw::GameObject> cache;
  static const bw::World* in = nullptr;
  bw::GameObject* cam = Cached(cache, in, [](const bw::World& w) { return w.FindWithTag("MainCamera"); });
  // Cached does not look at the active state, so a camera that was switched off is dropped here
  // and searched for afresh. The world needs no null check: Cached returns an object only when
  // there is a current world.
  if (cam && !cam->activeInHierarchy()) {
    cache = {};
    return bw::World::Current()->FindWithTag("MainCamera");
  }
  return cam;
}

TerrainController* Track() {
  static bw::Handle<TerrainController> cache;
  static const bw::World* in = nullptr;
  // The track is the main camera's: another one in the world (a preview, a test's copy) is
  // never taken for it.
  return Cached(cache, in, [](const bw::World& w) -> TerrainController* {
    bw::GameObject* cam = w.FindWithTag("MainCamera");
    return cam ? cam->GetComponent<TerrainController>() : nullptr;
  });
}

namespace {
EnemyController* AnyChaser() {
  static bw::Handle<EnemyController> cache;
  static const bw::World* in = nullptr;
  return Cached(cache, in, [](const bw::World& w) { return w.FindObjectOfType<EnemyController>(); });
}
}  // namespace

// The chaser held by the main page comes first. If the page, its object or the component is
// missing, the search falls through to the first one found in the scene.
EnemyController* Chaser() {
  if (PageMainGame* page = PageMainGame::Current())
    if (bw::GameObject* chaser = page->createEnemyLeft.get())
      if (auto* e = chaser->GetComponent<EnemyController>()) return e;
  return AnyChaser();
}

float HeroGroundNear() {
  HeroController* h = Hero();
  return h ? h->GetGroundNear() : 0.0f;
}

void HeroEndPowerUp(TypeItems item) {
  HeroController* hero = Hero();
  if (!hero) return;
  switch (item) {
    case TypeItems::sneaker: hero->RemovePowerItem(); break;
    case TypeItems::magnet: hero->RemoveMagnetItem(true); break;
    case TypeItems::xpoint: hero->RemoveXPointItem(); break;
    case TypeItems::hoverboard: hero->RemoveSkisItem(true); break;
    // PanelShowUseItem passes whatever item its panel stood for; kinds without a case here leave
    // the hero unchanged.
    default: break;
  }
}

// After a game over the page is reset whatever playNow says; in other states playNow decides, and
// with false nothing happens.
void MainPageBack(bool playNow) {
  PageMainGame* main = PageMainGame::Current();
  if (!main) return;
  if (Modules::statusGame == StatusGame::over)
    main->ResetGame();
  else if (playNow)
    main->CheckTapNow();
}

void MainPageResetGame() {
  if (PageMainGame* page = PageMainGame::Current()) page->ResetGame();
}

// The result tells only whether there was a page to receive the click, not what the click led to.
bool MainPageOnlineClick() {
  PageMainGame* page = PageMainGame::Current();
  if (!page) return false;
  page->ButtonOnlineClick();
  return true;
}

void MainPageClickPlay(bool fromUser) {
  if (PageMainGame* page = PageMainGame::Current()) page->ClickPlayGame(fromUser);
}

void MainPageShowPauseButton() {
  if (PageMainGame* page = PageMainGame::Current())
    if (page->buttonPause) page->buttonPause->SetActive(true);
}

void MainPageHideRunButtons() {
  if (PageMainGame* page = PageMainGame::Current()) Modules::SetShown(page->containUIPlay.get(), false);
}

void MainPageShowKeysNeeded(int need) {
  PageMainGame* page = PageMainGame::Current();
  if (!page) return;
  page->UpdateNeedKeys(need);
  if (bw::Text* t = page->textTotalKeySave.get()) t->text = std::to_string(Modules::totalKey);
}

void StartSaveMeBox(bw::GameObject* box) {
  if (!box) return;
  if (auto* message = box->GetComponent<MessageSaveMe>()) message->StartShowMessage();
}

void LockHeadStartButtons(bw::GameObject* holder, bool locked) {
  if (!holder) return;
  for (auto& button : holder->children()) {
    auto* item = button->GetComponent<ButtonItemBuy>();
    bw::GameObject* lock = button->FindChild("IconLock");
    // Buttons for other items, and those without an "IconLock" child, are passed over, so a mixed
    // row can be handed in whole.
    if (!item || !lock || item->codeItem != "headStart") continue;
    // The lock object itself stays active; its image and its children are switched one by one.
    if (auto* img = lock->GetComponent<bw::Image>()) img->SetEnabled(locked);
    for (auto& c : lock->children()) c->SetActive(locked);
  }
}

void HeroClearPowerUps() {
  if (auto* h = Hero()) h->ResetItemUse();
}

void HeroRestart() {
  if (auto* h = Hero()) h->ReStart();
}

void HeroSetRunning() {
  if (auto* h = Hero()) h->statusHero = StatusHero::run;
}

void ChaserRestart() {
  if (auto* e = AnyChaser()) e->ReStart(false);
}

// HandleReborn uses this to free the hero's surroundings. Obstacles and items are reset and
// deactivated, not destroyed.
void ClearWayAroundHero(float range) {
  bw::GameObject* hero = Modules::mainCharacter.get();
  bw::PhysicsWorld* physics = bw::PhysicsWorld::Current();
  if (!hero || !physics) return;
  const std::vector<bw::Collider*> hits = physics->OverlapSphere(hero->transform().position(), range);
  // Collect first: resetting an obstacle changes the colliders the query returned.
  std::vector<bw::Handle<bw::GameObject>> barriers, items;
  for (bw::Collider* c : hits) {
    bw::GameObject& obj = c->gameObject();
    if (auto* b = obj.GetComponent<BarrierInformation>()) {
      // The collider's object is only a part, so the parent is what gets listed. Two colliders of
      // one barrier list it twice, so ResetBarrier has to tolerate a repeated call.
      if (b->parentBarrier && !b->neverDestroy) barriers.push_back(b->parentBarrier);
    } else if (auto* item = obj.GetComponent<ItemInformation>()) {
      const TypeItems t = item->typeItem;
      // These three kinds stay in place even when they lie within the range.
      if (t != TypeItems::nextGate && t != TypeItems::startTunner && t != TypeItems::endTunner)
        items.push_back(bw::Handle<bw::GameObject>(&obj));
    }
  }
  for (auto& b : barriers) {
    // Handles are tested again at their turn, since resetting an earlier entry may have removed
    // this one.
    if (!b) continue;
    if (auto* ctl = b->GetComponent<BarrierController>()) ctl->ResetBarrier();
    b->SetActive(false);
  }
  for (auto& i : items) {
    if (!i) continue;
    if (auto* info = i->GetComponent<ItemInformation>()) info->ResetItem();
    i->SetActive(false);
  }
}

bool TrackPosition(bw::Vec4& point, std::string& codes) {
  TerrainController* track = Track();
  if (!track) return false;
  point = track->GetPointRunTerrain();
  // The list is emptied before the track fills it again, so codes of an earlier call cannot end up
  // in the copy. When there is no track, point and codes keep what the caller put in them.
  track->listCodeTerrain.clear();
  track->GetListCodeTerrainNow();
  codes = track->listCodeTerrain;
  return true;
}

void ResetRaisedItems() {
  if (bw::GameObject* pool = Modules::poolOthers.get())
    if (auto* items = pool->GetComponent<HighItemsController>()) items->ResetAllItems();
}

void RestartRivalsLoader() {
  // The rivals loader lives on the resources object; it answers "LoadListEnemy" once built.
  if (bw::GameObject* res = Modules::listResources.get()) res->SendMessage("LoadListEnemy");
}

// Through the advert controller, which keeps the interstitial's state and unit id; a
// scene without one shows no interstitial.
void ShowInterstitial() {
  if (ADSController* ads = ADSController::Instance) ads->ShowInterstitial();
}

void ShowInterstitialPreload() {
  if (ADSController* ads = ADSController::Instance) ads->RequestInterstitial(false);
}

bool VideoAvailable() { return Recorder::Instance && Recorder::Instance->isAvailableVideo; }

// An empty string stands both for no board and for a board without the component.
std::string SkisId(bw::GameObject* board) {
  if (!board) return {};
  auto* s = board->GetComponent<SkisController>();
  return s ? s->idSkis : std::string();
}

bool BackKeyPressed() { return bw::CurrentInput().GetKeyDown(bw::Key::Escape); }

namespace {
// The start value -1 differs from the frame 0 that TakeBackKey uses when there is no world, so the
// first press is accepted even then.
long long takenFrame = -1;
const bw::World* takenIn = nullptr;
}  // namespace

// Clears the stamp, so a press already taken in this frame can be taken once more.
void ForgetBackKey() {
  takenFrame = -1;
  takenIn = nullptr;
}

bool TakeBackKey() {
  if (!BackKeyPressed()) return false;
  const bw::World* w = bw::World::Current();
  const long long frame = w ? w->time().frameCount : 0;
  // The first caller in a frame gets the press and later ones get false, so one press does not
  // close two boxes. The world is part of the stamp because another world may be at the same frame
  // number.
  if (takenIn == w && takenFrame == frame) return false;
  takenIn = w;
  takenFrame = frame;
  return true;
}

bw::Vec2 ScreenSize() {
  const bw::Input& in = bw::CurrentInput();
  // Each side is at least 1, so a caller can divide by it.
  return {static_cast<float>(std::max(1, in.ScreenWidth())), static_cast<float>(std::max(1, in.ScreenHeight()))};
}

bool AnimatorUses(bw::GameObject* obj, const char* trigger) {
  auto* a = obj ? obj->GetComponent<bw::Animator>() : nullptr;
  // A disabled or inactive animator counts as not using the trigger, even when its controller
  // lists it.
  if (!a || !a->controller || !a->isActiveAndEnabled()) return false;
  for (auto& state : a->controller->states)
    for (auto& t : state.transitions)
      if (t.trigger == trigger) return true;
  return false;
}

float TimeScale() {
  const bw::World* w = bw::World::Current();
  return w ? w->time().timeScale : 1.0f;
}

void SetTimeScale(float scale) {
  if (bw::World* w = bw::World::Current()) w->time().timeScale = scale;
}

void StartPage(bw::GameObject* container) {
  if (!container) return;
  // This is a direct child found by its name, which need not be the tagged camera that
  // MainCamera() returns.
  if (bw::GameObject* cam = container->FindChild("MainCamera")) cam->SendMessage("CallStart");
}

void Trigger(bw::GameObject* obj, const char* trigger) {
  if (!obj) return;
  if (auto* a = obj->GetComponent<bw::Animator>()) a->SetTrigger(trigger);
}

void ResetTrigger(bw::GameObject* obj, const char* trigger) {
  if (!obj) return;
  if (auto* a = obj->GetComponent<bw::Animator>()) a->ResetTrigger(trigger);
}

void PlayParticle(bw::GameObject* obj) { runner_calls::PlayParticles(obj); }

void StopParticle(bw::GameObject* obj) { runner_calls::StopParticles(obj); }

bw::Text* ChildText(bw::GameObject* obj, const char* name) {
  if (!obj) return nullptr;
  bw::GameObject* child = obj->FindDescendant(name);
  return child ? child->GetComponent<bw::Text>() : nullptr;
}

void SetChildImageEnabled(bw::GameObject* obj, const char* name, bool on) {
  if (!obj) return;
  if (bw::GameObject* child = obj->FindDescendant(name))
    if (auto* img = child->GetComponent<bw::Image>()) img->SetEnabled(on);
}

void DestroyChildren(bw::GameObject* obj) {
  if (!obj) return;
  // The pointers are copied first, so destroying a child cannot disturb the walk over children().
  std::vector<bw::GameObject*> kids;
  for (auto& c : obj->children()) kids.push_back(c.get());
  for (auto* k : kids) k->world().Destroy(k);
}

}  // namespace RunLinks
