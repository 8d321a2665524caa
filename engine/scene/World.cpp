#include "engine/scene/World.h"

#include <algorithm>
#include <tuple>

#include "engine/base/Log.h"

namespace bw {
namespace {
World* g_current = nullptr;
// Times are set from float seconds and summed frame by frame; a wait of 0.3 s over three
// frames of 0.1 s must be over on the third.
constexpr double kTimeSlack = 1e-5;
}

struct World::InvokeEntry {
  Component* owner;
  std::shared_ptr<LifeBlock> life;
  std::string method;
  double due;
  float repeat;
  bool repeating;
  bool cancelled = false;
  std::uint64_t seq;
};

struct World::RoutineEntry {
  int id;
  Component* owner;
  std::shared_ptr<LifeBlock> life;
  Routine::Handle handle;
  long long suspendedFrame;
  bool dead = false;
};

struct World::TimedDestroy {
  HandleBase target;
  bool isObject;
  double due;
};

World::World() { g_current = this; }

FrameSystem::~FrameSystem() {
  if (attached_) attached_->RemoveSystem(this);
}

World::~World() {
  destroyingWorld_ = true;
  for (auto* s : systems_) s->attached_ = nullptr;
  systems_.clear();
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  invokes_.clear();
  // Tear the objects down without callbacks: the world is ending, not the scene.
  graveyard_.clear();
  roots_.clear();
  if (g_current == this) g_current = nullptr;
}

World* World::Current() { return g_current; }
void World::SetCurrent(World* world) { g_current = world; }

// ---- objects ---------------------------------------------------------------------

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = obj.get();
  if (parent && parent->world_ == this && !parent->destroying_) {
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(obj));
  } else {
    raw->activeInHierarchy_ = true;
    roots_.push_back(std::move(obj));
  }
  return raw;
}

void World::Register(Component* c) {
  c->registryIndex_ = components_.size();
  components_.push_back(c);
}

void World::Unregister(Component* c) {
  if (destroyingWorld_) return;
  const std::size_t i = c->registryIndex_;
  if (i < components_.size() && components_[i] == c) {
    components_[i] = nullptr;
    componentsHaveHoles_ = true;
  }
}

void World::Activate(Component* c) {
  if (c->destroying_) return;
  if (buildDepth_ > 0 && !c->awoken_) {
    deferredAwake_.push_back(Handle<Component>(c));
    return;
  }
  if (!c->awoken_) {
    c->awoken_ = true;
    pendingStart_.push_back(Handle<Component>(c));
    c->Awake();
    if (c->destroying_ || !c->owner_->activeInHierarchy()) return;
  }
  if (c->enabled_ && !c->enableCalled_) {
    c->enableCalled_ = true;
    c->DeliverEnable();
  }
}

void World::Deactivate(Component* c) {
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    c->DeliverDisable();
  }
}

void World::BeginSceneBuild() { ++buildDepth_; }

void World::EndSceneBuild() {
  if (buildDepth_ == 0) return;
  if (--buildDepth_ > 0) return;
  // Every Awake first, then every OnEnable, in creation order.
  auto pending = std::move(deferredAwake_);
  deferredAwake_.clear();
  for (auto& h : pending) {
    Component* c = h.get();
    if (!c || c->destroying_ || c->awoken_ || !c->owner_->activeInHierarchy()) continue;
    c->awoken_ = true;
    pendingStart_.push_back(h);
    c->Awake();
  }
  for (auto& h : pending) {
    Component* c = h.get();
    if (!c || c->destroying_ || !c->awoken_ || !c->owner_->activeInHierarchy()) continue;
    if (c->enabled_ && !c->enableCalled_) {
      c->enableCalled_ = true;
      c->DeliverEnable();
    }
  }
}

void World::MarkDestroying(GameObject& object) {
  object.destroying_ = true;
  for (auto& c : object.components_) c->destroying_ = true;
  for (auto& ch : object.children_) MarkDestroying(*ch);
}

void World::Bury(std::unique_ptr<GameObject> object) {
  if (object) graveyard_.push_back(std::move(object));
}

