#pragma once
// Field helpers shared by the UI components (not part of the public headers).
#include <memory>
#include <string>
#include <utility>

#include "engine/content/EnumNames.h"
#include "engine/scene/Fields.h"

namespace bw::ui_detail {

// An asset field with an explicit kind name, for asset classes that do not carry one.
template <class T>
FieldRef AssetField(std::shared_ptr<T>& value, const char* kind) {
  using U = std::shared_ptr<T>;
  return FieldRef(AssetSlot{
      &value, kind, [](const void* p) -> std::shared_ptr<Asset> { return *static_cast<const U*>(p); },
      [](void* p, std::shared_ptr<Asset> a) {
        auto t = std::dynamic_pointer_cast<T>(a);
        if (a && !t) return false;
        *static_cast<U*>(p) = std::move(t);
        return true;
      }});
}

// Registers the names content may write for an enum field, at static initialisation.
struct EnumNames {
  EnumNames(const char* component, const char* field, EnumNameTable names) {
    RegisterEnumNames(component, field, std::move(names));
  }
};

inline EnumNameTable TextAnchorNames() {
  return {{"UpperLeft", 0},  {"UpperCenter", 1}, {"UpperRight", 2},  {"MiddleLeft", 3}, {"MiddleCenter", 4},
          {"MiddleRight", 5}, {"LowerLeft", 6},  {"LowerCenter", 7}, {"LowerRight", 8}};
}

// Names for the argument kind of the calls in a component's events.
inline EnumNameTable CallArgumentNames() {
  return {{"None", 0}, {"Int", 1}, {"Float", 2}, {"Bool", 3}, {"String", 4}, {"Object", 5}, {"EventValue", 6}};
}

}  // namespace bw::ui_detail
