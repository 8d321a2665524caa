#pragma once
// Putting sampled clips on a model's parts: finding the part objects by name and
// blending the clips that play at once by their weights.
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/scene/Object.h"

namespace bw {

class GameObject;
class Transform;

// Finds the objects a clip's parts name below the animated object and remembers
// them between frames. A part is "" (the object itself), a path "Arm/Hand", or a
// name searched depth-first among the descendants.
class PartBinder {
 public:
  Transform* Resolve(GameObject& root, const std::string& part);
  void Clear() { cache_.clear(); }

 private:
  std::unordered_map<std::string, Handle<GameObject>> cache_;
};

// Collects weighted clip samples, then sets each part once. Channels a clip has no
// keys for are left as they are; the weights of the clips that do key a channel
// are normalised, so one clip fading out alone still poses fully.
class PoseBlender {
 public:
  void Clear() { entries_.clear(); }
  void Add(const AnimationClip& clip, float localTime, float weight);
  bool empty() const { return entries_.empty(); }
  void Apply(GameObject& root, PartBinder& binder) const;

 private:
  struct Entry {
    const std::string* part;
    Vec3 position{0, 0, 0};
    float positionWeight = 0;
    glm::quat rotation{0, 0, 0, 0};
    float rotationWeight = 0;
    int rotationCount = 0;
    bool lastFromEuler = false;
    Vec3 euler{0, 0, 0};
    Vec3 scale{0, 0, 0};
    float scaleWeight = 0;
  };
  Entry& EntryFor(const std::string& part);
  std::vector<Entry> entries_;
};

}  // namespace bw
