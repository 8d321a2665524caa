/*
 * Carries out the calls that content attached to a UI event. InvokeCalls runs each UiCall in
 * order; the call picks its argument, then reaches the target's components by method name, through
 * SendMessage or, when a component type is named, by calling the matching components itself. A
 * call that returns false is logged and the ones after it still run.
 */
#include "engine/ui/UiEvent.h"

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/HandleList.h"

namespace bw {
namespace {

// Follows the base chain, so the name of a base type also finds components derived from it.
bool TypeIsNamed(const ComponentType& type, const std::string& name) {
  for (const ComponentType* t = &type; t; t = t->base)
    if (t->name == name) return true;
  return false;
}

}  // namespace

void UiCall::Fields(FieldVisitor& v) {
  v("target", target);
  v("component", component);
  v("method", method);
  v("argument", argument);
  v("intValue", intValue);
  v("floatValue", floatValue);
  v("boolValue", boolValue);
  v("stringValue", stringValue);
  v("objectValue", objectValue);
}

MessageArg UiCall::Argument(const MessageArg& eventValue) const {
  switch (argument) {
    case CallArgument::Int:
      return intValue;
    case CallArgument::Float:
      return floatValue;
    case CallArgument::Bool:
      return boolValue;
    case CallArgument::String:
      return stringValue;
    case CallArgument::Object:
      return objectValue.get();
    case CallArgument::EventValue:
      return eventValue;
    case CallArgument::None:
    default:
      return {};
  }
}

bool UiCall::Invoke(const MessageArg& eventValue) const {
  GameObject* go = target.get();
  if (!go || go->isDestroying() || method.empty()) return false;
  const MessageArg arg = Argument(eventValue);
  if (component.empty()) return go->SendMessage(method, arg);
  bool any = false;
  // A copy of the list: the call may add or remove components.
  HandleList<Component> matches;
  for (auto& c : go->components())
    if (TypeIsNamed(c->type(), component)) matches.push_back(c.get());
  // CallMethod stands left of the || so that every match is called, even after one has answered.
  matches.ForEachAlive([&](Component& c) { any = c.CallMethod(method, arg) || any; });
  return any;
}

// The reference points into calls, so it holds only until the list next grows or shrinks.
UiCall& UiEventBase::AddCall(GameObject* target, std::string method, std::string component) {
  UiCall call;
  call.target = target;
  call.method = std::move(method);
  call.component = std::move(component);
  calls.push_back(std::move(call));
  return calls.back();
}

void UiEventBase::InvokeCalls(const MessageArg& eventValue) const {
  if (calls.empty()) return;
  const auto copy = calls;
  for (const UiCall& call : copy) {
    if (call.Invoke(eventValue)) continue;
    // Looked up after the call, which may itself have destroyed the target.
    const GameObject* go = call.target.get();
    DebugLog("UI call '" + call.method + "' found no receiver" +
             (go ? " on '" + go->name() + "'" : std::string(" (no target)")));
  }
}

}  // namespace bw
