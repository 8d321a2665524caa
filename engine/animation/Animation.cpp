/*
 * Plays animation clips on a game object, one AnimationState per clip and name. Advance is the
 * frame step: it brings the states in line with the clip list, moves weights and times, fires clip
 * events, blends the poses onto the object and then reports the states that ended. Event and end
 * handlers may call back into the component, even destroy it. So starting, stopping, fading,
 * rewinding or removing states from outside raises playSerial_, and a walk over the states gives
 * up when that number changes under it.
 */
#include "engine/animation/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"

namespace bw {
namespace {
// Float frame steps add up to a hair under a clip's length; this much counts as there.
constexpr float kEndSlack = 1e-5f;
// A huge step over a tiny loop fires at most this many rounds of events.
constexpr int kMaxEventCycles = 64;

bool Loops(WrapMode w) { return w == WrapMode::Loop || w == WrapMode::PingPong; }

// An event due in the current step; at is on the state's unwrapped time line, so hits from several
// rounds of a loop sort correctly.
struct Hit {
  float at;
  const AnimationEvent* event;
};
}  // namespace

BW_REGISTER_COMPONENT(Animation)

float AnimationState::normalizedTime() const {
  const float len = length();
  return len > 0 ? time / len : 0;
}

// Time is never wrapped on a looping state: 2.5 on a clip of length 2 sets time 5, the middle of
// the third round, and normalizedTime gives 2.5 back.
void AnimationState::SetNormalizedTime(float t) { time = t * length(); }

void Animation::RegisterMethods(MethodBinder<Animation>& m) {
  m.Add("Play", &Animation::PlayByName).Add("PlayDefault", &Animation::PlayDefault).Add("Stop", &Animation::StopAll);
}

// The states are not visited, only the list and settings that SyncStates and MakeState build them
// from.
void Animation::Fields(FieldVisitor& v) {
  v("clip", clip);
  v("clips", clips);
  v("playAutomatically", playAutomatically);
  v("wrapMode", wrapMode);
  v("updateMode", updateMode);
  v("endMethod", endMethod);
}

// A wrap mode set on the component wins over the clip's own. It is picked before the clip pointer
// is moved into the state, as c is empty afterwards.
AnimationState& Animation::MakeState(std::shared_ptr<AnimationClip> c, std::string name) {
  auto s = std::make_unique<AnimationState>();
  s->name = std::move(name);
  s->wrapMode = wrapMode != WrapMode::Default ? wrapMode : c->wrapMode;
  s->clip = std::move(c);
  states_.push_back(std::move(s));
  return *states_.back();
}

// The clip list is the truth (content and copies fill it through Fields): every
// clip in it, and the default clip, has a state; states of clips no longer there go.
void Animation::SyncStates() {
  auto listed = [&](const AnimationClip* c) {
    if (c == clip.get()) return true;
    for (auto& k : clips)
      if (k.get() == c) return true;
    return false;
  };
  // A state going away ends whatever Advance is walking the states.
  if (std::erase_if(states_,
                    [&](const std::unique_ptr<AnimationState>& s) { return !s->clip || !listed(s->clip.get()); }))
    ++playSerial_;
  // Looks for the clip, not the name, so a clip that only has a state under another name gets no
  // second one.
  auto ensure = [&](const std::shared_ptr<AnimationClip>& c) {
    if (!c) return;
    for (auto& s : states_)
      if (s->clip == c) return;
    MakeState(c, c->name);
  };
  ensure(clip);
  for (auto& c : clips) ensure(c);
}

AnimationState* Animation::FindState(std::string_view name) {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

// One clip may have several states; the one bearing the clip's own name is preferred, else the
// first found.
AnimationState* Animation::DefaultState() {
  if (!clip) return nullptr;
  AnimationState* any = nullptr;
  for (auto& s : states_) {
    if (s->clip != clip) continue;
    if (s->name == clip->name) return s.get();
    if (!any) any = s.get();
  }
  return any;
}

// A name already used for another clip is taken over: that state is dropped and a new one made.
void Animation::AddClip(std::shared_ptr<AnimationClip> c, std::string name) {
  if (!c) return;
  if (name.empty()) name = c->name;
  if (std::find(clips.begin(), clips.end(), c) == clips.end()) clips.push_back(c);
  SyncStates();
  if (AnimationState* s = FindState(name)) {
    if (s->clip == c) return;
    std::erase_if(states_, [&](const std::unique_ptr<AnimationState>& p) { return p.get() == s; });
    ++playSerial_;
  }
  // The replaced clip may still be listed, and SyncStates then gives it a state again under its
  // own name. FindState takes the first match, so the new state has to be in place before that.
  MakeState(std::move(c), std::move(name));
  SyncStates();
}

void Animation::RemoveClip(std::string_view name) {
  SyncStates();
  AnimationState* s = FindState(name);
  if (!s) return;
  // Holds the clip past the erase, for the comparisons below.
  std::shared_ptr<AnimationClip> c = s->clip;
  std::erase_if(states_, [&](const std::unique_ptr<AnimationState>& p) { return p.get() == s; });
  ++playSerial_;
  // The clip leaves the list once no state plays it.
  for (auto& p : states_)
    if (p->clip == c) return;
  std::erase(clips, c);
  if (clip == c) clip.reset();
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) {
  SyncStates();
  AnimationState* s = FindState(name);
  return s ? s->clip : nullptr;
}

// Counts states, so a clip known under two names counts twice.
int Animation::GetClipCount() {
  SyncStates();
  return static_cast<int>(states_.size());
}

AnimationState* Animation::GetState(std::string_view name) {
  SyncStates();
  return FindState(name);
}

const std::vector<std::unique_ptr<AnimationState>>& Animation::states() {
  SyncStates();
  return states_;
}

// Leaves playSerial_ alone: Advance also stops states that reach their end, and that must not look
// like an interruption. Callers that act from outside raise it themselves.
void Animation::StopState(AnimationState& s) {
  s.enabled = false;
  s.weight = 0;
  s.time = 0;
  s.fading_ = false;
  s.reportedEnd_ = false;
}

void Animation::StartState(AnimationState& s) {
  s.enabled = true;
  // Backward play starts at the end: speed -1 on a length of 2 starts at 2. From 0 it would count
  // as ended in the first step.
  s.time = s.speed < 0 ? s.length() : 0;
  s.reportedEnd_ = false;
}

bool Animation::Play() {
  SyncStates();
  AnimationState* s = DefaultState();
  return s && Play(s->name);
}

bool Animation::Play(std::string_view name) {
  SyncStates();
  AnimationState* target = FindState(name);
  if (!target) return false;
  for (auto& s : states_)
    if (s.get() != target) StopState(*s);
  StartState(*target);
  target->weight = 1;
  target->fading_ = false;
  ++playSerial_;
  return true;
}

bool Animation::CrossFade(std::string_view name, float fadeLength) {
  if (fadeLength <= 0) return Play(name);
  SyncStates();
  AnimationState* target = FindState(name);
  if (!target) return false;
  // A target that is already running keeps its time and weight, and fades on from there.
  if (!target->enabled) {
    StartState(*target);
    target->weight = 0;
  }
  // Each weight moves at its own rate so that all arrive together and the sum holds.
  for (auto& s : states_) {
    if (!s->enabled) continue;
    s->fadeTarget_ = s.get() == target ? 1.0f : 0.0f;
    // Weights 0.6 and 0.4 with a fade of 0.5 s, towards the second: both rates are 1.2 a second,
    // so the sum stays 1 all the way.
    s->fadeRate_ = std::fabs(s->fadeTarget_ - s->weight) / fadeLength;
    s->fading_ = s->fadeRate_ > 0;
    // A state already at weight 0 has nothing to fade, so Advance would never reach the point
    // where it stops faded-out states.
    if (!s->fading_ && s.get() != target) StopState(*s);
  }
  ++playSerial_;
  return true;
}

void Animation::Stop() {
  for (auto& s : states_) StopState(*s);
  ++playSerial_;
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = GetState(name)) StopState(*s);
  ++playSerial_;
}

// Keeps enabled and weight as they are; clearing reportedEnd_ lets a ClampForever state report its
// end again.
void Animation::Rewind() {
  for (auto& s : states_) {
    s->time = s->speed < 0 ? s->length() : 0;
    s->reportedEnd_ = false;
  }
  ++playSerial_;
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = GetState(name)) {
    s->time = s->speed < 0 ? s->length() : 0;
    s->reportedEnd_ = false;
  }
  ++playSerial_;
}

