#pragma once
// The built-in player: it looks at the screen's boxes and pages and at the track ahead of
// the hero (obstacles and pickups by lane) and answers with the taps and swipes a person
// would make, through the input layer. It never changes the game's state itself.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/brindlewick/InputFeed.h"

#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Collider;
}  // namespace bw
class BarrierInformation;
class ItemInformation;

class Bot {
 public:
  explicit Bot(InputFeed& feed) : feed_(feed) {}
  // Decides this frame's input (before the frame runs). `playAgain`: start the next run
  // from the page after a run.
  void Think(long long frame, bool playAgain);

 private:
  struct Obstacle {
    int lane;
    float nearZ, farZ;  // along the track, from the hero
    float bottom, top;  // above the hero's ground
    bool slow;
    bool ramp;  // runs up onto what follows it
  };
  struct Gesture {
    long long start = -1;
    bw::Vec2 from{0, 0}, to{0, 0};
  };
  // A finger down on the button now and up on the next frame, as a person taps.
  void Tap(long long frame, bw::GameObject* button);
  // Touches due on later frames (the second half of a tap, a double tap's second tap).
  void Later(long long frame, bw::TouchAction action, bw::Vec2 at);
  bool SendDue(long long frame);
  // The house advert over the game, if one is on the screen; true while it is handled.
  bool CloseAdvert(long long frame, const std::function<bool(const void*, int)>& waited);
  void Swipe(long long frame, float dx, float dy);
  void Steer(long long frame);
  bool FollowGuide(long long frame);
  void Scan(long long frame);
  // Distance to the first obstacle in the lane that the hero cannot pass by jumping or
  // rolling (a very large number when none).
  float FreeRun(int lane) const;
  bool Blocks(const Obstacle& o) const;
  bool Climbable(const Obstacle& wall) const;

  InputFeed& feed_;
  Gesture gesture_;
  struct Due {
    long long frame;
    bw::TouchAction action;
    bw::Vec2 at;
  };
  std::vector<Due> due_;
  long long waitUntil_ = 0;
  long long seenSince_ = -1;
  const void* seenWhat_ = nullptr;
  std::string lastGuide_;
  std::vector<Obstacle> obstacles_;
  struct Pickup {
    int lane;
    float ahead;
    bool key;
  };
  std::vector<Pickup> pickups_;
 public:
  int keysSeen = 0;
  // What the bot saw and did last (for tracing).
  std::string Describe() const;
  std::string lastAction;
 private:
  struct Part {
    bw::Handle<bw::GameObject> obj;
    const BarrierInformation* info;
    const bw::Collider* collider;
  };
  struct ChunkParts {
    std::vector<Part> barriers;
    std::vector<bw::Handle<bw::GameObject>> items;
    bool listed = false;
  };
  std::map<const bw::GameObject*, ChunkParts> parts_;
  bool poolListed_ = false;
  ChunkParts& PartsOf(bw::GameObject& chunk);
  // Kept between looks, so a look makes no lists of its own.
  std::vector<BarrierInformation*> scanBarriers_;
  std::vector<ItemInformation*> scanItems_;
  long long scannedAt_ = -10;
  float laneWidth_ = 2;
  float groundY_ = 0;
  float speed_ = 0;  // track units per second, measured
  float lastChunkZ_ = 0;
  const bw::GameObject* lastChunk_ = nullptr;
};
