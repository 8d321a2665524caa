#pragma once
// A state machine as data: named states, each with a length, moving on triggers or
// when their time ends. Built in code or filled from content through Fields.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/scene/Fields.h"

namespace bw {

struct AnimatorTransition {
  std::string trigger;  // the trigger that takes it
  std::string to;       // the state it goes to
  void Fields(FieldVisitor& v) {
    v("trigger", trigger);
    v("to", to);
  }
};

struct AnimatorStateRecord {
  std::string name;
  // Seconds the state lasts; 0 with a clip takes the clip's length. A state of
  // length 0 ends as soon as it is entered.
  float length = 0;
  float speed = 1;
  // A looping state starts over at its end: it never ends, so it has no end event
  // and no end transition.
  bool loop = false;
  std::string clip;  // a clip of the Animator's list posing the parts through the state
  std::vector<AnimatorTransition> transitions;
  std::string next;       // where the state goes when it ends ("" stays, held at its end)
  std::string endMethod;  // called by name on the object's components when it ends

  // Builders.
  AnimatorStateRecord& On(std::string trigger, std::string toState);
  AnimatorStateRecord& Then(std::string toState);
  AnimatorStateRecord& Calls(std::string method);
  AnimatorStateRecord& Clip(std::string clipName);
  AnimatorStateRecord& Loop(bool on = true);

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("length", length);
    v("speed", speed);
    v("loop", loop);
    v("clip", clip);
    v("transitions", transitions);
    v("next", next);
    v("endMethod", endMethod);
  }
};

class AnimatorController : public Asset {
 public:
  static constexpr const char* kAssetKind = "AnimatorController";
  const char* AssetKind() const override { return kAssetKind; }

  static std::shared_ptr<AnimatorController> Create(std::string name);

  std::string entryState;  // "" takes the first state
  std::vector<AnimatorStateRecord> states;

  // Adds a state (the first added becomes the entry unless one is named). The
  // reference lasts until the next state is added.
  AnimatorStateRecord& AddState(std::string name, float length = 0);
  const AnimatorStateRecord* FindState(std::string_view name) const;
  int FindStateIndex(std::string_view name) const;
  int EntryIndex() const;
  // Names of targets that are not states, for content checks.
  std::vector<std::string> UnknownTargets() const;

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("entry", entryState);
    v("states", states);
  }
};

}  // namespace bw
