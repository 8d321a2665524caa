/*
 * Keeps the tree of game objects and their components. A parent owns its children and the world
 * owns the roots, so reparenting moves ownership between those lists. Changes of activity or
 * parent run down the subtree through UpdateActiveInHierarchy, which tells the world about each
 * component whose object changed state.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/World.h"

namespace bw {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

GameObject::~GameObject() {
  // Children first, then components, so nothing sees a half-gone parent.
  children_.clear();
  // Component destructors unregister through owner_, so they run here while this object's members
  // still exist.
  components_.clear();
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match can
// win over a later direct child.
GameObject* GameObject::FindDescendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (auto* found = c->FindDescendant(name)) return found;
  }
  return nullptr;
}

bool GameObject::IsDescendantOf(const GameObject& other) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (destroying_) return;
  // A root missing from the world's list counts as having an inactive parent, so it stays
  // inactive.
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : IsPlaced();
  UpdateActiveInHierarchy(parentActive);
}

bool GameObject::IsPlaced() const {
  // A root is placed when the world holds it (not while it is being buried).
  if (parent_) return true;
  for (auto& r : world_->roots_)
    if (r.get() == this) return true;
  return false;
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = activeSelf_ && parentActive && !destroying_;
  if (now != activeInHierarchy_) {
    // Stored before the world is told, so callbacks that ask for the state read the new one.
    activeInHierarchy_ = now;
    // Callbacks may add components: walk by index.
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (now) {
        world_->Activate(c);
      } else {
        world_->Deactivate(c);
        world_->StopRoutines(*c);
      }
    }
  }
  // The member is read again for each child, so a callback that toggles this object midway affects
  // the remaining children.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end()) return nullptr;
  // Ownership is taken out first; erasing the entry while it still held the pointer would destroy
  // this object.
  std::unique_ptr<GameObject> self = std::move(*it);
  list.erase(it);
  parent_ = nullptr;
  return self;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  // Parenting under a descendant would make a cycle in which the objects own each other.
  if (parent && parent->IsDescendantOf(*this)) {
    DebugLog("SetParent refused: '" + parent->name_ + "' is inside '" + name_ + "'");
    return;
  }
  if (parent && parent->world_ != world_) return;
  // World values are read while the old parent still applies, then put back after the move.
  const Vec3 pos = transform_.position();
  const glm::quat rot = transform_.rotation();
  const Vec3 scale = transform_.lossyScale();

  std::unique_ptr<GameObject> self = DetachFromParent();
  if (!self) return;  // being destroyed
  parent_ = parent;
  (parent ? parent->children_ : world_->roots_).push_back(std::move(self));
  transform_.ParentChanged();

  if (worldPositionStays) {
    transform_.SetPosition(pos);
    transform_.SetRotation(rot);
    // Local scale is world scale divided by the parent's, per axis: 6 under a parent of 2 gives 3.
    // An axis where the parent has 0 takes the world value, avoiding a division by zero.
    const Vec3 ps = parent ? parent->transform_.lossyScale() : Vec3(1);
    transform_.SetLocalScale(Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                                  ps.z != 0 ? scale.z / ps.z : scale.z));
  }
  UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set and the component stored before the world hears of it; activation comes last
  // because its callbacks may use both.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  world_->Register(raw);
  if (activeInHierarchy_) world_->Activate(raw);
}

Component* GameObject::AddComponent(const ComponentType& type) {
  // Abstract classes have no create function, so they yield null.
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

bool GameObject::SendMessage(std::string_view method, const MessageArg& arg) {
  bool any = false;
  // The size is read on each pass, so a component added by a handler is also offered the message.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->HasMethod(method) && !c->destroying_) {
      c->CallMethod(method, arg);
      any = true;
    }
  }
  return any;
}

bool GameObject::BroadcastMessage(std::string_view method, const MessageArg& arg) {
  bool any = SendMessage(method, arg);
  // The recursive call stands left of the ||, so an earlier success does not short-circuit the
  // remaining children.
  for (std::size_t i = 0; i < children_.size(); ++i) any = children_[i]->BroadcastMessage(method, arg) || any;
  return any;
}

}  // namespace bw
