/*
 * Builds the objects of a scene or prefab from its JSON, in steps that can be spread over many
 * calls. Plan checks the outer shape, counts the objects and puts the top-level ones on a stack;
 * Step pops entries and hands them to BuildOne, which makes the object, applies its keys and
 * pushes its children. The stack holds what is left to do and points into the document, which must
 * stay unchanged until the stack is empty. Most mistakes are added to the document's errors and
 * building carries on, so one load can report many of them.
 */
#include "engine/content/loader/TreeBuilder.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string_view>

#include "engine/content/ContentLibrary.h"
#include "engine/content/loader/FieldDecoder.h"
#include "engine/content/loader/ReferenceResolver.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

namespace bw::loader {
namespace {

bool AllowedKey(std::string_view key, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
}

}  // namespace

TreeBuilder::TreeBuilder(ContentLibrary& library, ContentDocument& doc, FieldDecoder& fields, TreeLoader::Kind kind,
                         std::string rootName)
    : library_(library), world_(library.world()), doc_(doc), fields_(fields), kind_(kind),
      rootName_(std::move(rootName)) {}

// Comes before the first Step and is meant to run once, as it adds to the stack without clearing
// it first. Whenever it returns false the stack is empty, so done() is already true.
bool TreeBuilder::Plan(GameObject& under) {
  const Json& doc = doc_.root();
  if (kind_ == TreeLoader::Kind::Scene) {
    if (!doc.is_object()) {
      doc_.ErrorAt("", "a scene must be an object with \"objects\"");
      return false;
    }
    // An unknown key is an error but does not stop the plan; the objects are still lined up.
    for (auto& [key, value] : doc.items())
      if (key != "objects") doc_.Error(value, "unknown key " + Quote(key) + " (a scene has only \"objects\")");
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
      doc_.ErrorAt("/objects", it == doc.end() ? "missing: a scene needs a list of objects" : "expected a list of objects");
      return false;
    }
    const Json& list = *it;
    for (std::size_t i = 0; i < list.size(); ++i) total_ += Count(list[i], 0);
    // Pushed last to first, because the stack gives back its newest entry first; the objects are
    // then made in file order.
    for (std::size_t i = list.size(); i-- > 0;) stack_.push_back({&list[i], Handle<GameObject>(&under), 0});
  } else {
    if (!doc.is_object()) {
      doc_.ErrorAt("", "a prefab must be an object (its root)");
      return false;
    }
    total_ = Count(doc, 0);
    stack_.push_back({&doc, Handle<GameObject>(&under), 0});
  }
  // Checked before anything is made, so a file over the limit creates no objects at all.
  if (total_ > kMaxObjectsPerFile) {
    doc_.ErrorAt("", "more than " + std::to_string(kMaxObjectsPerFile) + " objects");
    stack_.clear();
    return false;
  }
  return true;
}

// Counts the node and what lies below it: a root with two children, one of which has a child,
// gives 4. An entry that is not an object still counts as one, since Step spends a turn on it.
int TreeBuilder::Count(const Json& node, int depth) {
  int n = 1;
  // The depth test also bounds the recursion, whatever the nesting in the file.
  if (!node.is_object() || depth >= kMaxObjectDepth) return n;
  auto it = node.find("children");
  if (it != node.end() && it->is_array())
    for (const Json& child : *it) n += Count(child, depth + 1);
  return n;
}

bool TreeBuilder::Step(int maxObjects) {
  // Zero or a negative `maxObjects` still makes one object, so a caller that loops until true gets
  // to the end.
  for (int i = 0; i < std::max(1, maxObjects) && !stack_.empty(); ++i) {
    // Taken off the stack before building, because BuildOne pushes onto stack_ and could move its
    // storage under a reference. Children land on top of the waiting siblings, so the order is
    // depth first: A with children a1 and a2, followed by B, is made as A, a1, a2, B.
    Work w = std::move(stack_.back());
    stack_.pop_back();
    BuildOne(w);
    ++made_;
  }
  if (stack_.empty()) made_ = total_;  // objects skipped for errors count as done
  return stack_.empty();
}

