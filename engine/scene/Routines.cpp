/*
 * Runs coroutines on behalf of components. Start takes over the handle, stores it in an entry and
 * resumes it up to its first wait; RunDue later resumes those whose wait is over. The await
 * functions at the end turn an awaited value into the RoutineWait that RunDue reads from the
 * promise. Stopping only marks an entry dead, and Sweep destroys its coroutine after a pass.
 */
#include "engine/scene/Routines.h"

#include <algorithm>
#include <exception>

#include "engine/base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Due.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace bw {

Routines::~Routines() { Clear(); }

int Routines::Start(Component& owner, Routine routine) {
  if (!routine) return 0;
  if (owner.isDestroying() || !owner.gameObject().activeInHierarchy()) {
    DebugLog("A routine cannot start: '" + owner.gameObject().name() + "' is inactive or destroyed");
    return 0;
  }
  Routine::Handle h = routine.Release();
  const int id = nextId_++;
  h.promise().runner = this;
  h.promise().owner = &owner;
  h.promise().ownerRoutineId = id;
  // Entries sit on the heap so that the reference Resume holds survives when the routine starts
  // another one and entries_ grows.
  entries_.push_back(std::make_unique<Entry>(Entry{id, &owner, owner.life(), h, -1}));
  // Runs at once up to its first wait.
  Resume(*entries_.back());
  return id;
}

bool Routines::Resume(Entry& entry) {
  Routine::Handle h = entry.handle;
  h.promise().wait = {};
  h.resume();
  if (h.done()) {
    // Copied out first, because the promise dies with the coroutine frame.
    std::exception_ptr ex = h.promise().exception;
    // The entry may have been stopped by the routine itself.
    if (entry.handle) {
      entry.handle.destroy();
      entry.handle = {};
    }
    entry.dead = true;
    if (ex) std::rethrow_exception(ex);
    return false;
  }
  entry.suspendedFrame = time_.frameCount;
  return true;
}

void Routines::Stop(const Component& owner, int id) {
  // Marking alone lets a routine stop itself while it is running; its frame is destroyed later, in
  // Sweep.
  for (auto& r : entries_)
    if (r->id == id && r->owner == &owner) r->dead = true;
}

void Routines::StopAll(const Component& owner) {
  for (auto& r : entries_)
    if (r->owner == &owner) r->dead = true;
}

std::size_t Routines::count() const {
  std::size_t n = 0;
  for (auto& r : entries_) n += !r->dead;
  return n;
}

void Routines::RunDue() {
  // Those started during the pass are past its end.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entry& r = *entries_[i];
    if (r.dead) continue;
    // The life block is asked first, since the owner pointer may outlive the component.
    Component* c = static_cast<Component*>(r.life->object);
    if (!c || c->isDestroying() || !c->gameObject().activeInHierarchy()) {
      r.dead = true;
      continue;
    }
    // A wait begun in frame 7 is not looked at again until frame 8, even if it is already over.
    if (r.suspendedFrame >= time_.frameCount) continue;
    const RoutineWait& w = r.handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::NextFrame: ready = true; break;
      case RoutineWait::Kind::Scaled: ready = IsDue(w.due, time_.time); break;
      case RoutineWait::Kind::Unscaled: ready = IsDue(w.due, time_.unscaledTime); break;
      case RoutineWait::Kind::Until: ready = !w.predicate || w.predicate(); break;
    }
    if (ready) Resume(r);
  }
  Sweep();
}

void Routines::Sweep() {
  for (auto& r : entries_)
    if (r->dead && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& r) { return r->dead; });
}

void Routines::Clear() {
  for (auto& r : entries_)
    if (r->handle) r->handle.destroy();
  entries_.clear();
}

// ---- waits -------------------------------------------------------------------------

void Routine::WaitAwaiter::await_suspend(Handle h) noexcept { h.promise().wait = std::move(wait); }

Routine::WaitAwaiter Routine::promise_type::await_transform(Seconds s) {
  const double now = runner ? runner->time().time : 0;
  return {{RoutineWait::Kind::Scaled, now + s.seconds, {}}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(SecondsRealtime s) {
  const double now = runner ? runner->time().unscaledTime : 0;
  return {{RoutineWait::Kind::Unscaled, now + s.seconds, {}}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(Routine child) {
  if (!child || !runner || !owner) return {{RoutineWait::Kind::NextFrame, 0, {}}};
  // The flag is shared, so the predicate can read it after the child's frame is gone. The child's
  // entry comes after its parent's, so a pass checks the parent first: a flag set during the pass
  // of frame 8 resumes the parent in frame 9.
  std::shared_ptr<bool> done = child.finishedFlag();
  runner->Start(*owner, std::move(child));
  return {{RoutineWait::Kind::Until, 0, [done] { return *done; }}};
}

}  // namespace bw
