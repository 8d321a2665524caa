#pragma once
// The world: every live object and the frame loop; its delayed calls and timed destroys
// (DelayedCalls) and its timed routines (Routines) are units of their own.
//
// One frame: input (systems' BeginFrame) -> pending Starts -> fixed steps of 0.02 s
// through an accumulator (systems' FixedStep: physics and contacts, then FixedUpdate,
// then systems' AfterFixedStep) -> pending Starts -> Update -> timed destroys, delayed
// calls and timed routines that are due -> systems' Animate -> LateUpdate -> systems'
// Render -> end of frame (deferred destroys) -> systems' EndFrame.
// Systems run in the order of their phase, then priority (lower first), whatever order
// they were added in; components get only the frame calls their class overrides.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Math.h"
#include "engine/scene/DelayedCalls.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Routines.h"
#include "engine/time/Time.h"

namespace bw {

class World;
struct EngineServices;
// The process's own set (engine/services/Services.h).
EngineServices& ProgramServices();

// Where a system stands in the frame: at every stage (BeginFrame, FixedStep, ...)
// systems are called in this order of phases, then by priority (lower first), then in
// the order they were added.
enum class FramePhase {
  Input,      // queued touches and keys become this frame's input
  Network,    // finished web requests complete
  Services,   // the outside services' queued events are delivered
  Interface,  // pointer events reach the interface; its draw list is built
  Physics,    // rigid bodies, contacts, triggers
  Game,       // anything that declares no phase
  Animation,  // clips and animators
  Audio,      // sound, after animation events may have started some
  Render,     // drawing
  Loading,    // scene switches, once the frame's work is done
};

// A part of the engine that takes part in the frame (input, physics, animation,
// audio, rendering).
class FrameSystem {
 public:
  // Leaves its world, when that world is still there (a system may outlive it).
  virtual ~FrameSystem();
  // Where the system runs; the answers must not change while it is added to a world.
  virtual FramePhase phase() const { return FramePhase::Game; }
  virtual int priority() const { return 0; }
  // The world this system takes part in, or null once it has left or the world ended.
  World* attachedWorld() const { return attached_; }
  virtual void BeginFrame(World&) {}
  virtual void FixedStep(World&, float /*dt*/) {}
  virtual void AfterFixedStep(World&, float /*dt*/) {}
  virtual void Animate(World&, float /*dt*/, float /*unscaledDt*/) {}
  virtual void Render(World&) {}
  virtual void EndFrame(World&) {}

 private:
  friend class World;
  World* attached_ = nullptr;
};

class World {
 public:
  // Uses these services (the program's own set, made by main, or ProgramServices() where a
  // test puts its fakes); they must outlive it. There is no default: a world always says
  // whose services it uses.
  explicit World(EngineServices& services);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the game code runs in (the latest one made, until it ends).
  static World* Current();
  static void SetCurrent(World* world);

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  // The preference store, device, input, web client, random source and outside services
  // the game code of this world reaches through the global accessors.
  EngineServices& services() const { return *services_; }

