#pragma once
// Calls by name. Each component class has one method table; it serves delayed calls,
// repeating calls, messages, animation events and button bindings alike.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace bw {

class Component;
class GameObject;

// The one argument a message may carry.
using MessageArg = std::variant<std::monostate, int, float, bool, std::string, GameObject*, Component*>;

namespace detail {
template <class A>
A ConvertArg(const MessageArg& arg) {
  using U = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<U, int> || std::is_same_v<U, float> || std::is_same_v<U, bool>) {
    if (auto p = std::get_if<int>(&arg)) return static_cast<U>(*p);
    if (auto p = std::get_if<float>(&arg)) return static_cast<U>(*p);
    if (auto p = std::get_if<bool>(&arg)) return static_cast<U>(*p);
    return U{};
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (auto p = std::get_if<std::string>(&arg)) return *p;
    return U{};
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_pointer_t<U>;
    if constexpr (std::is_base_of_v<GameObject, P> || std::is_same_v<P, GameObject>) {
      if (auto p = std::get_if<GameObject*>(&arg)) return *p;
    } else {
      if (auto p = std::get_if<Component*>(&arg)) return dynamic_cast<U>(*p);
    }
    return nullptr;
  } else {
    static_assert(sizeof(U) == 0, "unsupported message argument type");
  }
}
}  // namespace detail

class MethodTable {
 public:
  using Invoker = std::function<void(Component&, const MessageArg&)>;

  void Add(std::string name, Invoker invoker) { methods_[std::move(name)] = std::move(invoker); }
  // Looked up by the caller's text as it is: no string is built per call. The address
  // stays valid as long as the table (the class's type lives as long as the program).
  const Invoker* Find(std::string_view name) const {
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return methods_.size(); }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Invoker, NameHash, std::equal_to<>> methods_;
};

// What a class's RegisterMethods receives: binds names to its member functions
// taking no argument or one.
template <class T>
class MethodBinder {
 public:
  explicit MethodBinder(MethodTable& table) : table_(table) {}

  MethodBinder& Add(std::string name, void (T::*fn)()) {
    table_.Add(std::move(name), [fn](Component& c, const MessageArg&) { (static_cast<T&>(c).*fn)(); });
    return *this;
  }
  template <class A>
  MethodBinder& Add(std::string name, void (T::*fn)(A)) {
    table_.Add(std::move(name), [fn](Component& c, const MessageArg& arg) {
      (static_cast<T&>(c).*fn)(detail::ConvertArg<A>(arg));
    });
    return *this;
  }

 private:
  MethodTable& table_;
};

}  // namespace bw
