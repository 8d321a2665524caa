#include "engine/scene/DelayedCalls.h"

#include <algorithm>
#include <tuple>

#include "engine/base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Due.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace bw {
namespace {

// Heap order: the earliest due on top, ties in the order they were scheduled.
struct Later {
  template <class K>
  bool operator()(const K& a, const K& b) const {
    return std::tie(a.due, a.seq) > std::tie(b.due, b.seq);
  }
};

// Whether a waiting call is the one asked for: by its method (one entry per name in the
// owner's class) or, when there was none, by the name kept.
struct Match {
  Match(const Component& owner, std::string_view method, bool all)
      : method(method), invoker(all ? nullptr : owner.type().FindMethod(method)), all(all) {}
  template <class E>
  bool operator()(const E& e) const {
    if (all) return true;
    return e.invoker ? e.invoker == invoker : e.missing == method;
  }
  std::string_view method;
  const MethodTable::Invoker* invoker;
  bool all;
};

}  // namespace

std::uint32_t DelayedCalls::TakeSlot() {
  if (!freeSlots_.empty()) {
    const std::uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
  }
  slots_.emplace_back();
  return static_cast<std::uint32_t>(slots_.size() - 1);
}

void DelayedCalls::FreeSlot(std::uint32_t slot) {
  Entry& e = slots_[slot];
  e.owner = nullptr;
  e.life.reset();
  e.invoker = nullptr;
  e.missing.clear();
  freeSlots_.push_back(slot);
}

void DelayedCalls::PushKey(const Key& key) {
  heap_.push_back(key);
  std::push_heap(heap_.begin(), heap_.end(), Later());
}

void DelayedCalls::Schedule(Component& owner, std::string_view method, double due, float repeat, bool repeating) {
  if (owner.destroying_) return;
  const std::uint32_t slot = TakeSlot();
  Entry& e = slots_[slot];
  e.owner = &owner;
  e.life = owner.life();
  e.invoker = owner.type().FindMethod(method);
  if (!e.invoker) e.missing.assign(method);
  e.repeat = repeat;
  e.repeating = repeating;
  e.cancelled = false;
  PushKey({due, sequence_++, slot});
  ++owner.pendingInvokes_;
  ++live_;
}

void DelayedCalls::CancelEntry(Entry& e) {
  if (e.cancelled) return;
  e.cancelled = true;
  --live_;
  if (auto* c = static_cast<Component*>(e.life->object)) --c->pendingInvokes_;
}

void DelayedCalls::Cancel(const Component& owner, std::string_view method, bool all) {
  if (owner.pendingInvokes_ == 0) return;
  const Match match(owner, method, all);
  // Every slot in use: those in the heap and those held back in the running frame.
  for (auto& e : slots_)
    if (e.life && !e.cancelled && e.owner == &owner && match(e)) CancelEntry(e);
  // Cancelled calls wait in the heap until they come up; many of them are swept now.
  if (heap_.size() > 64 && heap_.size() > 2 * live_) {
    std::erase_if(heap_, [this](const Key& k) {
      if (!slots_[k.slot].cancelled) return false;
      FreeSlot(k.slot);
      return true;
    });
    std::make_heap(heap_.begin(), heap_.end(), Later());
  }
}

bool DelayedCalls::Has(const Component& owner, std::string_view method, bool any) const {
  if (owner.pendingInvokes_ == 0) return false;
  const Match match(owner, method, any);
  for (auto& e : slots_)
    if (e.life && !e.cancelled && e.owner == &owner && e.life->object && match(e)) return true;
  return false;
}

void DelayedCalls::ReturnDeferred() {
  for (const Key& key : deferred_) {
    if (slots_[key.slot].cancelled) {
      FreeSlot(key.slot);
      continue;
    }
    PushKey(key);
  }
  deferred_.clear();
  running_ = false;
}

void DelayedCalls::RunDue(double now) {
  if (running_) return;
  running_ = true;
  // Held-back calls go back into the heap at the end, also when a call throws.
  struct Finish {
    DelayedCalls& calls;
    ~Finish() { calls.ReturnDeferred(); }
  } finish{*this};
  const std::uint64_t firstNew = sequence_;
  deferred_.clear();
  while (!heap_.empty() && IsDue(heap_.front().due, now)) {
    std::pop_heap(heap_.begin(), heap_.end(), Later());
    Key key = heap_.back();
    heap_.pop_back();
    Entry& e = slots_[key.slot];
    if (e.cancelled) {
      FreeSlot(key.slot);
      continue;
    }
    if (key.seq >= firstNew) {
      deferred_.push_back(key);
      continue;
    }
    Component* c = static_cast<Component*>(e.life->object);
    if (!c || c->destroying_) {
      CancelEntry(e);
      FreeSlot(key.slot);
      continue;
    }
    // The call may schedule more (the slots may move) or cancel this one: what it
    // needs is taken first, and the entry is not touched after it.
    const MethodTable::Invoker* invoker = e.invoker;
    if (!invoker)
      DebugLog("No method '" + e.missing + "' on " + c->type().name + " of '" + c->gameObject().name() + "'");
    if (e.repeating) {
      // Back in the heap before the call, so the call can cancel it. One that fell behind
      // by more than its period is not called again to catch up.
      const double every = std::max(e.repeat, 1e-4f);
      key.due += every;
      if (IsDue(key.due, now)) key.due = now + every;
      PushKey(key);
    } else {
      CancelEntry(e);
      FreeSlot(key.slot);
    }
    if (invoker && !c->destroying_) (*invoker)(*c, MessageArg{});
  }
}

void DelayedCalls::PushDestroy(HandleBase target, bool isObject, double due) {
  destroys_.push_back({std::move(target), isObject, due, sequence_++});
  std::push_heap(destroys_.begin(), destroys_.end(), Later());
}

void DelayedCalls::DestroyLater(GameObject& object, double due) { PushDestroy(HandleBase(&object), true, due); }
void DelayedCalls::DestroyLater(Component& component, double due) { PushDestroy(HandleBase(&component), false, due); }

void DelayedCalls::RunDueDestroys(double now, World& world) {
  // A destroy adds no timed destroy without a delay, so the loop ends.
  while (!destroys_.empty() && IsDue(destroys_.front().due, now)) {
    std::pop_heap(destroys_.begin(), destroys_.end(), Later());
    const TimedDestroy d = std::move(destroys_.back());
    destroys_.pop_back();
    Object* o = d.target.GetObject();
    if (!o) continue;
    if (d.isObject)
      world.Destroy(static_cast<GameObject*>(o));
    else
      world.Destroy(static_cast<Component*>(o));
  }
}

void DelayedCalls::Clear() {
  for (auto& e : slots_)
    if (e.life) CancelEntry(e);
  heap_.clear();
  deferred_.clear();
  slots_.clear();
  freeSlots_.clear();
  destroys_.clear();
  live_ = 0;
}

}  // namespace bw