std::vector<GameObject*> TreeBuilder::roots() const {
  std::vector<GameObject*> out;
  // A root destroyed since it was made has an empty handle and is left out.
  for (auto& h : roots_)
    if (h) out.push_back(h.get());
  return out;
}

// An empty result means the name was refused and the error is already recorded; an accepted name
// has at least one byte.
std::string TreeBuilder::ReadName(const Json& v) {
  if (!v.is_string()) {
    doc_.Error(v, std::string("expected a name, got ") + Describe(v));
    return {};
  }
  const std::string name = v.get<std::string>();
  if (name.empty() || name.size() > kMaxNameBytes) {
    doc_.Error(v, "a name must have 1 to " + std::to_string(kMaxNameBytes) + " characters");
    return {};
  }
  if (name.find_first_of("/:") != std::string::npos) {
    doc_.Error(v, "a name cannot contain '/' or ':' (they separate names in references): " + Quote(name));
    return {};
  }
  return name;
}

void TreeBuilder::BuildOne(const Work& w) {
  // Steps can be far apart, so the parent may have been destroyed since this entry was pushed. Its
  // handle is then empty, and the entry is dropped along with its children, which were never
  // pushed.
  GameObject* parent = w.parent.get();
  if (!parent) {
    doc_.Error(*w.node, "its parent was destroyed while the file was loading");
    return;
  }
  const Json& n = *w.node;
  if (!n.is_object()) {
    doc_.Error(n, std::string("expected an object, got ") + Describe(n));
    return;
  }
  const auto prefabKey = n.find("prefab");
  const bool instance = prefabKey != n.end();
  for (auto& [key, value] : n.items()) {
    if (AllowedKey(key, {"name", "tag", "layer", "active", "transform", "components", "children", "prefab"}))
      continue;
    if (key == "overrides" && instance) continue;
    doc_.Error(value, key == "overrides" ? "overrides belong to prefab instances (\"prefab\": name)"
                                         : "unknown key " + Quote(key));
  }

  std::string name;
  if (auto it = n.find("name"); it != n.end()) name = ReadName(*it);

  GameObject* g = nullptr;
  if (instance) {
    std::string prefab;
    if (!prefabKey->is_string())
      doc_.Error(*prefabKey, std::string("expected a prefab name, got ") + Describe(*prefabKey));
    else
      prefab = prefabKey->get<std::string>();
    GameObject* original =
        prefab.empty() ? nullptr
                       : library_.PrefabFor(prefab, ContentLibrary::Use::Instance, doc_.errors(), doc_.file(),
                                            doc_.PlaceOf(*prefabKey));
    if (original) {
      g = world_.Instantiate(*original, parent, false);
      g->SetName(name.empty() ? original->name() : name);
    } else {
      // A stand-in keeps the rest of the file in shape, so later errors still make sense.
      std::string fallback = name.empty() ? prefab.substr(prefab.rfind('/') + 1) : name;
      if (fallback.empty() || fallback.find(':') != std::string::npos) fallback = "Missing prefab";
      g = world_.CreateObject(fallback, parent);
    }
  } else {
    if (name.empty()) {
      // Applies to the root of a prefab file alone; children and scene objects must bring their
      // own name.
      if (w.depth == 0 && kind_ == TreeLoader::Kind::Prefab && !rootName_.empty()) {
        name = rootName_;
      } else {
        // A name that was present but refused has its error from ReadName, so only a missing key
        // is reported here.
        if (n.find("name") == n.end()) doc_.Error(n, "missing \"name\"");
        name = "GameObject";
      }
    }
    g = world_.CreateObject(name, parent);
  }
  if (w.depth == 0) roots_.emplace_back(g);

  if (auto it = n.find("tag"); it != n.end()) {
    if (!it->is_string() || it->get_ref<const std::string&>().empty() ||
        it->get_ref<const std::string&>().size() > kMaxNameBytes)
      doc_.Error(*it, "expected a tag name");
    else
      g->SetTag(it->get<std::string>());
  }
  if (auto it = n.find("layer"); it != n.end()) ReadLayer(*g, *it);
  if (auto it = n.find("active"); it != n.end()) {
    if (!it->is_boolean())
      doc_.Error(*it, std::string("expected true or false, got ") + Describe(*it));
    else
      g->SetActive(it->get<bool>());
  }
  if (auto it = n.find("transform"); it != n.end()) ReadTransform(*g, *it);
  // Done before this entry's own components and children are added, so paths and component types
  // in the overrides are looked up among what came with the prefab.
  if (instance)
    if (auto it = n.find("overrides"); it != n.end()) ReadOverrides(*g, *it);
  if (auto it = n.find("components"); it != n.end()) ReadComponents(*g, *it);

  if (auto it = n.find("children"); it != n.end()) {
    // With a limit of 48 the deepest object has depth 47, as depths start at 0. It may carry an
    // empty list, but any child is refused because 47 + 1 reaches the limit.
    if (!it->is_array()) {
      doc_.Error(*it, std::string("expected a list of objects, got ") + Describe(*it));
    } else if (!it->empty() && w.depth + 1 >= kMaxObjectDepth) {
      doc_.Error(*it, "objects nested more than " + std::to_string(kMaxObjectDepth) + " levels deep");
    } else {
      // Last to first, as in Plan, so that the first child is the next object made.
      for (std::size_t i = it->size(); i-- > 0;) stack_.push_back({&(*it)[i], Handle<GameObject>(g), w.depth + 1});
    }
  }
}

