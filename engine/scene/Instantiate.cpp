// Deep copies of object trees. Fields are copied through each component's one
// Fields visit; a reference to anything inside the original is pointed at the copy.
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/scene/World.h"

namespace bw {
namespace {

using Remap = std::unordered_map<const Object*, Object*>;

void CopyField(const FieldRef& src, const FieldRef& dst, const Remap& remap);

void CopyRecord(void (*fieldsSrc)(void*, FieldVisitor&), void* s, void (*fieldsDst)(void*, FieldVisitor&), void* d,
                const Remap& remap) {
  CollectFields a, b;
  fieldsSrc(s, a);
  fieldsDst(d, b);
  for (std::size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i)
    CopyField(a.fields[i].ref, b.fields[i].ref, remap);
}

void CopyField(const FieldRef& src, const FieldRef& dst, const Remap& remap) {
  if (src.index() != dst.index()) return;
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        const auto& d = std::get<S>(dst);
        if constexpr (std::is_pointer_v<S>) {
          *d = *s;
        } else if constexpr (std::is_same_v<S, EnumRef>) {
          d.set(d.p, s.get(s.p));
        } else if constexpr (std::is_same_v<S, ObjectRefSlot>) {
          const Object* target = s.handle->GetObject();
          auto it = remap.find(target);
          d.handle->SetObject(it != remap.end() ? it->second : target);
        } else if constexpr (std::is_same_v<S, AssetSlot>) {
          d.set(d.p, s.get(s.p));
        } else if constexpr (std::is_same_v<S, ListRef>) {
          const std::size_t n = s.size(s.p);
          d.resize(d.p, n);
          for (std::size_t i = 0; i < n; ++i) CopyField(s.at(s.p, i), d.at(d.p, i), remap);
        } else if constexpr (std::is_same_v<S, RecordRef>) {
          CopyRecord(s.fields, s.p, d.fields, d.p, remap);
        }
      },
      static_cast<const FieldRef::variant&>(src));
}

struct Pair {
  const Component* from;
  Component* to;
};

GameObject* CloneTree(World& world, const GameObject& from, GameObject* parent, Remap& remap,
                      std::vector<Pair>& pairs) {
  GameObject* to = world.CreateObject(from.name(), parent);
  // The root is built inactive, so nothing wakes before every field is in place.
  to->SetActive(parent ? from.activeSelf() : false);
  to->SetTag(from.tag());
  to->SetLayer(from.layer());
  to->transform().CopyLocalFrom(from.transform());
  remap[&from] = to;
  for (auto& c : from.components()) {
    if (c->isDestroying()) continue;
    Component* copy = to->AddComponent(c->type());
    if (!copy) {
      DebugLog("Cannot copy component " + c->type().name + " of '" + from.name() + "'");
      continue;
    }
    copy->SetEnabled(c->enabled());
    remap[c.get()] = copy;
    pairs.push_back({c.get(), copy});
  }
  for (auto& child : from.children()) CloneTree(world, *child, to, remap, pairs);
  return to;
}

}  // namespace

// The copy comes alive (Awake, OnEnable) only once it stands where it belongs.
GameObject* World::InstantiateAt(const GameObject& original, GameObject* parent, bool worldPositionStays,
                                 const Vec3* position, const glm::quat* rotation) {
  Remap remap;
  std::vector<Pair> pairs;
  BeginSceneBuild();
  GameObject* copy = CloneTree(*this, original, nullptr, remap, pairs);
  copy->SetName(original.name() + "(Clone)");
  for (auto& p : pairs) {
    CollectFields a, b;
    const_cast<Component*>(p.from)->Fields(a);
    p.to->Fields(b);
    for (std::size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i)
      CopyField(a.fields[i].ref, b.fields[i].ref, remap);
  }
  Transform& t = copy->transform();
  if (parent && !worldPositionStays) {
    copy->SetParent(parent, false);  // the original's local values, under the new parent
  } else {
    if (original.parent()) {
      // The copy starts as a root: give it the original's world placement. Values that
      // already agree are left alone so authored Euler angles survive.
      const Transform& o = original.transform();
      if (o.position() != t.position()) t.SetPosition(o.position());
      if (o.rotation() != t.rotation()) t.SetRotation(o.rotation());
      if (o.lossyScale() != t.localScale()) t.SetLocalScale(o.lossyScale());
    }
    if (parent) copy->SetParent(parent, true);
  }
  if (position) t.SetPosition(*position);
  if (rotation) t.SetRotation(*rotation);
  copy->SetActive(original.activeSelf());
  EndSceneBuild();
  return copy;
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
  return InstantiateAt(original, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* World::Instantiate(const GameObject& original, const Vec3& position, const glm::quat& rotation,
                               GameObject* parent) {
  return InstantiateAt(original, parent, false, &position, &rotation);
}

}  // namespace bw
