#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Fields.h"
#include "engine/scene/Methods.h"
#include "engine/scene/Object.h"

namespace bw {

class GameObject;
class Transform;
class World;
class Routine;
struct Collision;
class Collider;

// The per-frame calls a class overrides; the world calls only those.
enum FrameCall : unsigned {
  kFixedUpdateCall = 1u << 0,
  kUpdateCall = 1u << 1,
  kLateUpdateCall = 1u << 2,
};

// Everything the engine knows of a component class: its name (as content writes it),
// how to make one, its base class, its method table and the frame calls it overrides.
struct ComponentType {
  std::string name;
  const ComponentType* base = nullptr;
  std::unique_ptr<Component> (*create)() = nullptr;  // null for abstract classes
  MethodTable methods;
  unsigned frameCalls = 0;  // FrameCall bits

  // Looks the method up in this class, then in its bases.
  const MethodTable::Invoker* FindMethod(std::string_view method) const;
  bool IsA(const ComponentType& other) const;
};

// All component classes by name, for content loading and the checker.
class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  void Add(const ComponentType& type);
  const ComponentType* Find(std::string_view name) const;
  std::vector<const ComponentType*> All() const;

 private:
  std::vector<const ComponentType*> types_;
};

struct ComponentRegistrar {
  explicit ComponentRegistrar(const ComponentType& (*type)()) { ComponentRegistry::Get().Add(type()); }
};

class Component : public Object {
 public:
  static constexpr const char* kTypeName = "Component";
  ~Component() override;

  virtual const ComponentType& type() const = 0;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  // Destroy was called; the object goes at the end of the frame.
  bool isDestroying() const { return destroying_; }
  bool hasStarted() const { return started_; }

  // Lifecycle, called by the world in this order: Awake and OnEnable when the object
  // first becomes active, Start before the first update, then FixedUpdate per fixed
  // step, Update, LateUpdate per frame; OnDisable and OnDestroy at the end.
  // FixedUpdate, Update and LateUpdate are called only for classes that override them
  // (found from the class's BW_COMPONENT, which every class that overrides one needs),
  // and only while active and enabled.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  // Engine components join their systems here, just before OnEnable, and leave just after
  // OnDisable; a game class that overrides OnEnable without calling its base cannot skip them.
  virtual void EngineEnable() {}
  virtual void EngineDisable() {}

 public:

  // Contacts and triggers, from the physics world.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  // The tunable fields, once; see Fields.h.
  virtual void Fields(FieldVisitor&) {}

  // Calls by name through the class's method table.
  bool CallMethod(std::string_view method, const MessageArg& arg = {});
  bool HasMethod(std::string_view method) const { return type().FindMethod(method) != nullptr; }
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view method) const;
  // To every component of this object that has the method.
  bool SendMessage(std::string_view method, const MessageArg& arg = {});

  // Timed routines end with their owner (destroyed, or its object deactivated).
  int StartCoroutine(Routine routine);
  void StopCoroutine(int id);
  void StopAllCoroutines();

  template <class T>
  T* GetComponent() const;

 private:
  friend class GameObject;
  friend class World;
  friend class DelayedCalls;  // counts the calls waiting for this component
  void DeliverEnable();
  void DeliverDisable();
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;   // OnEnable delivered and OnDisable not yet
  bool destroying_ = false;
  bool inFrameLists_ = false;
  bool startQueued_ = false;       // in the world's list of pending Starts
  std::size_t registryIndex_ = 0;  // place in the world's list, for a removal without a search
  std::uint64_t creation_ = 0;     // the world's creation order, which frame calls follow
  int pendingInvokes_ = 0;         // delayed calls queued for this component
};

template <class T>
ComponentType MakeComponentType(const char* name, const ComponentType& (*base)()) {
  ComponentType t;
  t.name = name;
  t.base = base ? &base() : nullptr;
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  }
  // &T::Update names the class that last declared it: Component itself when none did.
  using Plain = void (Component::*)();
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Plain>) t.frameCalls |= kFixedUpdateCall;
  if constexpr (!std::is_same_v<decltype(&T::Update), Plain>) t.frameCalls |= kUpdateCall;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Plain>) t.frameCalls |= kLateUpdateCall;
  if constexpr (requires(MethodBinder<T>& b) { T::RegisterMethods(b); }) {
    MethodBinder<T> binder(t.methods);
    T::RegisterMethods(binder);
  }
  return t;
}

namespace detail {
template <class T>
const ComponentType& (*BaseTypeOf())() {
  if constexpr (std::is_same_v<T, Component>) {
    return nullptr;
  } else {
    return &T::StaticType;
  }
}
}  // namespace detail

}  // namespace bw

// Inside a component class: BW_COMPONENT(ClassName, BaseClass)
#define BW_COMPONENT(Class, Base)                                          \
 public:                                                                   \
  using Super = Base;                                                      \
  [[maybe_unused]] static constexpr const char* kTypeName = #Class;        \
  static const ::bw::ComponentType& StaticType();                          \
  const ::bw::ComponentType& type() const override { return StaticType(); }

// In the class's .cpp file, in the class's namespace: registers it by name.
#define BW_REGISTER_COMPONENT(Class)                                            \
  BW_DEFINE_COMPONENT_TYPE(Class)                                               \
  static const ::bw::ComponentRegistrar bw_component_registrar_##Class(&Class::StaticType);

// For abstract bases that content never names: a type without registration.
#define BW_DEFINE_COMPONENT_TYPE(Class)                                                  \
  const ::bw::ComponentType& Class::StaticType() {                                       \
    static const ::bw::ComponentType type =                                              \
        ::bw::MakeComponentType<Class>(#Class, ::bw::detail::BaseTypeOf<Class::Super>()); \
    return type;                                                                         \
  }