void TreeBuilder::ReadLayer(GameObject& g, const Json& v) {
  // Stays or becomes -1 when a name is unknown or a number is out of range.
  int layer = -1;
  if (v.is_string()) {
    layer = Layers::NameToLayer(v.get_ref<const std::string&>());
    if (layer < 0) doc_.Error(v, "no layer named " + Quote(v.get_ref<const std::string&>()));
  } else if (DecodeInt(v, layer)) {
    if (layer < 0 || layer >= Layers::kCount) {
      doc_.Error(v, "a layer number is 0 to " + std::to_string(Layers::kCount - 1));
      layer = -1;
    }
  } else {
    doc_.Error(v, std::string("expected a layer name, got ") + Describe(v));
  }
  // After such an error the object keeps the layer it already had.
  if (layer >= 0) g.SetLayer(layer);
}

void TreeBuilder::ReadTransform(GameObject& g, const Json& v) {
  if (!v.is_object()) {
    doc_.Error(v, std::string("expected an object with position, euler, scale; got ") + Describe(v));
    return;
  }
  Transform& t = g.transform();
  // Each key stands on its own: a bad "euler" is reported while a good "position" is still
  // applied, and a part not given keeps its present value, which matters for prefab instances.
  for (auto& [key, value] : v.items()) {
    float xyz[3];
    if (!AllowedKey(key, {"position", "euler", "scale"})) {
      doc_.Error(value, "unknown key " + Quote(key) + " (a transform has position, euler, scale)");
    } else if (!DecodeNumbers(value, 3, xyz)) {
      doc_.Error(value, "expected 3 numbers");
    } else if (key == "position") {
      t.SetLocalPosition(Vec3(xyz[0], xyz[1], xyz[2]));
    } else if (key == "euler") {
      t.SetLocalEulerAngles(Vec3(xyz[0], xyz[1], xyz[2]));
    } else {
      // Just "scale" can get here, as AllowedKey has turned other names away; a key added to that
      // list needs a branch of its own above.
      t.SetLocalScale(Vec3(xyz[0], xyz[1], xyz[2]));
    }
  }
}

// Null means the error has been recorded, so callers skip the entry without another message.
const ComponentType* TreeBuilder::FindType(const Json& v) {
  if (!v.is_string()) {
    doc_.Error(v, std::string("expected a component type name, got ") + Describe(v));
    return nullptr;
  }
  const auto& name = v.get_ref<const std::string&>();
  const ComponentType* type = ComponentRegistry::Get().Find(name);
  if (!type) doc_.Error(v, "unknown component type " + Quote(name));
  return type;
}

