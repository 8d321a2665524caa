/*
 * Implements component type lookup, the by-name registry of types, and the enable and disable
 * handling of a component. Calls by name go through the type's method table, while timed calls,
 * routines and frame lists are handed to the world reached through the owning object, so those
 * need an owner.
 */
#include "engine/scene/Component.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace bw {

// Walks from the most derived class to its bases, so a method registered in a subclass hides one
// of the same name further up.
const MethodTable::Invoker* ComponentType::FindMethod(std::string_view method) const {
  for (const ComponentType* t = this; t; t = t->base)
    if (auto* m = t->methods.Find(method)) return m;
  return nullptr;
}

bool ComponentType::IsA(const ComponentType& other) const {
  for (const ComponentType* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

ComponentRegistry& ComponentRegistry::Get() {
  // Built on first use, so registrars running during static initialisation in other source files
  // find it ready.
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(const ComponentType& type) {
  for (auto* t : types_)
    if (t == &type) return;
  types_.push_back(&type);
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  for (auto* t : types_)
    if (t->name == name) return t;
  return nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::All() const { return types_; }

Component::~Component() {
  if (owner_) owner_->world().Unregister(this);
}

// Frame lists are joined before the two callbacks and left after them in DeliverDisable, which
// mirrors this order.
void Component::DeliverEnable() {
  owner_->world().JoinFrameLists(*this);
  EngineEnable();
  OnEnable();
}

void Component::DeliverDisable() {
  OnDisable();
  EngineDisable();
  owner_->world().LeaveFrameLists(*this);
}

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && owner_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without an owner, or once destruction has begun, only the flag changes and no callback runs.
  if (!owner_ || destroying_) return;
  if (on) {
    if (owner_->activeInHierarchy() && awoken_ && !enableCalled_) {
      // Set before the callbacks: if OnEnable calls SetEnabled(false), the nested call sees the
      // flag and delivers the matching OnDisable.
      enableCalled_ = true;
      DeliverEnable();
    }
  } else if (enableCalled_) {
    enableCalled_ = false;
    DeliverDisable();
  }
}

bool Component::CallMethod(std::string_view method, const MessageArg& arg) {
  if (destroying_) return false;
  auto* m = type().FindMethod(method);
  if (!m) return false;
  (*m)(*this, arg);
  return true;
}

void Component::Invoke(std::string_view method, float delaySeconds) {
  world().ScheduleInvoke(*this, method, delaySeconds, 0, false);
}
void Component::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  world().ScheduleInvoke(*this, method, delaySeconds, repeatSeconds, true);
}
// The empty name goes with a true flag here; the overload for one method passes false.
void Component::CancelInvoke() { world().CancelInvokes(*this, {}, true); }
void Component::CancelInvoke(std::string_view method) { world().CancelInvokes(*this, method, false); }
bool Component::IsInvoking() const { return world().HasInvoke(*this, {}, true); }
bool Component::IsInvoking(std::string_view method) const { return world().HasInvoke(*this, method, false); }

bool Component::SendMessage(std::string_view method, const MessageArg& arg) {
  return owner_->SendMessage(method, arg);
}

int Component::StartCoroutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopCoroutine(int id) { world().StopRoutine(*this, id); }
void Component::StopAllCoroutines() { world().StopRoutines(*this); }

}  // namespace bw