void World::Destroy(GameObject* object, float delaySeconds) {
  if (!object || object->destroying_) return;
  if (delaySeconds > 0) {
    timedDestroys_.push_back({HandleBase(object), true, time_.time + delaySeconds});
    return;
  }
  // Routines and calls of the object stop now; callbacks come at the end of the frame.
  std::vector<Component*> all;
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (auto& c : g->components_) all.push_back(c.get());
    for (auto& ch : g->children_) stack.push_back(ch.get());
  }
  for (Component* c : all) {
    StopRoutines(*c);
    CancelInvokes(*c, {}, true);
  }
  Bury(object->DetachFromParent());
  MarkDestroying(*object);
}

void World::Destroy(Component* component, float delaySeconds) {
  if (!component || component->destroying_) return;
  if (delaySeconds > 0) {
    timedDestroys_.push_back({HandleBase(component), false, time_.time + delaySeconds});
    return;
  }
  StopRoutines(*component);
  CancelInvokes(*component, {}, true);
  component->destroying_ = true;
  destroyedComponents_.push_back(component);
}

void World::FinishDestroy(Component& c) {
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    c.DeliverDisable();
  }
  if (c.awoken_) c.OnDestroy();
}

void World::FinishDestroy(GameObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) FinishDestroy(*object.components_[i]);
  for (std::size_t i = 0; i < object.children_.size(); ++i) FinishDestroy(*object.children_[i]);
}

void World::DestroyImmediate(GameObject* object) {
  if (!object) return;
  if (!object->destroying_) Destroy(object);
  auto it = std::find_if(graveyard_.begin(), graveyard_.end(), [&](auto& p) { return p.get() == object; });
  if (it == graveyard_.end()) return;
  std::unique_ptr<GameObject> dead = std::move(*it);
  graveyard_.erase(it);
  FinishDestroy(*dead);
  dead.reset();
}

void World::DestroyImmediate(Component* component) {
  if (!component) return;
  if (!component->destroying_) Destroy(component);
  auto it = std::find(destroyedComponents_.begin(), destroyedComponents_.end(), component);
  if (it != destroyedComponents_.end()) destroyedComponents_.erase(it);
  FinishDestroy(*component);
  auto& list = component->owner_->components_;
  auto ci = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == component; });
  if (ci != list.end()) list.erase(ci);
}

void World::FlushDestroyed() {
  // Callbacks may destroy more; repeat until nothing is left.
  for (int guard = 0; guard < 64 && (!graveyard_.empty() || !destroyedComponents_.empty()); ++guard) {
    auto comps = std::move(destroyedComponents_);
    destroyedComponents_.clear();
    for (Component* c : comps) {
      GameObject* owner = c->owner_;
      if (owner->destroying_) continue;  // goes with its object
      FinishDestroy(*c);
      auto& list = owner->components_;
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    for (auto& g : dead) FinishDestroy(*g);
    dead.clear();
  }
  if (componentsHaveHoles_) {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
    componentsHaveHoles_ = false;
  }
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object || object->destroying_) return;
  if (object->parent_) object->SetParent(nullptr, true);
  object->dontDestroyOnLoad_ = true;
}

void World::UnloadScene() {
  std::vector<GameObject*> doomed;
  for (auto& r : roots_)
    if (!r->dontDestroyOnLoad_) doomed.push_back(r.get());
  for (GameObject* g : doomed) Destroy(g);
  FlushDestroyed();
}

namespace {
GameObject* FindIn(GameObject& g, std::string_view name) {
  if (!g.activeInHierarchy()) return nullptr;
  if (g.name() == name) return &g;
  for (auto& c : g.children())
    if (auto* f = FindIn(*c, name)) return f;
  return nullptr;
}
void CollectTag(GameObject& g, std::string_view tag, std::vector<GameObject*>& out) {
  if (!g.activeInHierarchy()) return;
  if (g.tag() == tag) out.push_back(&g);
  for (auto& c : g.children()) CollectTag(*c, tag, out);
}
}  // namespace

GameObject* World::Find(std::string_view name) const {
  for (auto& r : roots_)
    if (auto* f = FindIn(*r, name)) return f;
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& r : roots_) CollectTag(*r, tag, out);
  return out;
}

// ---- frame -----------------------------------------------------------------------

void World::AddSystem(FrameSystem* system) {
  if (!system) return;
  if (system->attached_ && system->attached_ != this) system->attached_->RemoveSystem(system);
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
  system->attached_ = this;
}

void World::RemoveSystem(FrameSystem* system) {
  if (!system) return;
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
  if (system->attached_ == this) system->attached_ = nullptr;
}