bool Animation::IsPlaying(std::string_view name) {
  AnimationState* s = GetState(name);
  return s && s->enabled;
}

// A ClampForever state stays enabled at its end and a fading one until its weight is 0, so both
// count as playing.
bool Animation::isPlaying() {
  SyncStates();
  for (auto& s : states_)
    if (s->enabled) return true;
  return false;
}

void Animation::Start() {
  // A clip started by other code before Start is left running.
  if (playAutomatically && !isPlaying()) Play();
}

void Animation::EngineEnable() {
  // The first time waits for Start, so clips set up after the component was added count.
  if (hasStarted() && playAutomatically) Play();
}

// Sends the events passed between two unwrapped times, in playing order. Returns false if a
// handler destroyed the component or raised playSerial_; the caller must then not touch the state
// again.
bool Animation::FireEvents(AnimationState& s, float from, float to) {
  const std::shared_ptr<AnimationClip> keep = s.clip;  // a call may drop the state
  const AnimationClip& c = *keep;
  if (c.events.empty() || from == to) return true;
  const bool forward = to > from;
  const float len = c.length;
  const WrapMode wrap = s.effectiveWrap();
  std::vector<Hit> hits;
  // The start is included and the end left out, so an event on the border of two steps fires once,
  // in the later one.
  auto inRange = [&](float u) { return forward ? (u >= from && u < to) : (u <= from && u > to); };
  if (Loops(wrap) && len > 0) {
    // With length 1 and period 2, a ping-pong event at 0.25 is hit at 0.25 and 1.75. Events at 0
    // or at the full length have no separate mirrored moment.
    const float period = wrap == WrapMode::PingPong ? 2 * len : len;
    const float lo = std::min(from, to), hi = std::max(from, to);
    // On a loop of length 1, a step from 0.9 to 1.2 covers rounds 0 and 1, and an event at 0.1 is
    // hit at 1.1.
    const long long k0 = static_cast<long long>(std::floor(lo / period));
    const long long k1 = std::min(static_cast<long long>(std::floor(hi / period)), k0 + kMaxEventCycles);
    for (long long k = k0; k <= k1; ++k) {
      const float base = static_cast<float>(k) * period;
      for (auto& e : c.events) {
        if (inRange(base + e.time)) hits.push_back({base + e.time, &e});
        // On the way back a ping-pong passes each event again, mirrored.
        if (wrap == WrapMode::PingPong && e.time > 0 && e.time < len && inRange(base + period - e.time))
          hits.push_back({base + period - e.time, &e});
      }
    }
  } else {
    // The step that reaches the end also takes the events lying on it: from 0.9 to 1.0 on a length
    // of 1, an event at 1 is outside the half-open range.
    const bool ended = forward ? to >= len - kEndSlack : to <= kEndSlack;
    for (auto& e : c.events) {
      const bool atEnd = ended && (forward ? (e.time >= from && e.time <= len) : (e.time <= from && e.time >= 0));
      if (inRange(e.time) || atEnd) hits.push_back({e.time, &e});
    }
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [&](const Hit& a, const Hit& b) { return forward ? a.at < b.at : a.at > b.at; });
  Handle<Animation> self(this);
  const unsigned serial = playSerial_;
  for (auto& h : hits) {
    gameObject().SendMessage(h.event->method, h.event->Argument());
    if (!self || isDestroying() || playSerial_ != serial) return false;
  }
  return true;
}