void TreeBuilder::ReadComponents(GameObject& g, const Json& list) {
  if (!list.is_array()) {
    doc_.Error(list, std::string("expected a list of components, got ") + Describe(list));
    return;
  }
  for (const Json& item : list) {
    if (!item.is_object()) {
      doc_.Error(item, std::string("expected a component object, got ") + Describe(item));
      continue;
    }
    for (auto& [key, value] : item.items())
      if (!AllowedKey(key, {"type", "enabled", "fields"})) doc_.Error(value, "unknown key " + Quote(key));
    auto typeKey = item.find("type");
    if (typeKey == item.end()) {
      doc_.Error(item, "missing \"type\"");
      continue;
    }
    const ComponentType* type = FindType(*typeKey);
    if (!type) continue;
    // A type with no `create` cannot be made, so AddComponent is not tried; a null from
    // AddComponent gets the same message.
    Component* c = type->create ? g.AddComponent(*type) : nullptr;
    if (!c) {
      doc_.Error(*typeKey, "component type " + Quote(type->name) + " cannot be added (it is abstract)");
      continue;
    }
    // The flag is set before the fields are read; a value of the wrong type is reported and the
    // component stays as it was added.
    if (auto it = item.find("enabled"); it != item.end()) {
      if (!it->is_boolean())
        doc_.Error(*it, std::string("expected true or false, got ") + Describe(*it));
      else
        c->SetEnabled(it->get<bool>());
    }
    if (auto it = item.find("fields"); it != item.end()) fields_.ReadComponentFields(*c, *it);
  }
}

void TreeBuilder::ReadOverrides(GameObject& instance, const Json& list) {
  if (!list.is_array()) {
    doc_.Error(list, std::string("expected a list of overrides, got ") + Describe(list));
    return;
  }
  // Each list field is sized once; a second override of the same component could
  // resize a list that has references waiting in it.
  std::set<const Component*> overridden;
  for (const Json& item : list) {
    if (!item.is_object()) {
      doc_.Error(item, std::string("expected an override object, got ") + Describe(item));
      continue;
    }
    for (auto& [key, value] : item.items())
      if (!AllowedKey(key, {"path", "component", "fields", "active"}))
        doc_.Error(value, "unknown key " + Quote(key) + " (an override has path, component, fields, active)");
    // With no "path", or an empty one, the override applies to the root of the instance.
    GameObject* target = &instance;
    if (auto it = item.find("path"); it != item.end()) {
      if (!it->is_string()) {
        doc_.Error(*it, std::string("expected a path of names, got ") + Describe(*it));
        continue;
      }
      const auto& p = it->get_ref<const std::string&>();
      if (!p.empty()) {
        std::string why;
        // These paths have no '@' and start below the instance's root: "Body/Hand" is its child
        // Body, then Hand under that.
        target = WalkPath(ChildrenOf(instance), p, why);
        if (!target) {
          doc_.Error(*it, "no object " + Quote(p) + " in the prefab instance: " + why);
          continue;
        }
      }
    }
    auto comp = item.find("component");
    auto fields = item.find("fields");
    if (comp != item.end()) {
      const ComponentType* type = FindType(*comp);
      if (!type) continue;
      Component* c = FirstComponentOf(*target, *type);
      if (!c) {
        doc_.Error(*comp, Quote(target->name()) + " has no " + type->name);
        continue;
      }
      // The set holds components, not type names, because FirstComponentOf also matches subtypes:
      // a base type in one override and the subtype in another can reach the same component.
      // Naming it without "fields" counts as well.
      if (!overridden.insert(c).second) {
        doc_.Error(item, "the same component is overridden twice");
        continue;
      }
      if (fields != item.end()) fields_.ReadComponentFields(*c, *fields);
    } else if (fields != item.end()) {
      doc_.Error(*fields, "fields need a \"component\"");
    }
    // This switches the object, not the component. It is not reached when the component lookup
    // above failed, so such an override changes nothing.
    if (auto it = item.find("active"); it != item.end()) {
      if (!it->is_boolean())
        doc_.Error(*it, std::string("expected true or false, got ") + Describe(*it));
      else
        target->SetActive(it->get<bool>());
    }
  }
}

}  // namespace bw::loader
