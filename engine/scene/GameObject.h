#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace bw {

class World;

class GameObject final : public Object {
 public:
  static constexpr const char* kTypeName = "GameObject";

  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Hierarchy: children in order.
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  // Direct child by name.
  GameObject* FindChild(std::string_view name) const;
  // Depth-first over the descendants in child order (not this object); a match is
  // returned before its own children are searched.
  GameObject* FindDescendant(std::string_view name) const;
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  // Room for children to come (objects moved under this one later, as effects are).
  void ReserveChildren(std::size_t n) { children_.reserve(n); }
  bool IsDescendantOf(const GameObject& other) const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(const ComponentType& type);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&out](T& t) { out.push_back(&t); });
    return out;
  }
  // f(T&) for each component of the class (or a subclass), as GetComponents lists them but
  // with no list made. Components f adds are visited too.
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (std::size_t i = 0; i < components_.size(); ++i)
      if (auto* t = dynamic_cast<T*>(components_[i].get()); t && !components_[i]->destroying_) f(*t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_)
      if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  // The first component of the class, here or below (depth first, as
  // GetComponentsInChildren lists them), that `match` accepts.
  template <class T, class P>
  T* FindComponentInChildren(P&& match, bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_)
      for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_ && match(*t)) return t;
    for (auto& ch : children_)
      if (auto* t = ch->FindComponentInChildren<T>(match, includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_) ForEachComponent<T>([&out](T& t) { out.push_back(&t); });
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool SendMessage(std::string_view method, const MessageArg& arg = {});
  // To this object and every descendant.
  bool BroadcastMessage(std::string_view method, const MessageArg& arg = {});

  bool isDestroying() const { return destroying_; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  void Attach(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  bool IsPlaced() const;
  std::unique_ptr<GameObject> DetachFromParent();

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set once placed in the world
  bool destroying_ = false;
  bool dontDestroyOnLoad_ = false;
  // Non-owning back link; ownership runs downwards through children_.
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // Receives *this during construction, which works because Transform's constructor only stores
  // the address.
  Transform transform_{*this};
};

template <class T>
T* Component::GetComponent() const {
  // Defined here because the body needs the complete GameObject. It dereferences owner_, so the
  // component must already belong to an object.
  return owner_->GetComponent<T>();
}

}  // namespace bw
