/*
 * Owns the object tree and drives the frame: Tick advances the times, then runs systems, Starts,
 * frame calls, due calls and routines in a fixed order. Components get their frame calls through
 * CallLists, which JoinFrameLists and LeaveFrameLists keep up to date, sorted by the number
 * Register hands out. Destruction has two stages: Destroy stops calls, marks and parks, then
 * FlushDestroyed or DestroyImmediate delivers the last callbacks and frees the memory. Callbacks
 * may create, enable or destroy things at almost every point, so the loops here work on swapped
 * lists, handles or indexes.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/services/Services.h"

namespace bw {
namespace {
World* g_current = nullptr;
}

// ---- frame call lists --------------------------------------------------------------

void World::CallList::Add(Component* c) {
  // The creation number is unique and never changes, so it serves both as sort key and as
  // identity: an equal number in the list means the same component.
  const std::uint64_t order = c->creation_;
  auto it = std::lower_bound(items_.begin(), items_.end(), order,
                             [](const Item& i, std::uint64_t o) { return i.order < o; });
  if (it != items_.end() && it->order == order) {
    // Its hole from a removal earlier in this walk: filled in place, nothing moves.
    if (!it->c) ++live_;
    it->c = c;
    return;
  }
  if (walking_) {
    // Called in this walk only if the walk has not passed its place.
    waiting_.push_back({c, order > walkedTo_ && order < walkLimit_});
    return;
  }
  items_.insert(it, Item{order, c});
  ++live_;
}

void World::CallList::Remove(Component* c) {
  auto it = std::lower_bound(items_.begin(), items_.end(), c->creation_,
                             [](const Item& i, std::uint64_t o) { return i.order < o; });
  if (it != items_.end() && it->c == c) {
    // The item keeps its order number, so the binary search still works across holes and Add can
    // fill this one again.
    it->c = nullptr;
    --live_;
    holes_ = true;
    if (!walking_) Sweep();
    return;
  }
  for (auto& w : waiting_)
    if (w.c == c) w.c = nullptr;
}

void World::CallList::Sweep() {
  if (holes_) {
    // Holes go before the waiting components are added, and erasing keeps the rest in creation
    // order.
    std::erase_if(items_, [](const Item& i) { return i.c == nullptr; });
    holes_ = false;
  }
  // Not walking now, so these go into the list itself and the waiting list is not
  // touched (it keeps its storage).
  for (auto& w : waiting_)
    if (w.c) Add(w.c);
  waiting_.clear();
}

template <class F>
void World::CallList::ForEach(std::uint64_t createdBefore, bool startedOnly, F&& f) {
  if (walking_) return;  // a frame call cannot run the frame
  walking_ = true;
  walkLimit_ = createdBefore;
  // The length holds for the whole walk: Add puts newcomers in waiting_ and Remove only leaves
  // holes.
  const std::size_t n = items_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = items_[i].c;
    // Set before the call, because Add compares against it when the callback enables something.
    walkedTo_ = items_[i].order;
    // Started, and not destroyed earlier in this walk.
    if (c && (c->started_ || !startedOnly) && !c->destroying_) f(c);
  }
  // Switched on during the walk ahead of it: their turn had not come yet.
  walkedTo_ = UINT64_MAX;
  // With walkedTo_ at its maximum, whatever is added from here on is not called in this walk, so
  // the loop ends. It goes by index because a callback may make waiting_ grow and move.
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    Component* c = waiting_[i].c;
    if (c && waiting_[i].callInThisWalk && (c->started_ || !startedOnly) && !c->destroying_) f(c);
  }
  walking_ = false;
  Sweep();
}

void World::CallList::Clear() {
  items_.clear();
  waiting_.clear();
  live_ = 0;
  holes_ = false;
}

void World::JoinFrameLists(Component& c) {
  if (destroyingWorld_) return;
  // Queued at most once, until RunPendingStarts clears the flag. The component enters the call
  // lists before its Start, and ForEach passes over it until started_ is set.
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    pendingStart_.emplace_back(&c);
  }
  if (c.inFrameLists_) return;
  c.inFrameLists_ = true;
  const ComponentType& type = c.type();
  const unsigned calls = type.frameCalls;
  if (calls & kFixedUpdateCall) fixedUpdates_.Add(&c);
  if (calls & kUpdateCall) updates_.Add(&c);
  if (calls & kLateUpdateCall) lateUpdates_.Add(&c);
  for (auto& t : tracked_)
    if (type.IsA(*t.type)) t.list->Add(&c);
}

void World::LeaveFrameLists(Component& c) {
  if (destroyingWorld_ || !c.inFrameLists_) return;
  c.inFrameLists_ = false;
  const ComponentType& type = c.type();
  const unsigned calls = type.frameCalls;
  if (calls & kFixedUpdateCall) fixedUpdates_.Remove(&c);
  if (calls & kUpdateCall) updates_.Remove(&c);
  if (calls & kLateUpdateCall) lateUpdates_.Remove(&c);
  for (auto& t : tracked_)
    if (type.IsA(*t.type)) t.list->Remove(&c);
}

// The callable arrives as a plain function and a pointer to it, which keeps the template in the
// header thin. The pointer is used only during this call.
void World::WalkEnabled(const ComponentType& type, bool startedOnly, void (*call)(void*, Component*), void* fn) {
  auto it = std::find_if(tracked_.begin(), tracked_.end(), [&type](const Tracked& t) { return t.type == &type; });
  if (it == tracked_.end()) {
    // The first walk of this class: the list starts with those enabled now.
    auto list = std::make_unique<CallList>();
    // components_ is in creation order, so each Add lands at the end of the new list. From then on
    // JoinFrameLists and LeaveFrameLists maintain it.
    for (Component* c : components_)
      if (c && c->inFrameLists_ && c->type().IsA(type)) list->Add(c);
    tracked_.push_back({&type, std::move(list)});
    it = tracked_.end() - 1;
  }
  CallList& list = *it->list;  // stays put if the walk asks for another class
  list.ForEach(creations_, startedOnly, [call, fn](Component* c) { call(fn, c); });
}

std::size_t World::fixedUpdateCount() const { return fixedUpdates_.size(); }
std::size_t World::updateCount() const { return updates_.size(); }
std::size_t World::lateUpdateCount() const { return lateUpdates_.size(); }


World::World(EngineServices& services) : services_(&services) {
  g_current = this;
  // The end-of-frame flush's list is at its longest the first time many go at once, which
  // may be well into a run.
  destroyedComponents_.reserve(64);
  spareComponents_.reserve(64);
  graveyard_.reserve(64);
  spareGraveyard_.reserve(64);
}

FrameSystem::~FrameSystem() {
  if (attached_) attached_->RemoveSystem(this);
}

World::~World() {
  // Raised first: joining, leaving and unregistering now return at once, so the lists cleared
  // below are not touched while the objects are torn down.
  destroyingWorld_ = true;
  fixedUpdates_.Clear();
  updates_.Clear();
  lateUpdates_.Clear();
  tracked_.clear();
  // A system that outlives the world must not call back into it from its destructor.
  for (auto* s : systems_) s->attached_ = nullptr;
  systems_.clear();
  // Coroutine frames are destroyed while the components they belong to still exist.
  routines_.Clear();
  calls_.Clear();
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
  // A parent from another world, or one being destroyed, is ignored and the object becomes a root.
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
  // creation_ is permanent, while registryIndex_ is only the current place in components_ and is
  // rewritten when FlushDestroyed closes the holes.
  c->creation_ = creations_++;
  c->registryIndex_ = components_.size();
  components_.push_back(c);
}

void World::Unregister(Component* c) {
  if (destroyingWorld_) return;
  LeaveFrameLists(*c);
  const std::size_t i = c->registryIndex_;
  if (i < components_.size() && components_[i] == c) {
    // Leaves a hole instead of erasing, so the registryIndex_ of the components behind it stays
    // right.
    components_[i] = nullptr;
    componentsHaveHoles_ = true;
  }
}

void World::Activate(Component* c) {
  if (c->destroying_) return;
  // Only the first activation waits for the end of the build; a component that is already awake
  // goes on to OnEnable.
  if (buildDepth_ > 0 && !c->awoken_) {
    deferredAwake_.push_back(Handle<Component>(c));
    return;
  }
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have destroyed the component or switched its object off, and then OnEnable must
    // not follow.
    if (c->destroying_ || !c->owner_->activeInHierarchy()) return;
  }
  if (c->enabled_ && !c->enableCalled_) {
    // Set before the call, so that activating it again from inside OnEnable does not deliver it
    // twice. Deactivate uses the same flag to pair each OnDisable with an OnEnable.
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
  // Only the outermost end delivers; inner ones just count down.
  if (--buildDepth_ > 0) return;
  // Every Awake first, then every OnEnable, in creation order.
  auto pending = std::move(deferredAwake_);
  deferredAwake_.clear();
  // Handles are used because an Awake may delete a component further down the list.
  for (auto& h : pending) {
    Component* c = h.get();
    if (!c || c->destroying_ || c->awoken_ || !c->owner_->activeInHierarchy()) continue;
    c->awoken_ = true;
    c->Awake();
  }
  // The conditions are checked again, since any Awake above may have destroyed, disabled or
  // already enabled a component.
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
    // A delay of 2 at scaled time 10 is booked for 12. The object is not marked yet, so it lives
    // on normally until then and can still be destroyed earlier.
    calls_.DestroyLater(*object, time_.time + delaySeconds);
    return;
  }
  // Routines and calls of the object stop now; callbacks come at the end of the frame.
  StopCallsBelow(*object);
  // Ownership moves from the tree to graveyard_, so pointers to the object stay valid until it is
  // flushed.
  Bury(object->DetachFromParent());
  MarkDestroying(*object);
}

void World::Destroy(Component* component, float delaySeconds) {
  if (!component || component->destroying_) return;
  if (delaySeconds > 0) {
    calls_.DestroyLater(*component, time_.time + delaySeconds);
    return;
  }
  StopRoutines(*component);
  CancelInvokes(*component, {}, true);
  component->destroying_ = true;
  // This list does not own anything: the component stays in its object's list until the flush
  // erases it there.
  destroyedComponents_.push_back(component);
}

void World::StopCallsBelow(GameObject& object) {
  for (auto& c : object.components_) {
    StopRoutines(*c);
    CancelInvokes(*c, {}, true);
  }
  for (auto& ch : object.children_) StopCallsBelow(*ch);
}

void World::FinishDestroy(Component& c) {
  // Callbacks are paired: OnDisable goes only to a component that had OnEnable, and OnDestroy only
  // to one that had Awake.
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    c.DeliverDisable();
  }
  if (c.awoken_) c.OnDestroy();
}

void World::FinishDestroy(GameObject& object) {
  // Indexes and a fresh size each time, because a callback may add components or children and move
  // the storage. An object's own components come before those of its children.
  for (std::size_t i = 0; i < object.components_.size(); ++i) FinishDestroy(*object.components_[i]);
  for (std::size_t i = 0; i < object.children_.size(); ++i) FinishDestroy(*object.children_[i]);
}

void World::DestroyImmediate(GameObject* object) {
  if (!object) return;
  if (!object->destroying_) Destroy(object);
  // Only the top of a destroyed tree is in the graveyard. A child of an object already destroyed
  // is not found here and goes with that object.
  auto it = std::find_if(graveyard_.begin(), graveyard_.end(), [&](auto& p) { return p.get() == object; });
  if (it == graveyard_.end()) return;
  // Taken out before the callbacks run, so a flush inside one of them cannot free it as well.
  std::unique_ptr<GameObject> dead = std::move(*it);
  graveyard_.erase(it);
  FinishDestroy(*dead);
  dead.reset();
}

void World::DestroyImmediate(Component* component) {
  if (!component) return;
  if (!component->destroying_) Destroy(component);
  auto it = std::find(destroyedComponents_.begin(), destroyedComponents_.end(), component);
  // Otherwise the next flush would follow a pointer to a freed component.
  if (it != destroyedComponents_.end()) destroyedComponents_.erase(it);
  FinishDestroy(*component);
  auto& list = component->owner_->components_;
  auto ci = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == component; });
  if (ci != list.end()) list.erase(ci);
}

void World::FlushDestroyed() {
  // The lists being flushed take the spare storage (a flush inside a callback finds none
  // and makes its own), so callbacks that destroy more fill the emptied ones.
  std::vector<Component*> comps = std::move(spareComponents_);
  std::vector<std::unique_ptr<GameObject>> dead = std::move(spareGraveyard_);
  // Callbacks may destroy more; repeat until nothing is left.
  for (int guard = 0; guard < 64 && (!graveyard_.empty() || !destroyedComponents_.empty()); ++guard) {
    comps.clear();
    comps.swap(destroyedComponents_);
    for (Component* c : comps) {
      GameObject* owner = c->owner_;
      if (owner->destroying_) continue;  // goes with its object
      FinishDestroy(*c);
      auto& list = owner->components_;
      // Searched only after the callbacks, which may have changed the list.
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    dead.clear();
    dead.swap(graveyard_);
    // Every buried object gets its callbacks before any of this round is freed.
    for (auto& g : dead) FinishDestroy(*g);
    dead.clear();
  }
  comps.clear();
  spareComponents_ = std::move(comps);
  spareGraveyard_ = std::move(dead);
  if (componentsHaveHoles_) {
    // Closing the holes keeps creation order but moves components: in [A, null, C], C goes from
    // index 2 to 1, so the indexes are rewritten.
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
    componentsHaveHoles_ = false;
  }
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object || object->destroying_) return;
  // UnloadScene looks at the flag on roots only, so a child has to become a root to be kept.
  if (object->parent_) object->SetParent(nullptr, true);
  object->dontDestroyOnLoad_ = true;
}

void World::UnloadScene() {
  // Collected first, because Destroy takes objects out of roots_ while they are being gone
  // through.
  std::vector<GameObject*> doomed;
  for (auto& r : roots_)
    if (!r->dontDestroyOnLoad_) doomed.push_back(r.get());
  for (GameObject* g : doomed) Destroy(g);
  FlushDestroyed();
}

namespace {
GameObject* FindIn(GameObject& g, std::string_view name) {
  // An inactive object hides its whole subtree from the search. The object itself is tested before
  // its children.
  if (!g.activeInHierarchy()) return nullptr;
  if (g.name() == name) return &g;
  for (auto& c : g.children())
    if (auto* f = FindIn(*c, name)) return f;
  return nullptr;
}
GameObject* FindTagIn(GameObject& g, std::string_view tag) {
  if (!g.activeInHierarchy()) return nullptr;
  if (g.tag() == tag) return &g;
  for (auto& c : g.children())
    if (auto* f = FindTagIn(*c, tag)) return f;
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
  for (auto& r : roots_)
    if (auto* f = FindTagIn(*r, tag)) return f;
  return nullptr;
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
  // Adding a system twice keeps its first place.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) {
    // After every system that runs before it or ties with it.
    const auto key = std::make_pair(system->phase(), system->priority());
    // Searching back from the end with a strict comparison puts ties in order of adding: with keys
    // 1, 3, 3, 5, a new 3 goes in at index 3, before the 5.
    std::size_t at = systems_.size();
    while (at > 0 && std::make_pair(systems_[at - 1]->phase(), systems_[at - 1]->priority()) > key) --at;
    systems_.insert(systems_.begin() + static_cast<std::ptrdiff_t>(at), system);
  }
  system->attached_ = this;
}

void World::RemoveSystem(FrameSystem* system) {
  if (!system) return;
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
  if (system->attached_ == this) system->attached_ = nullptr;
}

void World::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // Starts that enable more components queue those for the next round.
  std::swap(pendingStart_, startsRunning_);
  for (auto& h : startsRunning_) {
    Component* c = h.get();
    if (!c) continue;
    // Cleared even when Start is not delivered now; otherwise JoinFrameLists would never queue the
    // component again.
    c->startQueued_ = false;
    // One switched off again before its Start is queued anew when it is switched on.
    if (c->started_ || c->destroying_ || !c->isActiveAndEnabled()) continue;
    // Set before the call, so that disabling and enabling itself inside Start does not queue a
    // second one.
    c->started_ = true;
    c->Start();
  }
  startsRunning_.clear();
}

void World::RunFixedSteps() {
  // The remainder carries over: with a step of 0.02, a frame of 0.05 gives two steps and leaves
  // 0.01 for the next frame. A short frame may give none.
  accumulator_ += time_.deltaTime;
  const double step = time_.fixedDeltaTime;
  // A small tolerance so 0.02 s worth of frames gives exactly one step.
  while (step > 0 && accumulator_ + 1e-9 >= step) {
    accumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    // During a step deltaTime reads as the fixed step, so code asking for it gets the right
    // length; the frame's own value is put back afterwards.
    const float savedDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    for (auto* s : systems_) s->FixedStep(*this, time_.fixedDeltaTime);
    fixedUpdates_.ForEach(creations_, true, [](Component* c) { c->FixedUpdate(); });
    for (auto* s : systems_) s->AfterFixedStep(*this, time_.fixedDeltaTime);
    time_.deltaTime = savedDelta;
    time_.inFixedStep = false;
    // Components enabled in this step get their Start before the next step's FixedUpdate.
    RunPendingStarts();
  }
}

void World::Tick(float realDeltaSeconds) {
  World* previous = g_current;
  g_current = this;
  float real = std::max(0.0f, realDeltaSeconds);
  // Caps a long stall before either clock advances: with a maximum of 0.1, a pause of 3 s counts
  // as 0.1 s, which also bounds the number of fixed steps.
  real = std::min(real, time_.maximumDeltaTime);
  time_.unscaledDeltaTime = real;
  // A scale of 0 halts scaled time, and with it the fixed steps, while unscaled time goes on.
  time_.deltaTime = real * std::max(0.0f, time_.timeScale);
  time_.unscaledTime += real;
  time_.time += time_.deltaTime;
  // The first frame has nothing to smooth with.
  time_.smoothDeltaTime = time_.frameCount == 0
                              ? time_.deltaTime
                              : time_.smoothDeltaTime + (time_.deltaTime - time_.smoothDeltaTime) * Time::kSmoothing;
  // Raised before any callback, so a routine that begins waiting anywhere in this frame is stamped
  // with this number and not resumed until the next.
  ++time_.frameCount;

  for (auto* s : systems_) s->BeginFrame(*this);
  RunPendingStarts();
  RunFixedSteps();
  // Catches components enabled by the Starts just run, also when the frame had no fixed step, so
  // they can still get this frame's Update.
  RunPendingStarts();
  updates_.ForEach(creations_, true, [](Component* c) { c->Update(); });
  calls_.RunDueDestroys(time_.time, *this);
  calls_.RunDue(time_.time);
  routines_.RunDue();
  for (auto* s : systems_) s->Animate(*this, time_.deltaTime, time_.unscaledDeltaTime);
  lateUpdates_.ForEach(creations_, true, [](Component* c) { c->LateUpdate(); });
  for (auto* s : systems_) s->Render(*this);
  // After Render and before EndFrame, so systems see the frame's destroyed objects already gone
  // when they end it.
  FlushDestroyed();
  for (auto* s : systems_) s->EndFrame(*this);
  // Ticking one world from within another gives the outer one back. Without a previous world, this
  // one stays current.
  if (previous) g_current = previous;
}

void World::RunFrames(int frames, FrameClock& clock) {
  for (int i = 0; i < frames; ++i) Tick(clock.NextDelta());
}

// ---- delayed calls and routines ----------------------------------------------------

void World::ScheduleInvoke(Component& owner, std::string_view method, float delay, float repeat, bool repeating) {
  // A negative delay counts as 0, while repeat is passed on as given. At scaled time 10, a delay
  // of 1.5 falls due at 11.5.
  calls_.Schedule(owner, method, time_.time + std::max(0.0f, delay), repeat, repeating);
}
void World::CancelInvokes(const Component& owner, std::string_view method, bool all) {
  calls_.Cancel(owner, method, all);
}
bool World::HasInvoke(const Component& owner, std::string_view method, bool any) const {
  return calls_.Has(owner, method, any);
}
std::size_t World::invokeCount() const { return calls_.count(); }

int World::StartRoutine(Component& owner, Routine routine) { return routines_.Start(owner, std::move(routine)); }
void World::StopRoutine(const Component& owner, int id) { routines_.Stop(owner, id); }
void World::StopRoutines(const Component& owner) { routines_.StopAll(owner); }
std::size_t World::routineCount() const { return routines_.count(); }

}  // namespace bw
