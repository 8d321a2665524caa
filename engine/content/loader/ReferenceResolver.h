#pragma once
// References in content, in their four forms:
//   "@Body/Hand"            an object by names from the file's top
//   "@Body/Hand:Collider"   the first component of that type (or a subtype) there
//   "prefab:coin", {"prefab": "coin"}   a prefab's template root (or a fitting component)
//   "Sprite:coin"           an asset through the AssetRegistry
// Assets are filled when read; object references wait until the whole file is built.
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/TreeLoader.h"
#include "engine/content/loader/ContentDocument.h"
#include "engine/scene/Component.h"

namespace bw {
class ContentLibrary;
class GameObject;
}  // namespace bw

namespace bw::loader {

// "@path" or "@path:Type", split into its parts.
struct ObjectPath {
  std::string path;  // without the '@'
  std::string type;  // empty: the object itself
};
ObjectPath SplitObjectPath(std::string_view text);

// Follows names joined by '/' down from a set of objects; null, with the reason, when a
// name is missing, empty or taken by two objects.
GameObject* WalkPath(std::vector<GameObject*> level, std::string_view path, std::string& why);
std::vector<GameObject*> ChildrenOf(const GameObject& g);
Component* FirstComponentOf(const GameObject& g, const ComponentType& type);

class ReferenceResolver {
 public:
  ReferenceResolver(ContentLibrary& library, ContentDocument& doc, TreeLoader::Kind kind)
      : library_(library), doc_(doc), kind_(kind) {}
  ReferenceResolver(const ReferenceResolver&) = delete;
  ReferenceResolver& operator=(const ReferenceResolver&) = delete;

  // An object or component reference in a field of `owner`: the text is checked now, the
  // handle is filled by Resolve (null is none at once).
  void Defer(const ObjectRefSlot& slot, Component* owner, const Json& value);
  // An asset reference, filled at once.
  void FillAsset(const AssetSlot& slot, const Json& value);
  // Fills every waiting reference; paths start from `top`, the file's top-level objects
  // still there (in a prefab, its root).
  void Resolve(const std::vector<GameObject*>& top);
  std::size_t waiting() const { return pending_.size(); }

 private:
  struct PendingRef {
    Handle<Component> owner;  // the field lives in this component
    HandleBase* handle;
    bool wantsGameObject;
    bool (*accepts)(const Object*);
    std::string typeName;
    std::string text;  // "@path[:Type]" or the prefab name
    bool prefab;
    const Json* node;  // the value, for an error
  };
  Object* ResolvePrefab(const PendingRef& r);
  Object* ResolvePath(const PendingRef& r, const std::vector<GameObject*>& top);

  ContentLibrary& library_;
  ContentDocument& doc_;
  TreeLoader::Kind kind_;
  std::vector<PendingRef> pending_;
};

}  // namespace bw::loader
