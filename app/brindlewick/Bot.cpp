#include "app/brindlewick/Bot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/MessageSaveMe.h"
#include "game/pages/PageMainGame.h"
#include "game/runner/HeroController.h"
#include "game/world/BarrierController.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/ItemInformation.h"
#include "game/world/TerrainController.h"

namespace {
// Means "nothing in the way" in FreeRun and "nothing chosen yet" in Steer. As the largest float it
// loses to any real distance in a minimum, and adding a small margin leaves it unchanged.
constexpr float kNone = std::numeric_limits<float>::max();

bool Shown(const bw::GameObject* o) { return o && o->activeInHierarchy(); }

// A negative x tells Tap that there is no button or no rectangle to aim at.
bw::Vec2 CenterOf(bw::GameObject* button) {
  auto* r = button ? button->GetComponent<bw::RectTransform>() : nullptr;
  if (!r) return {-1, -1};
  return r->ScreenRect().center();
}
}  // namespace

void Bot::Tap(long long frame, bw::GameObject* button) {
  const bw::Vec2 p = CenterOf(button);
  if (p.x < 0) return;
  feed_.Touch(frame, bw::TouchAction::Down, p);
  Later(frame + 1, bw::TouchAction::Up, p);
  waitUntil_ = frame + 10;
}

void Bot::Later(long long frame, bw::TouchAction action, bw::Vec2 at) { due_.push_back({frame, action, at}); }

bool Bot::SendDue(long long frame) {
  if (due_.empty()) return false;
  std::size_t sent = 0;
  while (sent < due_.size() && due_[sent].frame <= frame) {
    feed_.Touch(frame, due_[sent].action, due_[sent].at);
    ++sent;
  }
  due_.erase(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(sent));
  return true;
}

bool Bot::CloseAdvert(long long frame, const std::function<bool(const void*, int)>& waited) {
  bw::World* world = bw::World::Current();
  bw::GameObject* advert = world ? world->Find("HouseAdvert") : nullptr;
  if (!Shown(advert)) return false;
  // Its close button answers once the countdown over it has run out; a person reads the
  // advert a moment more and closes it.
  std::vector<bw::Text*> labels;
  advert->GetComponentsInChildren(labels, false);
  bool counting = false;
  for (const bw::Text* t : labels) counting = counting || t->text.rfind("Close in", 0) == 0;
  if (counting) {
    seenWhat_ = nullptr;
    return true;
  }
  if (waited(advert, 30)) Tap(frame, advert->FindDescendant("Close"));
  return true;
}

std::string Bot::Describe() const {
  // How the run stopped, as the hero tells it: the crash clip it plays (front, back, side,
  // caught by the chaser), else off the track.
  std::string how = "off-track";
  if (const HeroController* hero = RunLinks::Hero()) {
    switch (hero->mesAniRunNow) {
      case TypeAniRun::dieFront: how = "front"; break;
      case TypeAniRun::dieBack: how = "back"; break;
      case TypeAniRun::dieBackScene: how = "side"; break;
      case TypeAniRun::dieCatch: how = "caught"; break;
      default: break;
    }
  }
  std::string s = "by " + how + " last " + lastAction + " v " + std::to_string(speed_) + " |";
  for (const Obstacle& o : obstacles_)
    if (o.farZ > -2 && o.nearZ < 30)
      s += " L" + std::to_string(o.lane) + " z" + std::to_string(static_cast<int>(o.nearZ * 10) / 10.0f).substr(0, 5) + ".." +
           std::to_string(o.farZ).substr(0, 5) + " y" + std::to_string(o.bottom).substr(0, 4) + "-" + std::to_string(o.top).substr(0, 4) +
           (o.slow ? "S" : "");
  return s;
}

