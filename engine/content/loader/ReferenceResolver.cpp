/*
 * Turns the references written in content into live pointers, in two stages. Defer checks the form
 * of an object reference and queues it, because its target may not be built yet; Resolve later
 * looks up each queued entry through ResolvePrefab or ResolvePath and writes the handle. Asset
 * references skip the queue, as the registry can answer at once. A queued entry keeps raw pointers
 * to the handle and to the JSON value, so the document and the field's storage must stay in place
 * until Resolve has run. A reference that fails is reported in the document's errors and the rest
 * go on.
 */
#include "engine/content/loader/ReferenceResolver.h"

#include <memory>

#include "engine/content/AssetRegistry.h"
#include "engine/content/ContentLibrary.h"
#include "engine/scene/GameObject.h"

namespace bw::loader {
namespace {

std::string TypeNameOf(const Object* o) {
  if (auto* c = dynamic_cast<const Component*>(o)) return c->type().name;
  return "GameObject";
}

// A direct child by name; two of that name make the path ambiguous.
GameObject* ChildNamed(const std::vector<GameObject*>& among, std::string_view name, std::string& why) {
  GameObject* found = nullptr;
  for (GameObject* g : among) {
    // An object being destroyed is passed over, so it neither matches nor makes a living one of
    // the same name ambiguous.
    if (g->name() != name || g->isDestroying()) continue;
    if (found) {
      why = "two objects are named " + Quote(name);
      return nullptr;
    }
    found = g;
  }
  if (!found) why = "no object named " + Quote(name);
  return found;
}

// Takes the first in component order that passes `accepts`, so when two fit the earlier one wins.
Component* FirstAccepted(const GameObject& g, bool (*accepts)(const Object*)) {
  for (auto& c : g.components())
    if (!c->isDestroying() && accepts(c.get())) return c.get();
  return nullptr;
}

}  // namespace

ObjectPath SplitObjectPath(std::string_view text) {
  // Drops the '@' without looking at it, so the text must not be empty. "@Body/Hand:Collider"
  // gives path "Body/Hand" and type "Collider"; "@" gives two empty parts.
  text.remove_prefix(1);
  ObjectPath p;
  // The type follows a ':' after the last name (names cannot hold one).
  const std::size_t lastSlash = text.rfind('/');
  const std::size_t colon = text.find(':', lastSlash == std::string_view::npos ? 0 : lastSlash);
  if (colon == std::string_view::npos) {
    p.path = std::string(text);
  } else {
    p.path = std::string(text.substr(0, colon));
    p.type = std::string(text.substr(colon + 1));
  }
  return p;
}

std::vector<GameObject*> ChildrenOf(const GameObject& g) {
  std::vector<GameObject*> out;
  for (auto& c : g.children()) out.push_back(c.get());
  return out;
}

GameObject* WalkPath(std::vector<GameObject*> level, std::string_view path, std::string& why) {
  GameObject* at = nullptr;
  while (true) {
    const std::size_t slash = path.find('/');
    // With no slash left, `slash` is npos and this takes the whole rest. For "Body/Hand" the first
    // pass matches "Body" and goes down to its children, the second matches "Hand" and returns it.
    const std::string_view part = path.substr(0, slash);
    // Catches "Body/" and "A//B", and also an empty path, which is why callers deal with that case
    // before coming here.
    if (part.empty()) {
      why = "empty name in the path";
      return nullptr;
    }
    at = ChildNamed(level, part, why);
    if (!at) return nullptr;
    if (slash == std::string_view::npos) return at;
    path.remove_prefix(slash + 1);
    level = ChildrenOf(*at);
  }
}

Component* FirstComponentOf(const GameObject& g, const ComponentType& type) {
  for (auto& c : g.components())
    if (!c->isDestroying() && c->type().IsA(type)) return c.get();
  return nullptr;
}

void ReferenceResolver::Defer(const ObjectRefSlot& s, Component* owner, const Json& v) {
  if (v.is_null()) {
    s.handle->Reset();
    return;
  }
  PendingRef ref{Handle<Component>(owner), s.handle, s.wantsGameObject, s.accepts, s.typeName, {}, false, &v};
  // "prefab" must be the sole key: {"prefab": "coin", "x": 1} falls through to the error.
  if (v.is_object() && v.size() == 1 && v.contains("prefab") && v["prefab"].is_string()) {
    ref.text = v["prefab"].get<std::string>();
    ref.prefab = true;
  } else if (v.is_string() && v.get_ref<const std::string&>().rfind("prefab:", 0) == 0) {
    ref.text = v.get<std::string>().substr(7);
    ref.prefab = true;
  } else if (v.is_string() && v.get_ref<const std::string&>().rfind('@', 0) == 0) {
    ref.text = v.get<std::string>();
    const ObjectPath p = SplitObjectPath(ref.text);
    // A bad type is reported now and the reference is not queued. The path has to wait, since the
    // objects it names may come later in the file.
    if (!p.type.empty()) {
      if (s.wantsGameObject) {
        doc_.Error(v, "expected a GameObject, " + Quote(ref.text) + " names a component");
        return;
      }
      if (!ComponentRegistry::Get().Find(p.type)) {
        doc_.Error(v, "unknown component type " + Quote(p.type) + " in " + Quote(ref.text));
        return;
      }
    }
  } else {
    doc_.Error(v, std::string("expected a reference to a ") + s.typeName +
                      " (\"@path\", \"@path:Type\", \"prefab:name\" or null), got " + Describe(v));
    return;
  }
  // Emptied now, so a reference that fails in Resolve leaves the field empty and not holding
  // whatever it had before.
  s.handle->Reset();
  pending_.push_back(std::move(ref));
}

void ReferenceResolver::FillAsset(const AssetSlot& s, const Json& v) {
  if (v.is_null()) {
    s.set(s.p, nullptr);
    return;
  }
  const std::string* text = v.is_string() ? &v.get_ref<const std::string&>() : nullptr;
  // The first ':' splits the text: "Sprite:coin" is kind "Sprite", name "coin". A value that is
  // not a string gets npos, which ends in the error below before `text` is followed.
  const std::size_t colon = text ? text->find(':') : std::string::npos;
  if (colon == std::string::npos || colon == 0 || colon + 1 == text->size()) {
    doc_.Error(v, std::string("expected an asset as \"") + s.kind + ":name\" or null, got " +
                      (text ? Quote(*text) : std::string(Describe(v))));
    return;
  }
  const std::string kind = text->substr(0, colon), name = text->substr(colon + 1);
  std::string why;
  std::shared_ptr<Asset> asset = AssetRegistry::Get().Find(kind, name, &why);
  if (!asset) {
    doc_.Error(v, "asset " + Quote(*text) + " not found: " + why);
    return;
  }
  if (!s.set(s.p, asset))
    doc_.Error(v, std::string("expected a ") + s.kind + ", " + Quote(*text) + " is a " + asset->AssetKind());
}

void ReferenceResolver::Resolve(const std::vector<GameObject*>& top) {
  // Resolving may load other prefabs, which never add to this list; still, index.
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    PendingRef& r = pending_[i];
    // The handle to fill lives inside the owner; once that component is gone, its address must not
    // be written to.
    if (!r.owner) continue;
    Object* target = r.prefab ? ResolvePrefab(r) : ResolvePath(r, top);
    if (!target) continue;
    // Needed above all for "@path:Type", where the component was found by the type in the text,
    // which need not be one the field takes.
    if (!r.accepts(target)) {
      doc_.Error(*r.node, "expected a " + r.typeName + ", " + Quote(r.prefab ? "prefab:" + r.text : r.text) +
                              " is a " + TypeNameOf(target));
      continue;
    }
    r.handle->SetObject(target);
  }
  pending_.clear();
}

