/*
 * Builds a state machine as plain data and answers lookups over it. AddState appends a record, and
 * the chained builders fill in that record through the reference they hand back. States refer to
 * each other by name, so they can be added in any order.
 */
#include "engine/animation/AnimatorController.h"

namespace bw {

AnimatorStateRecord& AnimatorStateRecord::On(std::string trigger, std::string toState) {
  // Transitions keep the order in which they were added, and several may share a trigger.
  transitions.push_back({std::move(trigger), std::move(toState)});
  return *this;
}
AnimatorStateRecord& AnimatorStateRecord::Then(std::string toState) {
  next = std::move(toState);
  return *this;
}
AnimatorStateRecord& AnimatorStateRecord::Calls(std::string method) {
  endMethod = std::move(method);
  return *this;
}
AnimatorStateRecord& AnimatorStateRecord::Clip(std::string clipName) {
  clip = std::move(clipName);
  return *this;
}
AnimatorStateRecord& AnimatorStateRecord::Loop(bool on) {
  loop = on;
  return *this;
}

std::shared_ptr<AnimatorController> AnimatorController::Create(std::string name) {
  auto c = std::make_shared<AnimatorController>();
  c->name = std::move(name);
  return c;
}

AnimatorStateRecord& AnimatorController::AddState(std::string name, float length) {
  AnimatorStateRecord r;
  r.name = std::move(name);
  r.length = length;
  states.push_back(std::move(r));
  // The reference points into the vector, whose growth can move the records, so finish one state's
  // chain before adding the next.
  return states.back();
}

int AnimatorController::FindStateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const AnimatorStateRecord* AnimatorController::FindState(std::string_view name) const {
  const int i = FindStateIndex(name);
  return i < 0 ? nullptr : &states[static_cast<std::size_t>(i)];
}

int AnimatorController::EntryIndex() const {
  if (states.empty()) return -1;
  if (entryState.empty()) return 0;
  // An entry name that matches no state gives -1; it does not fall back to the first state.
  return FindStateIndex(entryState);
}

std::vector<std::string> AnimatorController::UnknownTargets() const {
  std::vector<std::string> out;
  auto check = [&](const std::string& n) {
    if (!n.empty() && FindStateIndex(n) < 0) out.push_back(n);
  };
  check(entryState);
  for (auto& s : states) {
    // Empty names pass the check, since an empty next means the state stays. A bad name used twice
    // is listed twice.
    check(s.next);
    for (auto& t : s.transitions) check(t.to);
  }
  return out;
}

}  // namespace bw