void Bot::Swipe(long long frame, float dx, float dy) {
  lastAction = std::to_string(frame) + (dx < 0 ? " left" : dx > 0 ? " right" : dy > 0 ? " up" : " down");
  const bw::Vec2 screen = RunLinks::ScreenSize();
  // Start low on the play area, away from the buttons.
  gesture_.start = frame;
  gesture_.from = {screen.x * 0.5f, screen.y * 0.35f};
  gesture_.to = gesture_.from + bw::Vec2(dx * screen.x, dy * screen.y);
  feed_.Touch(frame, bw::TouchAction::Down, gesture_.from);
}

void Bot::Think(long long frame, bool playAgain) {
  // The rest of a tap or a double tap first.
  if (SendDue(frame)) return;
  // A swipe in progress: the move on the next frame, the release on the one after.
  if (gesture_.start >= 0) {
    if (frame == gesture_.start + 1) feed_.Touch(frame, bw::TouchAction::Move, gesture_.to);
    if (frame >= gesture_.start + 2) {
      feed_.Touch(frame, bw::TouchAction::Up, gesture_.to);
      gesture_.start = -1;
    }
    return;
  }
  if (frame < waitUntil_) return;
  PageMainGame* page = PageMainGame::Current();
  if (!page || !Shown(&page->gameObject())) return;

  // What is on the screen, top first. A person takes a moment before answering a box.
  auto waited = [&](const void* what, int frames) {
    if (seenWhat_ != what) {
      seenWhat_ = what;
      seenSince_ = frame;
    }
    return frame - seenSince_ >= frames;
  };
  // An advert covers everything under it.
  if (CloseAdvert(frame, waited)) return;
  if (bw::GameObject* keys = Modules::mesNotEnoughKey.get(); Shown(keys)) {
    if (waited(keys, 20)) Tap(frame, keys->FindDescendant("ButtonClose"));
    return;
  }
  if (bw::GameObject* saveMe = Modules::mesSaveMeBox.get(); Shown(saveMe)) {
    auto* box = saveMe->GetComponent<MessageSaveMe>();
    if (box && box->mesShow && waited(saveMe, 25)) {
      const bool affordable = static_cast<long long>(Modules::totalKey) >= Modules::CostSaveMe();
      Tap(frame, saveMe->FindDescendant(affordable ? "ButtonSaveMe" : "Outside"));
    }
    return;
  }
  if (bw::GameObject* bonus = Modules::bonusFirstBox.get(); Shown(bonus)) {
    if (waited(bonus, 30)) Tap(frame, bonus->FindDescendant("ButtonClose"));
    return;
  }
  if (bw::GameObject* high = Modules::containHighScore.get(); Shown(high)) {
    if (waited(high, 40)) Tap(frame, high->FindDescendant("TapArea"));
    return;
  }
  // The mystery-box page is tapped through (open each box, then go on); the leaderboard
  // page leads back to a run through its Play button.
  if (bw::GameObject* boxes = Modules::containOpenBox.get(); Shown(boxes)) {
    if (waited(boxes, 40)) {
      Tap(frame, boxes->FindDescendant("TapArea"));
      seenSince_ = frame;
    }
    return;
  }
  if (bw::GameObject* board = Modules::containAchievement.get(); Shown(board)) {
    if (playAgain && waited(board, 40)) {
      Tap(frame, board->FindDescendant("ButtonPlay"));
      seenSince_ = frame;
    }
    return;
  }
  if (Modules::statusGame == StatusGame::menu && Shown(page->containUIMenu.get())) {
    // A box the menu opens by itself (rating, sharing, a free reward...) is closed first.
    if (!page->CheckNoMessageShow()) {
      bw::GameObject* boxes = Modules::mesSaveMeBox ? Modules::mesSaveMeBox->parent() : nullptr;
      bw::GameObject* open = nullptr;
      for (int i = 0; boxes && !open && i < boxes->childCount(); ++i)
        if (bw::GameObject* box = boxes->GetChild(i); Shown(box) && Shown(box->FindDescendant("ButtonClose")))
          open = box;
      if (open && waited(open, 30)) Tap(frame, open->FindDescendant("ButtonClose"));
      return;
    }
    if (waited(page->containUIMenu.get(), 30)) Tap(frame, page->containUIMenu->FindDescendant("ButtonPlay"));
    return;
  }
  seenWhat_ = nullptr;
  if (Modules::statusGame == StatusGame::play) {
    if (FollowGuide(frame)) return;
    Steer(frame);
  }
}

