/*
 * Runs a state machine over the controller's states and poses the object with the current state's
 * clip. Advance takes a set trigger first, then adds time, and when a state that does not loop
 * runs out it reports the end and enters the next one, possibly several in one call, before posing
 * once. Handlers may play, disable or destroy this animator in the middle of that, so outside
 * changes bump changes_ and Advance returns when it sees a difference.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"

namespace bw {
namespace {
constexpr float kEndSlack = 1e-5f;
// States of length 0 that lead into each other would go round for ever.
constexpr int kMaxStepsPerAdvance = 32;
// GetCurrentStateName returns a reference, so its empty answer needs an object that outlives the
// call.
const std::string kNoState;
}  // namespace

BW_REGISTER_COMPONENT(Animator)

void Animator::RegisterMethods(MethodBinder<Animator>& m) {
  m.Add("SetTrigger", &Animator::SetTriggerByName)
      .Add("ResetTrigger", &Animator::ResetTriggerByName)
      .Add("Play", &Animator::PlayByName);
}

void Animator::Fields(FieldVisitor& v) {
  v("controller", controller);
  v("clips", clips);
  v("updateMode", updateMode);
  v("speed", speed);
  v("keepStateOnDisable", keepStateOnDisable);
}

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  controller = std::move(c);
  // Dropping the index makes EnsureState enter the new controller's entry state, even if the same
  // controller is set again. Triggers already set are kept.
  current_ = -1;
  ++changes_;
  EnsureState();
}

void Animator::SetTrigger(std::string_view name) {
  // Setting a trigger twice before it is used still counts as one.
  if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
  std::erase_if(triggers_, [&](const std::string& t) { return t == name; });
}

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

const AnimatorStateRecord* Animator::Current() const {
  // The index has meaning just for the controller it was entered with. If the public field is
  // swapped directly, this yields null and EnsureState starts over at the entry state.
  if (!controller || controller.get() != enteredFor_ || current_ < 0 ||
      current_ >= static_cast<int>(controller->states.size()))
    return nullptr;
  return &controller->states[static_cast<std::size_t>(current_)];
}

bool Animator::IsInState(std::string_view name) const {
  const AnimatorStateRecord* s = Current();
  return s && s->name == name;
}

const std::string& Animator::GetCurrentStateName() const {
  const AnimatorStateRecord* s = Current();
  return s ? s->name : kNoState;
}

const AnimationClip* Animator::ClipOf(const AnimatorStateRecord& s) const {
  if (s.clip.empty()) return nullptr;
  for (auto& c : clips)
    if (c && c->name == s.clip) return c.get();
  return nullptr;
}

// A length given on the state wins over its clip's, which lets a state without a clip last a set
// time.
float Animator::LengthOf(const AnimatorStateRecord& s) const {
  if (s.length > 0) return s.length;
  const AnimationClip* c = ClipOf(s);
  return c ? c->length : 0;
}

float Animator::currentStateLength() const {
  const AnimatorStateRecord* s = Current();
  return s ? LengthOf(*s) : 0;
}

float Animator::normalizedTime() const {
  const AnimatorStateRecord* s = Current();
  if (!s) return 0;
  const float len = LengthOf(*s);
  // A state without length reads as finished.
  return len > 0 ? time_ / len : 1;
}

// changes_ is not bumped here, so Advance's own moves between states do not look like outside
// interference.
void Animator::Enter(int index, float time) {
  enteredFor_ = controller.get();
  current_ = index;
  time_ = time;
  ended_ = false;
}

bool Animator::EnsureState() {
  if (Current()) return true;
  if (!controller) return false;
  const int entry = controller->EntryIndex();
  if (entry < 0) return false;
  Enter(entry, 0);
  return true;
}

bool Animator::Play(std::string_view state, float normalized) {
  if (!controller) return false;
  const int i = controller->FindStateIndex(state);
  if (i < 0) return false;
  const float len = LengthOf(controller->states[static_cast<std::size_t>(i)]);
  Enter(i, std::max(0.0f, normalized) * len);
  ++changes_;
  return true;
}

// Needs a current state, which Advance ensures. The first listed transition that is set and has a
// known target wins, and just that trigger is used up; one whose target is unknown stays set.
bool Animator::TakeTrigger() {
  const AnimatorStateRecord* s = Current();
  for (auto& t : s->transitions) {
    if (t.trigger.empty() || !IsTriggerSet(t.trigger)) continue;
    const int to = controller->FindStateIndex(t.to);
    if (to < 0) continue;
    ResetTrigger(t.trigger);
    Enter(to, 0);
    return true;
  }
  return false;
}

void Animator::EngineEnable() { EnsureState(); }

void Animator::EngineDisable() {
  if (keepStateOnDisable) return;
  // The next enable then enters the entry state afresh, and the bump stops an Advance whose
  // handler caused the disabling.
  current_ = -1;
  triggers_.clear();
  ++changes_;
}

void Animator::Advance(float dt) {
  if (!EnsureState()) return;
  Handle<Animator> self(this);
  float remaining = std::max(0.0f, dt);  // seconds of this animator's clock
  for (int step = 0; step < kMaxStepsPerAdvance; ++step) {
    // No time has been spent yet, so the state entered receives all that remains.
    if (TakeTrigger()) continue;
    const AnimatorStateRecord& s = *Current();
    const float rate = std::max(0.0f, speed * s.speed);
    time_ += remaining * rate;
    remaining = 0;
    const float len = LengthOf(s);
    if (s.loop) {
      if (len > 0) time_ = std::fmod(time_, len);
      break;
    }
    if (ended_) {
      // The end has already been reported, so the state waits here until a trigger or Play moves
      // it on.
      time_ = std::min(time_, len);  // held at its end
      break;
    }
    if (time_ < len - kEndSlack) break;
    // The state ends: what ran past its length carries into the next state.
    ended_ = true;
    // At rate 2, a 1 second state at 0.9 given 0.1 seconds reaches 1.1. The 0.1 over is state
    // time, so it is divided by the rate below and 0.05 seconds pass to the next state, which
    // applies its own rate.
    const float over = std::max(0.0f, time_ - len);
    time_ = len;
    // Copies are needed because a handler may replace the controller and leave s dangling.
    const std::string name = s.name;
    const std::string next = s.next;
    const std::string method = s.endMethod;
    const unsigned changes = changes_;
    if (!method.empty()) gameObject().SendMessage(method);
    if (!self || !isActiveAndEnabled() || changes_ != changes) return;
    if (onStateEnd) onStateEnd(*this, name);
    if (!self || !isActiveAndEnabled() || changes_ != changes || !Current()) return;
    const int to = next.empty() ? -1 : controller->FindStateIndex(next);
    // Without a next state the loop ends and the final pose is held.
    if (to < 0) break;
    Enter(to, 0);
    remaining = rate > 0 ? over / rate : 0;
  }
  Pose();
}

void Animator::Pose() {
  const AnimatorStateRecord* s = Current();
  if (!s) return;
  const AnimationClip* c = ClipOf(*s);
  if (!c) return;
  blender_.Clear();
  // Once clamps, so a finished state shows its last pose, where Loop would wrap the full length
  // back to 0.
  blender_.Add(*c, c->LocalTime(time_, s->loop ? WrapMode::Loop : WrapMode::Once), 1);
  blender_.Apply(gameObject(), binder_);
}

}  // namespace bw
