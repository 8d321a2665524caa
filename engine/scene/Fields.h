#pragma once
// A component names its tunable fields once, in Fields(FieldVisitor&). The same
// visit serves loading content, copying objects and checking content.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Asset.h"
#include "engine/base/Math.h"
#include "engine/scene/Object.h"

namespace bw {

class GameObject;
class Component;
struct FieldRef;
class FieldVisitor;

// An enum stored as its integer value.
struct EnumRef {
  void* p;
  int (*get)(const void*);
  void (*set)(void*, int);
};

// A handle to a game object or to a component of some type.
struct ObjectRefSlot {
  HandleBase* handle;
  bool wantsGameObject;                   // else a component
  bool (*accepts)(const Object*);         // type check for the target
  const char* typeName;                   // for messages ("GameObject", "Text"...)
};

// A shared asset (sprite, clip, font, prefab data...).
struct AssetSlot {
  void* p;
  const char* kind;
  std::shared_ptr<Asset> (*get)(const void*);
  bool (*set)(void*, std::shared_ptr<Asset>);  // false when the asset has the wrong type
};

struct ListRef {
  void* p;
  std::size_t (*size)(const void*);
  void (*resize)(void*, std::size_t);
  FieldRef (*at)(void*, std::size_t);
};

struct RecordRef {
  void* p;
  void (*fields)(void*, FieldVisitor&);
};

struct FieldRef : std::variant<int*, float*, bool*, std::string*, Vec2*, Vec3*, Vec4*, Color*,
                               glm::quat*, EnumRef, ObjectRefSlot, AssetSlot, ListRef, RecordRef> {
  using variant::variant;
};

// Builds the reference for one field type. Records are types with a member
// `void Fields(FieldVisitor&)`.
template <class T>
FieldRef MakeFieldRef(T& value);

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(std::string_view name, const FieldRef& ref) = 0;

  template <class T>
  void operator()(std::string_view name, T& value) {
    Visit(name, MakeFieldRef(value));
  }
};

namespace detail {
template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using Target = T;
};
}  // namespace detail

// The kind name of an asset class, as content writes it.
template <class T>
constexpr const char* AssetKindOf() {
  static_assert(requires { T::kAssetKind; }, "an asset class names its kind in kAssetKind");
  return T::kAssetKind;
}

template <class T>
FieldRef MakeFieldRef(T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, int> || std::is_same_v<U, float> ||
                std::is_same_v<U, std::string> || std::is_same_v<U, Vec2> ||
                std::is_same_v<U, Vec3> || std::is_same_v<U, Vec4> || std::is_same_v<U, Color> ||
                std::is_same_v<U, glm::quat>) {
    return FieldRef(&value);
  } else if constexpr (std::is_enum_v<U>) {
    return FieldRef(EnumRef{
        &value, [](const void* p) { return static_cast<int>(*static_cast<const U*>(p)); },
        [](void* p, int v) { *static_cast<U*>(p) = static_cast<U>(v); }});
  } else if constexpr (detail::IsHandle<U>::value) {
    using Target = typename detail::IsHandle<U>::Target;
    return FieldRef(ObjectRefSlot{
        &value, std::is_same_v<Target, GameObject>,
        [](const Object* o) { return dynamic_cast<const Target*>(o) != nullptr; },
        Target::kTypeName});
  } else if constexpr (detail::IsSharedPtr<U>::value) {
    using Target = typename detail::IsSharedPtr<U>::Target;
    static_assert(std::is_base_of_v<Asset, Target>, "shared fields must hold assets");
    return FieldRef(AssetSlot{
        &value, AssetKindOf<Target>(),
        [](const void* p) -> std::shared_ptr<Asset> { return *static_cast<const U*>(p); },
        [](void* p, std::shared_ptr<Asset> a) {
          auto t = std::dynamic_pointer_cast<Target>(a);
          if (a && !t) return false;
          *static_cast<U*>(p) = std::move(t);
          return true;
        }});
  } else if constexpr (detail::IsVector<U>::value) {
    static_assert(!std::is_same_v<typename U::value_type, bool>, "use std::vector<int> for flags");
    return FieldRef(ListRef{
        &value, [](const void* p) { return static_cast<const U*>(p)->size(); },
        [](void* p, std::size_t n) { static_cast<U*>(p)->resize(n); },
        [](void* p, std::size_t i) -> FieldRef { return MakeFieldRef((*static_cast<U*>(p))[i]); }});
  } else if constexpr (detail::HasFields<U>) {
    return FieldRef(RecordRef{&value, [](void* p, FieldVisitor& v) { static_cast<U*>(p)->Fields(v); }});
  } else {
    static_assert(sizeof(U) == 0, "this field type cannot be visited");
  }
}

// Lists every field of a record or component in order, for walks that need two at once.
struct NamedField {
  std::string name;
  FieldRef ref;
};
class CollectFields final : public FieldVisitor {
 public:
  void Visit(std::string_view name, const FieldRef& ref) override {
    fields.push_back({std::string(name), ref});
  }
  std::vector<NamedField> fields;
};

}  // namespace bw