void Animation::ReportEnd(const std::string& stateName) {
  Handle<Animation> self(this);
  if (onClipEnd) onClipEnd(*this, stateName);
  // The callback may have destroyed the component, so this comes before any member is read again.
  if (!self || isDestroying()) return;
  if (!endMethod.empty()) gameObject().SendMessage(endMethod, stateName);
}

void Animation::Advance(float dt) {
  SyncStates();
  Handle<Animation> self(this);
  // Read after SyncStates, which may itself raise the number.
  const unsigned serial = playSerial_;
  // The names of the states that ended, reported after the pose is applied. The list is
  // the spare one kept from the last frame (its names keep their storage too); it is
  // handed back only if this animation is still there afterwards.
  std::vector<std::string> ended = std::move(spareEnded_);
  // Only the first endedCount names belong to this frame; any after them are left over from
  // earlier ones.
  std::size_t endedCount = 0;
  auto noteEnd = [&](const std::string& name) {
    if (endedCount < ended.size())
      ended[endedCount] = name;
    else
      ended.push_back(name);
    ++endedCount;
  };
  blender_.Clear();
  // Goes by index because a handler may add a state and make the vector grow; s stays valid, as
  // each state is a separate heap object.
  for (std::size_t i = 0; i < states_.size(); ++i) {
    AnimationState& s = *states_[i];
    if (!s.enabled || !s.clip) continue;
    if (s.fading_) {
      const float step = s.fadeRate_ * std::fabs(dt);
      if (s.weight < s.fadeTarget_)
        s.weight = std::min(s.fadeTarget_, s.weight + step);
      else
        s.weight = std::max(s.fadeTarget_, s.weight - step);
      // The exact comparison works because min and max above stop the weight right on its target.
      if (s.weight == s.fadeTarget_) {
        s.fading_ = false;
        if (s.fadeTarget_ <= 0) {
          StopState(s);
          continue;
        }
      }
    }
    const float from = s.time;
    s.time += dt * s.speed;
    if (!FireEvents(s, from, s.time)) return;
    if (!self) return;
    if (playSerial_ != serial) {
      spareEnded_ = std::move(ended);
      return;
    }
    const float len = s.length();
    const WrapMode wrap = s.effectiveWrap();
    const bool atEnd = s.speed >= 0 ? s.time >= len - kEndSlack : s.time <= kEndSlack;
    if (wrap == WrapMode::Once && atEnd) {
      // The last pose stays on the parts; the clip rewinds and stops.
      blender_.Add(*s.clip, s.speed >= 0 ? len : 0, s.weight);
      // Name and pose are taken before StopState clears the weight and time.
      noteEnd(s.name);
      StopState(s);
      continue;
    }
    // Time runs on past the end here, so atEnd holds frame after frame; the flag keeps it to one
    // report.
    if (wrap == WrapMode::ClampForever && atEnd && !s.reportedEnd_) {
      s.reportedEnd_ = true;
      noteEnd(s.name);
    }
    blender_.Add(*s.clip, s.clip->LocalTime(s.time, wrap), s.weight);
  }
  if (!blender_.empty()) blender_.Apply(gameObject(), binder_);
  // The names are copies, so a handler may remove states. One that starts another clip does not
  // hold back the remaining reports.
  for (std::size_t i = 0; i < endedCount; ++i) {
    ReportEnd(ended[i]);
    if (!self || isDestroying()) return;
  }
  spareEnded_ = std::move(ended);
}

// Applies the pose for the present times and weights, without moving time or firing events.
void Animation::Sample() {
  SyncStates();
  blender_.Clear();
  for (auto& s : states_)
    if (s->enabled && s->clip) blender_.Add(*s->clip, s->clip->LocalTime(s->time, s->effectiveWrap()), s->weight);
  if (!blender_.empty()) blender_.Apply(gameObject(), binder_);
}

}  // namespace bw
