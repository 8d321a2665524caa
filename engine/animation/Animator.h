#pragma once
// The state animator of boxes and pages: runs an AnimatorController, moving between
// states on triggers ("TriOpen", "TriClose"...) and when a state's time ends.
//
// Triggers are looked at once per frame, when the animator advances: a trigger set
// now moves the state on the next advance. A trigger that no transition of the
// current state uses stays set until a later state uses it or ResetTrigger clears it.
// Switching the animator (or its object) off forgets the state and the triggers
// unless keepStateOnDisable; switched on again it starts in the entry state.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/Pose.h"
#include "engine/animation/UpdateMode.h"
#include "engine/scene/Component.h"

namespace bw {

class Animator : public Component {
  BW_COMPONENT(Animator, Component)

 public:
  std::shared_ptr<AnimatorController> controller;
  std::vector<std::shared_ptr<AnimationClip>> clips;  // what the states' clip names refer to
  UpdateMode updateMode = UpdateMode::Normal;
  float speed = 1;
  bool keepStateOnDisable = false;
  // After a state's end method was called, with the state's name.
  std::function<void(Animator&, const std::string&)> onStateEnd;

  // Takes another controller and starts in its entry state.
  void SetController(std::shared_ptr<AnimatorController> c);

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  bool IsInState(std::string_view name) const;
  // "" before the animator has a state.
  const std::string& GetCurrentStateName() const;
  // Seconds into the current state, and that over its length (1 for a state of
  // length 0; a held state stays at 1; a looping one goes round 0..1).
  float stateTime() const { return time_; }
  float normalizedTime() const;
  // The current state's length: its own, or its clip's.
  float currentStateLength() const;

  // Jumps to a state at a point of it, as if entered there; false if there is none.
  bool Play(std::string_view state, float normalizedTime = 0);

  // Moves the current state on by dt seconds of its clock (times speed), taking
  // transitions and calling end methods on the way. The animation system calls this.
  void Advance(float dt);

  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<Animator>& m);

 protected:
  // Engine hooks, so a subclass's OnEnable or OnDisable cannot skip them.
  void EngineEnable() override;
  void EngineDisable() override;

 private:
  const AnimatorStateRecord* Current() const;
  float LengthOf(const AnimatorStateRecord& s) const;
  const AnimationClip* ClipOf(const AnimatorStateRecord& s) const;
  void Enter(int index, float time);
  bool EnsureState();
  // Takes the first transition of the current state whose trigger is set.
  bool TakeTrigger();
  void Pose();
  void SetTriggerByName(std::string name) { SetTrigger(name); }
  void ResetTriggerByName(std::string name) { ResetTrigger(name); }
  void PlayByName(std::string name) { Play(name); }

  const AnimatorController* enteredFor_ = nullptr;  // a controller swapped under us starts over
  int current_ = -1;
  float time_ = 0;
  bool ended_ = false;
  unsigned changes_ = 0;  // bumped when calls from outside move the state
  std::vector<std::string> triggers_;
  PartBinder binder_;
  PoseBlender blender_;
};

}  // namespace bw