bool Bot::FollowGuide(long long frame) {
  bw::GameObject* guide = Modules::panelGameGuide.get();
  if (!Shown(guide)) {
    lastGuide_.clear();
    return false;
  }
  auto* label = RunLinks::ChildText(guide, "TextGuide");
  if (!label) return false;
  const int l = Modules::indexLanguage;
  const std::string& t = label->text;
  if (t == lastGuide_) return false;
  const std::pair<const TextList*, bw::Vec2> moves[] = {{&AllLanguages::playSwipeLeft, {-0.3f, 0}},
                                                         {&AllLanguages::playSwipeRight, {0.3f, 0}},
                                                         {&AllLanguages::playSwipeUp, {0, 0.25f}},
                                                         {&AllLanguages::playSwipeDown, {0, -0.25f}}};
  for (const auto& [text, d] : moves) {
    if (t != (*text)[l]) continue;
    lastGuide_ = t;
    Swipe(frame, d.x, d.y);
    return true;
  }
  if (t == AllLanguages::playUseHoverboard[l]) {
    // A double tap on the play area.
    lastGuide_ = t;
    const bw::Vec2 screen = RunLinks::ScreenSize();
    const bw::Vec2 p{screen.x * 0.5f, screen.y * 0.35f};
    // Two taps a frame apart each (a finger's second press waits a frame anyway).
    feed_.Touch(frame, bw::TouchAction::Down, p);
    Later(frame + 1, bw::TouchAction::Up, p);
    Later(frame + 2, bw::TouchAction::Down, p);
    Later(frame + 3, bw::TouchAction::Up, p);
    waitUntil_ = frame + 10;
    return true;
  }
  if (t == AllLanguages::playUseHoverbike[l] && Modules::containButtonBuy) {
    if (bw::GameObject* button = Modules::containButtonBuy->FindChild("ButtonItemBuy_headStart")) {
      lastGuide_ = t;
      Tap(frame, button);
      return true;
    }
  }
  return false;
}

// Pooled chunks come back with the same parts: they are listed once.
Bot::ChunkParts& Bot::PartsOf(bw::GameObject& chunk) {
  ChunkParts& cp = parts_[&chunk];
  if (cp.listed) return cp;
  cp.listed = true;
  scanBarriers_.clear();
  chunk.GetComponentsInChildren(scanBarriers_, true);
  for (auto* p : scanBarriers_)
    if (auto* col = p->gameObject().GetComponent<bw::Collider>())
      cp.barriers.push_back({bw::Handle<bw::GameObject>(&p->gameObject()), p, col});
  scanItems_.clear();
  chunk.GetComponentsInChildren(scanItems_, true);
  for (auto* p : scanItems_) cp.items.emplace_back(&p->gameObject());
  return cp;
}