void World::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  auto pending = std::move(pendingStart_);
  pendingStart_.clear();
  std::vector<Handle<Component>> waiting;
  for (auto& h : pending) {
    Component* c = h.get();
    if (!c || c->destroying_ || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      waiting.push_back(h);  // starts once it is enabled and active
      continue;
    }
    c->started_ = true;
    c->Start();
  }
  pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
}

template <class F>
static void ForEachLive(const std::vector<Component*>& list, F&& f) {
  // New components wait for the next frame; removed ones read as null.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n && i < list.size(); ++i) {
    Component* c = list[i];
    if (c && c->hasStarted() && c->isActiveAndEnabled()) f(c);
  }
}

void World::RunFixedSteps() {
  accumulator_ += time_.deltaTime;
  const double step = time_.fixedDeltaTime;
  // A small tolerance so 0.02 s worth of frames gives exactly one step.
  while (step > 0 && accumulator_ + 1e-9 >= step) {
    accumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    const float savedDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    for (auto* s : systems_) s->FixedStep(*this, time_.fixedDeltaTime);
    ForEachLive(components_, [](Component* c) { c->FixedUpdate(); });
    for (auto* s : systems_) s->AfterFixedStep(*this, time_.fixedDeltaTime);
    time_.deltaTime = savedDelta;
    time_.inFixedStep = false;
    RunPendingStarts();
  }
}

void World::Tick(float realDeltaSeconds) {
  World* previous = g_current;
  g_current = this;
  float real = std::max(0.0f, realDeltaSeconds);
  real = std::min(real, time_.maximumDeltaTime);
  time_.unscaledDeltaTime = real;
  time_.deltaTime = real * std::max(0.0f, time_.timeScale);
  time_.unscaledTime += real;
  time_.time += time_.deltaTime;
  ++time_.frameCount;

  for (auto* s : systems_) s->BeginFrame(*this);
  RunPendingStarts();
  RunFixedSteps();
  RunPendingStarts();
  ForEachLive(components_, [](Component* c) { c->Update(); });
  RunTimedDestroys();
  RunScheduler();
  for (auto* s : systems_) s->Animate(*this, time_.deltaTime, time_.unscaledDeltaTime);
  ForEachLive(components_, [](Component* c) { c->LateUpdate(); });
  for (auto* s : systems_) s->Render(*this);
  FlushDestroyed();
  for (auto* s : systems_) s->EndFrame(*this);
  if (previous) g_current = previous;
}

void World::RunFrames(int frames, FrameClock& clock) {
  for (int i = 0; i < frames; ++i) Tick(clock.NextDelta());
}

void World::RunTimedDestroys() {
  if (timedDestroys_.empty()) return;
  auto list = std::move(timedDestroys_);
  timedDestroys_.clear();
  for (auto& d : list) {
    Object* o = d.target.GetObject();
    if (!o) continue;
    if (d.due > time_.time + kTimeSlack) {
      timedDestroys_.push_back(d);
      continue;
    }
    if (d.isObject)
      Destroy(static_cast<GameObject*>(o));
    else
      Destroy(static_cast<Component*>(o));
  }
}

// ---- delayed calls ---------------------------------------------------------------

void World::ScheduleInvoke(Component& owner, std::string_view method, float delay, float repeat, bool repeating) {
  if (owner.destroying_) return;
  invokes_.push_back(std::make_unique<InvokeEntry>(InvokeEntry{
      &owner, owner.life(), std::string(method), time_.time + std::max(0.0f, delay), repeat, repeating, false,
      sequence_++}));
}

void World::CancelInvokes(const Component& owner, std::string_view method, bool all) {
  for (auto& e : invokes_)
    if (e->owner == &owner && (all || e->method == method)) e->cancelled = true;
}

bool World::HasInvoke(const Component& owner, std::string_view method, bool any) const {
  for (auto& e : invokes_)
    if (!e->cancelled && e->owner == &owner && e->life->object && (any || e->method == method)) return true;
  return false;
}

std::size_t World::invokeCount() const {
  std::size_t n = 0;
  for (auto& e : invokes_) n += !e->cancelled && e->life->object;
  return n;
}

// ---- routines --------------------------------------------------------------------

