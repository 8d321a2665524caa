#pragma once
// A world's timed routines (see Routine.h): each owned by a component, started at once up
// to its first wait, then resumed at most once a frame when its wait is over, in the
// order they were started. A routine ends with its owner: destroyed, or its object
// deactivated. Times are read from the world's Time.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace bw {

class Component;
struct Time;

class Routines {
 public:
  // `time` is the world's: scaled and unscaled time, and the frame count.
  explicit Routines(const Time& time) : time_(time) {}
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  const Time& time() const { return time_; }
  // Runs the routine up to its first wait; its id, or 0 when its owner is inactive or
  // being destroyed (the routine is dropped). What the routine throws before its first
  // wait comes out of here.
  int Start(Component& owner, Routine routine);
  void Stop(const Component& owner, int id);
  void StopAll(const Component& owner);
  // Routines not yet ended or stopped.
  std::size_t count() const;
  // Resumes every routine whose wait is over, except those that waited during this frame
  // (those started during the pass included); ends those whose owner is gone. What a
  // routine throws comes out of here, the routine ended.
  void RunDue();
  // Ends every routine without resuming it.
  void Clear();

 private:
  struct Entry {
    int id;
    Component* owner;
    std::shared_ptr<LifeBlock> life;
    Routine::Handle handle;
    long long suspendedFrame;
    bool dead = false;
  };
  bool Resume(Entry& entry);
  void Sweep();

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  int nextId_ = 1;
};

}  // namespace bw
