#pragma once
// A world's delayed calls (Invoke, InvokeRepeating: a method of a component by name, once
// or every so often) and timed destroys, in queues ordered by due time, so a frame looks
// only at what is due. Times are the world's scaled time, given by the caller.
//
// A call's method is found by name when it is scheduled, without copying the name (only
// a name no method has is kept, to be logged when due). Calls live in reused entries with
// a heap of small keys (due, order, entry): once the entries and the heap have grown to
// the most calls waiting at once, scheduling allocates nothing. Cancelled calls leave when
// they come up, or in a sweep when they outnumber the live ones.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Methods.h"
#include "engine/scene/Object.h"

namespace bw {

class Component;
class GameObject;
class World;

class DelayedCalls {
 public:
  DelayedCalls() = default;
  DelayedCalls(const DelayedCalls&) = delete;
  DelayedCalls& operator=(const DelayedCalls&) = delete;

  // `method` of `owner`, due at `due`; a repeating one comes again every `repeat` seconds
  // (at least 0.1 ms) after each call. Nothing for an owner being destroyed.
  void Schedule(Component& owner, std::string_view method, double due, float repeat, bool repeating);
  // The owner's calls of that method, or all of them.
  void Cancel(const Component& owner, std::string_view method, bool all);
  bool Has(const Component& owner, std::string_view method, bool any) const;
  // Calls waiting, cancelled ones left out.
  std::size_t count() const { return live_; }
  // Makes the calls due by `now`, earliest first, the same due time in the order they
  // were scheduled. Calls scheduled meanwhile wait for the next run even when due at once;
  // a run started from inside a call leaves the calls to the run making it. Calls of an
  // owner destroyed since are dropped.
  void RunDue(double now);

  // Destroys `object` (or `component`) through its world at `due`, unless it is gone by then.
  void DestroyLater(GameObject& object, double due);
  void DestroyLater(Component& component, double due);
  // The destroys due by `now`, earliest first.
  void RunDueDestroys(double now, World& world);

  // Drops every call and destroy.
  void Clear();

 private:
  struct Entry {
    Component* owner = nullptr;
    std::shared_ptr<LifeBlock> life;                // null while the slot is free
    const MethodTable::Invoker* invoker = nullptr;  // found when scheduled
    std::string missing;  // the name, kept only when no method has it (logged when due)
    float repeat = 0;
    bool repeating = false;
    bool cancelled = false;
  };
  struct Key {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
  };
  struct TimedDestroy {
    HandleBase target;
    bool isObject;
    double due;
    std::uint64_t seq;
  };
  std::uint32_t TakeSlot();
  void FreeSlot(std::uint32_t slot);
  void CancelEntry(Entry& e);
  void PushKey(const Key& key);
  void ReturnDeferred();
  void PushDestroy(HandleBase target, bool isObject, double due);

  std::vector<Entry> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Key> heap_;
  std::vector<Key> deferred_;  // came up in the run they were scheduled in
  std::vector<TimedDestroy> destroys_;  // a heap on (due, order)
  std::uint64_t sequence_ = 0;
  std::size_t live_ = 0;
  bool running_ = false;
};

}  // namespace bw