void Bot::Scan(long long frame) {
  // A person glances ahead a few times a second, not every frame.
  if (frame - scannedAt_ < 3) return;
  scannedAt_ = frame;
  obstacles_.clear();
  pickups_.clear();
  HeroController* hero = RunLinks::Hero();
  TerrainController* track = RunLinks::Track();
  if (!hero || !track) return;
  // The whole pool at the first look: one first shown late in a run is ready then.
  if (const CreatePoolTerrains* pool = track->poolTerrains.get(); pool && !poolListed_) {
    poolListed_ = true;
    obstacles_.reserve(128);  // more than a look ahead ever sees
    pickups_.reserve(128);
    for (int scene = 0; scene < pool->SceneCount(); ++scene)
      if (const auto* chunks = pool->Pool(scene))
        for (const auto& chunk : *chunks)
          if (chunk) PartsOf(*chunk);
  }
  laneWidth_ = std::max(0.5f, hero->moveLeftRight);
  const bw::Vec3 h = hero->transform().position();
  if (hero->doneJumpHero && !hero->isDown) groundY_ = h.y;
  const float ground = groundY_;
  // The track's speed, from how far its first chunk moved since the last look.
  if (!track->listShowTerrain.empty() && track->listShowTerrain.front()) {
    const bw::GameObject* first = track->listShowTerrain.front().get();
    const float z = first->transform().position().z;
    if (first == lastChunk_) {
      const float moved = lastChunkZ_ - z;
      if (moved > 0) speed_ = 0.8f * speed_ + 0.2f * moved * 60.0f / 3.0f;
    }
    lastChunk_ = first;
    lastChunkZ_ = z;
  }
  for (auto& link : track->listShowTerrain) {
    bw::GameObject* chunk = link.get();
    if (!chunk || !chunk->activeInHierarchy()) continue;
    ChunkParts& cp = PartsOf(*chunk);
    for (const Part& part : cp.barriers) {
      const bw::GameObject* obj = part.obj.get();
      if (!obj || !obj->activeInHierarchy()) continue;
      const bw::Bounds b = part.collider->bounds();
      if (b.max().z < h.z - 0.5f || b.min().z > h.z + 80) continue;
      const int lo = static_cast<int>(std::lround(b.min().x / laneWidth_ + 0.3f));
      const int hi = static_cast<int>(std::lround(b.max().x / laneWidth_ - 0.3f));
      for (int lane = std::max(-1, lo); lane <= std::min(1, std::max(lo, hi)); ++lane)
        obstacles_.push_back({lane, b.min().z - h.z, b.max().z - h.z, b.min().y - ground, b.max().y - ground,
                              part.info->typeBarrier == TypeBarrier::slowSpeed,
                              part.info->typeBarrier == TypeBarrier::neverFall});
    }
    for (const auto& handle : cp.items) {
      const bw::GameObject* item = handle.get();
      if (!item || !item->activeInHierarchy()) continue;
      const bw::Vec3 p = item->transform().position();
      if (p.z < h.z || p.z > h.z + 60 || p.y > ground + 3) continue;
      const auto* info = item->GetComponent<ItemInformation>();
      const bool key = info && info->typeItem == TypeItems::key;
      keysSeen += key ? 1 : 0;
      pickups_.push_back({static_cast<int>(std::lround(p.x / laneWidth_)), p.z - h.z, key});
    }
  }
}

// The ramp must start before the wall and end less than 3 units short of it, or later. For a wall
// at 20, a ramp from 10 to 18 counts and one ending at 16 does not.
bool Bot::Climbable(const Obstacle& wall) const {
  // A ramp that ends where the wall begins takes the hero up onto it.
  for (const Obstacle& r : obstacles_)
    if (r.ramp && r.lane == wall.lane && r.nearZ < wall.nearZ && r.farZ > wall.nearZ - 3) return true;
  return false;
}

// The 1.5 and 1.7 limits are repeated in Steer and have to change together, or Steer may try to
// jump what this treats as a wall.
bool Bot::Blocks(const Obstacle& o) const {
  if (o.ramp) return false;
  const bool jumpable = o.top < 1.5f && !o.slow;
  const bool rollable = o.bottom > 1.7f;
  return !jumpable && !rollable && !Climbable(o);
}

// A blocker alongside the hero counts as distance 0: one reaching from -4 to 12 makes its lane the
// worst choice until its far end has passed.
float Bot::FreeRun(int lane) const {
  float free = kNone;
  for (const Obstacle& o : obstacles_) {
    if (o.lane != lane || o.farZ < 0 || !Blocks(o)) continue;
    free = std::min(free, std::max(0.0f, o.nearZ));
  }
  return free;
}

