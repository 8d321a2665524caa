#pragma once
// Keyframed poses of a model's parts over time, and events at times on the way.
// Parts are named as the child objects they move; "" is the animated object itself.
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Methods.h"

namespace bw {

// How a clip carries on past its end. Default takes the player's or clip's choice
// and reads as Once. Content stores the number.
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 3, ClampForever = 4 };

struct Vec3Key {
  float time = 0;
  Vec3 value{0, 0, 0};
  void Fields(FieldVisitor& v) {
    v("time", time);
    v("value", value);
  }
};

struct QuatKey {
  float time = 0;
  glm::quat value{1, 0, 0, 0};
  void Fields(FieldVisitor& v) {
    v("time", time);
    v("value", value);
  }
};

// What a track says about one part at one time; channels without keys are left alone.
struct PartPose {
  bool hasPosition = false;
  bool hasRotation = false;
  bool rotationFromEuler = false;  // euler holds the angles the rotation came from
  bool hasScale = false;
  Vec3 position{0, 0, 0};
  glm::quat rotation{1, 0, 0, 0};
  Vec3 euler{0, 0, 0};
  Vec3 scale{1, 1, 1};
};

// The keys of one part. Keys are kept sorted by time; values between keys are
// linear (rotations by slerp, Euler angles per axis so swings past 180 degrees keep
// their direction). Euler keys win over quaternion keys when a track has both.
struct PartTrack {
  std::string part;
  std::vector<Vec3Key> position;
  std::vector<QuatKey> rotation;
  std::vector<Vec3Key> euler;  // degrees
  std::vector<Vec3Key> scale;

  PartTrack& PositionKey(float time, const Vec3& value);
  PartTrack& RotationKey(float time, const glm::quat& value);
  PartTrack& EulerKey(float time, const Vec3& degrees);
  PartTrack& ScaleKey(float time, const Vec3& value);

  PartPose Sample(float time) const;
  float LastKeyTime() const;
  // Sorts keys that content loaded in any order.
  void SortKeys();

  void Fields(FieldVisitor& v) {
    v("part", part);
    v("position", position);
    v("rotation", rotation);
    v("euler", euler);
    v("scale", scale);
  }
};

// A method called by name, through the animated object's components, when the clip
// passes the time. The argument is the string if it is set, else the float if it is
// not 0, else the int if it is not 0, else none.
struct AnimationEvent {
  float time = 0;
  std::string method;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;

  MessageArg Argument() const;
  void Fields(FieldVisitor& v) {
    v("time", time);
    v("method", method);
    v("string", stringParameter);
    v("float", floatParameter);
    v("int", intParameter);
  }
};

class AnimationClip : public Asset {
 public:
  static constexpr const char* kAssetKind = "AnimationClip";
  const char* AssetKind() const override { return kAssetKind; }

  static std::shared_ptr<AnimationClip> Create(std::string name, float length, WrapMode wrap = WrapMode::Default);

  float length = 0;  // seconds
  WrapMode wrapMode = WrapMode::Default;
  std::vector<PartTrack> tracks;
  std::vector<AnimationEvent> events;  // kept sorted by time

  // The track of a part, added when missing.
  PartTrack& Track(std::string_view part);
  const PartTrack* FindTrack(std::string_view part) const;
  AnimationClip& AddEvent(float time, std::string method, const std::string& stringParameter = {});
  AnimationClip& AddEvent(AnimationEvent event);
  // Sorts keys and events after loading; a length of 0 becomes the last key or event time.
  void Finish();

  // Where in the clip an unwrapped play time falls under a wrap mode.
  float LocalTime(float time, WrapMode wrap) const;

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("length", length);
    v("wrapMode", wrapMode);
    v("tracks", tracks);
    v("events", events);
  }
};

}  // namespace bw
