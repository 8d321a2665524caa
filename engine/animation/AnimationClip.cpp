/*
 * Stores keyed tracks and timed events, and turns a play time into part poses. LocalTime first
 * folds an unwrapped time into the clip, then a track's Sample finds the two keys around it and
 * blends them for each channel that has keys. Sampling relies on time order: the key and event
 * adders keep it, while lists filled directly need Finish, which also works out a missing length.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace bw {
namespace {

template <class Key>
void InsertSorted(std::vector<Key>& keys, const Key& key) {
  // A key with the same time as existing ones goes after them, so equal times keep the order they
  // were added in.
  auto at = std::upper_bound(keys.begin(), keys.end(), key.time, [](float t, const Key& k) { return t < k.time; });
  keys.insert(at, key);
}

template <class Key>
void SortByTime(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The two keys around a time and how far between them it lies.
template <class Key>
void Bracket(const std::vector<Key>& keys, float time, const Key*& a, const Key*& b, float& s) {
  // The list must not be empty, which PartTrack::Sample checks for each channel. Times outside the
  // keys hold the nearest end key, and a single key serves for all times.
  if (time <= keys.front().time) {
    a = b = &keys.front();
    s = 0;
    return;
  }
  if (time >= keys.back().time) {
    a = b = &keys.back();
    s = 0;
    return;
  }
  // Here time lies strictly between the first and last key, so hi has a key before it and is never
  // the end. With keys at 1 and 3, time 1.5 gives s = 0.25.
  auto hi = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  b = &*hi;
  a = &*(hi - 1);
  const float span = b->time - a->time;
  s = span > 0 ? (time - a->time) / span : 0;
}

Vec3 SampleVec3(const std::vector<Vec3Key>& keys, float time) {
  const Vec3Key *a, *b;
  float s;
  Bracket(keys, time, a, b, s);
  return a->value + (b->value - a->value) * s;
}

glm::quat SampleQuat(const std::vector<QuatKey>& keys, float time) {
  const QuatKey *a, *b;
  float s;
  Bracket(keys, time, a, b, s);
  return a == b ? a->value : glm::slerp(a->value, b->value, s);
}

template <class Key>
float LastTime(const std::vector<Key>& keys) {
  return keys.empty() ? 0.0f : keys.back().time;
}

}  // namespace

PartTrack& PartTrack::PositionKey(float time, const Vec3& value) {
  InsertSorted(position, Vec3Key{time, value});
  return *this;
}
PartTrack& PartTrack::RotationKey(float time, const glm::quat& value) {
  InsertSorted(rotation, QuatKey{time, value});
  return *this;
}
PartTrack& PartTrack::EulerKey(float time, const Vec3& degrees) {
  InsertSorted(euler, Vec3Key{time, degrees});
  return *this;
}
PartTrack& PartTrack::ScaleKey(float time, const Vec3& value) {
  InsertSorted(scale, Vec3Key{time, value});
  return *this;
}

PartPose PartTrack::Sample(float time) const {
  PartPose p;
  if (!position.empty()) {
    p.hasPosition = true;
    p.position = SampleVec3(position, time);
  }
  // The quaternion is built from the blended angles and not blended itself, so a turn from 0 to
  // 270 degrees passes through 135 and does not take the short way round.
  if (!euler.empty()) {
    p.hasRotation = true;
    p.rotationFromEuler = true;
    p.euler = SampleVec3(euler, time);
    p.rotation = EulerToQuat(p.euler);
  } else if (!rotation.empty()) {
    p.hasRotation = true;
    p.rotation = SampleQuat(rotation, time);
  }
  if (!scale.empty()) {
    p.hasScale = true;
    p.scale = SampleVec3(scale, time);
  }
  return p;
}

float PartTrack::LastKeyTime() const {
  return std::max({LastTime(position), LastTime(rotation), LastTime(euler), LastTime(scale)});
}

void PartTrack::SortKeys() {
  SortByTime(position);
  SortByTime(rotation);
  SortByTime(euler);
  SortByTime(scale);
}

// A parameter left at 0 or empty counts as unset, so a handler cannot be sent an explicit 0.
MessageArg AnimationEvent::Argument() const {
  if (!stringParameter.empty()) return stringParameter;
  if (floatParameter != 0) return floatParameter;
  if (intParameter != 0) return intParameter;
  return {};
}

std::shared_ptr<AnimationClip> AnimationClip::Create(std::string name, float length, WrapMode wrap) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  // A negative length becomes 0, which Finish replaces with the last key or event time.
  clip->length = std::max(0.0f, length);
  clip->wrapMode = wrap;
  return clip;
}

// The returned reference points into the vector, so adding another track can invalidate it.
PartTrack& AnimationClip::Track(std::string_view part) {
  for (auto& t : tracks)
    if (t.part == part) return t;
  tracks.push_back(PartTrack{std::string(part), {}, {}, {}, {}});
  return tracks.back();
}

const PartTrack* AnimationClip::FindTrack(std::string_view part) const {
  for (auto& t : tracks)
    if (t.part == part) return &t;
  return nullptr;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string method, const std::string& stringParameter) {
  AnimationEvent e;
  e.time = time;
  e.method = std::move(method);
  e.stringParameter = stringParameter;
  return AddEvent(std::move(e));
}

AnimationClip& AnimationClip::AddEvent(AnimationEvent event) {
  InsertSorted(events, event);
  return *this;
}

void AnimationClip::Finish() {
  // Sorting must come before the length is worked out, because LastKeyTime reads just the final
  // key of each list.
  for (auto& t : tracks) t.SortKeys();
  SortByTime(events);
  if (length <= 0) {
    float end = 0;
    for (auto& t : tracks) end = std::max(end, t.LastKeyTime());
    for (auto& e : events) end = std::max(end, e.time);
    length = end;
  }
}

float AnimationClip::LocalTime(float time, WrapMode wrap) const {
  if (length <= 0) return 0;
  switch (wrap) {
    case WrapMode::Loop: {
      float t = std::fmod(time, length);
      // fmod keeps the sign of the time, so backwards play needs shifting up: with length 2, -0.5
      // becomes 1.5. Exactly 2 wraps to 0.
      if (t < 0) t += length;
      return t;
    }
    case WrapMode::PingPong: {
      float t = std::fmod(time, 2 * length);
      if (t < 0) t += 2 * length;
      // The second half of the period runs back: with length 2, time 3 gives 1.
      return t <= length ? t : 2 * length - t;
    }
    // Default, Once and ClampForever hold the first or last pose outside the clip.
    default:
      return std::clamp(time, 0.0f, length);
  }
}

}  // namespace bw