Object* ReferenceResolver::ResolvePrefab(const PendingRef& r) {
  GameObject* t =
      library_.PrefabFor(r.text, ContentLibrary::Use::Reference, doc_.errors(), doc_.file(), doc_.PlaceOf(*r.node));
  if (!t || r.wantsGameObject) return t;
  // Looks at the components of the root itself, not at its children.
  Component* c = FirstAccepted(*t, r.accepts);
  if (!c) doc_.Error(*r.node, "prefab " + Quote(r.text) + " has no " + r.typeName + " on its root");
  return c;
}

Object* ReferenceResolver::ResolvePath(const PendingRef& r, const std::vector<GameObject*>& top) {
  const ObjectPath p = SplitObjectPath(r.text);
  GameObject* g = nullptr;
  std::string why;
  // Paths in a prefab start below the root and do not name it: "@" is the root, "@Hand" a child of
  // it. In a scene the first name is a top-level object, so "@" alone points at nothing.
  if (kind_ == TreeLoader::Kind::Prefab) {
    GameObject* root = top.empty() ? nullptr : top.front();
    if (!root)
      why = "the prefab has no root";
    else
      g = p.path.empty() ? root : WalkPath(ChildrenOf(*root), p.path, why);
  } else if (p.path.empty()) {
    why = "a scene path starts with the name of a top-level object";
  } else {
    g = WalkPath(top, p.path, why);
  }
  if (!g) {
    doc_.Error(*r.node, "reference " + Quote(r.text) + " does not resolve: " + why);
    return nullptr;
  }
  if (!p.type.empty()) {
    const ComponentType* type = ComponentRegistry::Get().Find(p.type);
    Component* c = type ? FirstComponentOf(*g, *type) : nullptr;
    if (!c)
      doc_.Error(*r.node, "reference " + Quote(r.text) + " does not resolve: " + Quote(g->name()) + " has no " + p.type);
    return c;
  }
  // With no type in the text the field decides: a GameObject field gets the object, a component
  // field the first component there that it accepts.
  if (r.wantsGameObject) return g;
  Component* c = FirstAccepted(*g, r.accepts);
  if (!c)
    doc_.Error(*r.node, "reference " + Quote(r.text) + " does not resolve: " + Quote(g->name()) + " has no " + r.typeName);
  return c;
}

}  // namespace bw::loader
