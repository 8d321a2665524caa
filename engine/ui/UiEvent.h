#pragma once
// What a button press or a value change calls: the calls content wrote (a method by
// name on a target object, through the same method tables as messages and delayed
// calls) and the functions code added.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Fields.h"
#include "engine/scene/Methods.h"
#include "engine/scene/Object.h"

namespace bw {

class GameObject;

// The argument a call passes: a fixed one, none, or the event's own value (a
// slider's number, a field's text).
enum class CallArgument { None = 0, Int = 1, Float = 2, Bool = 3, String = 4, Object = 5, EventValue = 6 };

struct UiCall {
  Handle<GameObject> target;
  std::string component;  // type name (or a base's); empty sends to every component of the target
  std::string method;
  CallArgument argument = CallArgument::None;
  int intValue = 0;
  float floatValue = 0;
  bool boolValue = false;
  std::string stringValue;
  Handle<GameObject> objectValue;

  void Fields(FieldVisitor& v);
  MessageArg Argument(const MessageArg& eventValue) const;
  // False when the target is gone or nothing on it has the method.
  bool Invoke(const MessageArg& eventValue) const;
};

class UiEventBase {
 public:
  std::vector<UiCall> calls;

  void Fields(FieldVisitor& v) { v("calls", calls); }
  // Adds a call by name, as content would.
  UiCall& AddCall(GameObject* target, std::string method, std::string component = {});

 protected:
  // Works on a copy, so a call may change the list (or destroy its owner) safely.
  void InvokeCalls(const MessageArg& eventValue) const;
};

namespace detail {
template <class T>
MessageArg OneEventArg(const T& value) {
  if constexpr (std::is_constructible_v<MessageArg, const T&>)
    return MessageArg(value);
  else
    return {};
}
template <class... A>
MessageArg EventArg(const A&... a) {
  if constexpr (sizeof...(A) == 1)
    return OneEventArg(a...);
  else
    return {};
}
}  // namespace detail

template <class... A>
class UiEvent : public UiEventBase {
 public:
  using Listener = std::function<void(A...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener fn) {
    listeners_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Content's calls first, then the functions, each in the order added.
  void Invoke(A... a) const {
    InvokeCalls(detail::EventArg(a...));
    auto copy = listeners_;
    for (auto& e : copy)
      if (e.fn) e.fn(a...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

}  // namespace bw