// Works from the most urgent choice to the least: jump, roll or dodge, then an early lane change,
// then pickups. Each swipe ends the call, so two gestures cannot overlap.
void Bot::Steer(long long frame) {
  HeroController* hero = RunLinks::Hero();
  if (!hero) return;
  Scan(frame);
  const int lane = hero->numberLaneNew;
  // speed_ starts at 0 and the distances below are multiples of v, so without the floor they would
  // all be zero before the first measurement.
  const float v = std::max(speed_, 5.0f);
  const bool moving = !hero->doneMoveLeftRight;
  const bool inAir = !hero->doneJumpHero;

  // The nearest obstacle in the hero's lane.
  const Obstacle* next = nullptr;
  for (const Obstacle& o : obstacles_)
    if (o.lane == lane && o.farZ > 0 && !o.ramp && (o.top > 0.3f) && (!next || o.nearZ < next->nearZ)) next = &o;

  // The factors are seconds of travel. At v 20 the hero reacts from 9 units and jumps or rolls
  // from 5.6; in between, an obstacle that can be jumped or rolled under is left for a later
  // frame.
  const float react = v * 0.45f;
  if (next && next->nearZ < react && !moving) {
    const bool jumpable = next->top < 1.5f && !next->slow;
    const bool rollable = next->bottom > 1.7f;
    const float soon = v * 0.28f;
    if (jumpable && next->nearZ < soon && !inAir) {
      Swipe(frame, 0, 0.25f);
      return;
    }
    if (rollable && next->nearZ < soon && !hero->isDown) {
      Swipe(frame, 0, -0.25f);
      return;
    }
    if (Blocks(*next)) {
      int best = lane;
      float bestFree = FreeRun(lane);
      for (int side : {lane - 1, lane + 1}) {
        if (side < -1 || side > 1) continue;
        const float f = FreeRun(side);
        // The extra unit avoids swapping lanes for next to no gain. When both sides are equally
        // clear the left one wins, being tried first.
        if (f > bestFree + 1) {
          best = side;
          bestFree = f;
        }
      }
      if (best != lane) {
        Swipe(frame, best < lane ? -0.3f : 0.3f, 0);
        return;
      }
    }
  }
  // A wall coming in this lane while a neighbour stays clear for longer: leave early,
  // before trains alongside close the way (some come towards the hero).
  if (!moving) {
    const float here = FreeRun(lane);
    // At v 20 this looks 28 units ahead. With a wall at 15, a neighbour has to be clear for more
    // than 23 units to be worth the change.
    if (here < v * 1.4f) {
      int best = lane;
      float bestFree = here;
      for (int side : {lane - 1, lane + 1})
        if (side >= -1 && side <= 1 && FreeRun(side) > bestFree + v * 0.4f) {
          best = side;
          bestFree = FreeRun(side);
        }
      if (best != lane) {
        Swipe(frame, best < lane ? -0.3f : 0.3f, 0);
        return;
      }
    }
  }
  // No danger close: drift towards the nearest pickups if that lane is clear for a while.
  if (moving || inAir) return;
  // Keys first (they pay for continues), then the nearest coins.
  float best = kNone;
  int want = lane;
  for (const Pickup& p : pickups_) {
    // Scan does not clamp pickup lanes, so those beside the track are dropped here, as are those
    // less than 0.3 seconds away.
    if (p.lane < -1 || p.lane > 1 || p.ahead < v * 0.3f) continue;
    // A key at 40 units costs 8 and so beats a coin at 10.
    const float cost = p.key ? p.ahead * 0.2f : p.ahead;
    if (cost < best) {
      best = cost;
      want = p.lane;
    }
  }
  if (want == lane) return;
  // Moves one lane at a time: from -1 towards 1 it enters 0 first, so that is the lane that must
  // be clear.
  const int step = want < lane ? lane - 1 : lane + 1;
  if (FreeRun(step) > v * 1.5f && FreeRun(lane) > v * 0.6f) Swipe(frame, want < lane ? -0.3f : 0.3f, 0);
}