  // Objects.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  void Destroy(GameObject* object, float delaySeconds = 0);
  void Destroy(Component* component, float delaySeconds = 0);
  void DestroyImmediate(GameObject* object);
  void DestroyImmediate(Component* component);
  void DontDestroyOnLoad(GameObject* object);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  // The first active object of that name, depth-first through the roots.
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& r : roots_)
      if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  // Copies of an object tree with its components; references that pointed inside the
  // original point at the copy's own parts.
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr,
                          bool worldPositionStays = false);
  GameObject* Instantiate(const GameObject& original, const Vec3& position, const glm::quat& rotation,
                          GameObject* parent = nullptr);

  // Scene building: while a build is open, Awake and OnEnable wait, so that every
  // Awake of the scene runs before any Start. Builds nest.
  void BeginSceneBuild();
  void EndSceneBuild();
  // Destroys every root object not kept with DontDestroyOnLoad, at once.
  void UnloadScene();
  const std::string& sceneName() const { return sceneName_; }
  void SetSceneName(std::string name) { sceneName_ = std::move(name); }

  // The frame loop.
  void Tick(float realDeltaSeconds);
  void RunFrames(int frames, FrameClock& clock);
  void AddSystem(FrameSystem* system);
  void RemoveSystem(FrameSystem* system);

  // Delayed calls and routines (components call these through their own methods); the
  // delay counts in scaled time from now.
  void ScheduleInvoke(Component& owner, std::string_view method, float delay, float repeat, bool repeating);
  void CancelInvokes(const Component& owner, std::string_view method, bool all);
  bool HasInvoke(const Component& owner, std::string_view method, bool any) const;
  int StartRoutine(Component& owner, Routine routine);
  void StopRoutine(const Component& owner, int id);
  void StopRoutines(const Component& owner);
  std::size_t routineCount() const;
  std::size_t invokeCount() const;

  // Every component in creation order (null where one was removed this frame).
  const std::vector<Component*>& components() const { return components_; }
  // How many components this world has made so far (a count that only grows).
  std::uint64_t componentsMade() const { return creations_; }
  // How many components get each frame call now (enabled, active, class overrides it).
  std::size_t fixedUpdateCount() const;
  std::size_t updateCount() const;
  std::size_t lateUpdateCount() const;
  // The systems in the order they run.
  const std::vector<FrameSystem*>& systems() const { return systems_; }

  // Calls f for each enabled component, in an active object, of the class or a subclass
  // (only started ones when asked), in creation order. The world keeps such a list per
  // class asked for, updated as components are enabled and disabled, so a system walks
  // its own components and never the parked or sleeping rest. Components switched on
  // during the walk are treated as by the frame calls.
  template <class F>
  void ForEachEnabled(const ComponentType& type, bool startedOnly, F&& f) {
    WalkEnabled(type, startedOnly, [](void* fn, Component* c) { (*static_cast<std::remove_reference_t<F>*>(fn))(c); },
                &f);
  }

 private:
  friend class GameObject;
  friend class Component;

  // Components that get one frame call, in creation order. Entries removed while the
  // list is walked are left as holes (null) and swept afterwards. One switched on during
  // a walk is called in it when the walk has not passed its place yet (after the rest);
  // components made during the walk wait for the next one.
  class CallList {
   public:
    void Add(Component* c);
    void Remove(Component* c);
    template <class F>
    void ForEach(std::uint64_t createdBefore, bool startedOnly, F&& f);
    std::size_t size() const { return live_; }
    void Clear();

   private:
    struct Item {
      std::uint64_t order;
      Component* c;
    };
    void Sweep();
    std::vector<Item> items_;
    struct Waiting {
      Component* c;
      bool callInThisWalk;
    };
    std::vector<Waiting> waiting_;  // added during a walk (null once removed again)
    std::uint64_t walkedTo_ = 0;  // order of the entry being called
    std::uint64_t walkLimit_ = 0; // components made before the walk
    std::size_t live_ = 0;
    bool walking_ = false;
    bool holes_ = false;
  };

  void WalkEnabled(const ComponentType& type, bool startedOnly, void (*call)(void*, Component*), void* fn);
  void JoinFrameLists(Component& c);
  void LeaveFrameLists(Component& c);
  void Register(Component* c);
  void Unregister(Component* c);
  void Activate(Component* c);          // Awake (once) and OnEnable if enabled
  void Deactivate(Component* c);        // OnDisable if it had OnEnable
  void RunPendingStarts();
  void RunFixedSteps();
  void FlushDestroyed();
  void Bury(std::unique_ptr<GameObject> object);
  void MarkDestroying(GameObject& object);
  void StopCallsBelow(GameObject& object);  // routines and delayed calls of its components
  void FinishDestroy(GameObject& object);
  void FinishDestroy(Component& component);
  GameObject* InstantiateAt(const GameObject& original, GameObject* parent, bool worldPositionStays,
                            const Vec3* position, const glm::quat* rotation);

  EngineServices* services_;
  Time time_;
  double accumulator_ = 0;
  std::string sceneName_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<Component*> destroyedComponents_;
  // Storage the end-of-frame flush swaps in, so a frame that destroys allocates nothing.
  std::vector<std::unique_ptr<GameObject>> spareGraveyard_;
  std::vector<Component*> spareComponents_;
  std::vector<Component*> components_;
  bool componentsHaveHoles_ = false;
  // Components waiting for Start: queued when enabled in an active object (before their
  // first Start), so sleeping ones are not looked at each frame. Two lists swapped, so
  // the queue keeps its storage.
  std::vector<Handle<Component>> pendingStart_;
  std::vector<Handle<Component>> startsRunning_;
  std::vector<Handle<Component>> deferredAwake_;
  int buildDepth_ = 0;
  CallList fixedUpdates_, updates_, lateUpdates_;
  struct Tracked {
    const ComponentType* type;
    std::unique_ptr<CallList> list;
  };
  std::vector<Tracked> tracked_;  // enabled components of the classes systems asked for
  DelayedCalls calls_;
  Routines routines_{time_};
  std::vector<FrameSystem*> systems_;
  std::uint64_t creations_ = 0;
  bool destroyingWorld_ = false;
};

// Shorthands for the current world, as game code uses them.
inline World& CurrentWorld() { return *World::Current(); }
inline const Time& Now() { return World::Current()->time(); }

}  // namespace bw