int World::StartRoutine(Component& owner, Routine routine) {
  if (!routine) return 0;
  if (owner.destroying_ || !owner.gameObject().activeInHierarchy()) {
    DebugLog("A routine cannot start: '" + owner.gameObject().name() + "' is inactive or destroyed");
    return 0;
  }
  Routine::Handle h = routine.Release();
  const int id = nextRoutineId_++;
  h.promise().world = this;
  h.promise().owner = &owner;
  h.promise().ownerRoutineId = id;
  routines_.push_back(std::make_unique<RoutineEntry>(RoutineEntry{id, &owner, owner.life(), h, -1}));
  // Runs at once up to its first wait.
  ResumeRoutine(*routines_.back());
  return id;
}

int World::StartChildRoutine(Component& owner, Routine routine) { return StartRoutine(owner, std::move(routine)); }

bool World::ResumeRoutine(RoutineEntry& entry) {
  Routine::Handle h = entry.handle;
  h.promise().wait = {};
  h.resume();
  if (h.done()) {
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

void World::StopRoutine(const Component& owner, int id) {
  for (auto& r : routines_)
    if (r->id == id && r->owner == &owner && !r->dead) {
      r->dead = true;
    }
}

void World::StopRoutines(const Component& owner) {
  for (auto& r : routines_)
    if (r->owner == &owner && !r->dead) r->dead = true;
}

std::size_t World::routineCount() const {
  std::size_t n = 0;
  for (auto& r : routines_) n += !r->dead;
  return n;
}

void World::RunScheduler() {
  // Delayed calls due by now, earliest first.
  {
    std::vector<InvokeEntry*> due;
    for (auto& e : invokes_)
      if (!e->cancelled && e->due <= time_.time + kTimeSlack) due.push_back(e.get());
    std::sort(due.begin(), due.end(),
              [](auto* a, auto* b) { return std::tie(a->due, a->seq) < std::tie(b->due, b->seq); });
    for (InvokeEntry* e : due) {
      if (e->cancelled) continue;
      Component* c = static_cast<Component*>(e->life->object);
      if (!c || c->destroying_) {
        e->cancelled = true;
        continue;
      }
      if (e->repeating) {
        e->due += std::max(e->repeat, 1e-4f);
        if (e->due <= time_.time + kTimeSlack) e->due = time_.time + std::max(e->repeat, 1e-4f);
      } else {
        e->cancelled = true;
      }
      if (!c->CallMethod(e->method))
        DebugLog("No method '" + e->method + "' on " + c->type().name + " of '" + c->gameObject().name() + "'");
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](auto& e) { return e->cancelled || !e->life->object; }),
                   invokes_.end());
  }

  // Routines whose wait is over (not those that suspended during this frame).
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineEntry& r = *routines_[i];
    if (r.dead) continue;
    Component* c = static_cast<Component*>(r.life->object);
    if (!c || c->destroying_ || !c->gameObject().activeInHierarchy()) {
      r.dead = true;
      continue;
    }
    if (r.suspendedFrame >= time_.frameCount) continue;
    const RoutineWait& w = r.handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::NextFrame: ready = true; break;
      case RoutineWait::Kind::Scaled: ready = time_.time + kTimeSlack >= w.due; break;
      case RoutineWait::Kind::Unscaled: ready = time_.unscaledTime + kTimeSlack >= w.due; break;
      case RoutineWait::Kind::Until: ready = !w.predicate || w.predicate(); break;
    }
    if (ready) ResumeRoutine(*routines_[i]);
  }
  for (auto& r : routines_)
    if (r->dead && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->dead; }),
                  routines_.end());
}

// ---- routine waits ---------------------------------------------------------------

void Routine::WaitAwaiter::await_suspend(Handle h) noexcept { h.promise().wait = std::move(wait); }

Routine::WaitAwaiter Routine::promise_type::await_transform(Seconds s) {
  const double now = world ? world->time().time : 0;
  return {{RoutineWait::Kind::Scaled, now + s.seconds, {}}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(SecondsRealtime s) {
  const double now = world ? world->time().unscaledTime : 0;
  return {{RoutineWait::Kind::Unscaled, now + s.seconds, {}}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(Routine child) {
  if (!child || !world || !owner) return {{RoutineWait::Kind::NextFrame, 0, {}}};
  std::shared_ptr<bool> done = child.finishedFlag();
  world->StartChildRoutine(*owner, std::move(child));
  return {{RoutineWait::Kind::Until, 0, [done] { return *done; }}};
}

}  // namespace bw
