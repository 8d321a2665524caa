/*
 * Blends sampled clips into one pose and writes it to the objects below a root. Add gathers
 * weighted sums per part and channel, and Apply divides them out and sets the transforms through
 * the binder's cached lookups. Clear the blender between poses, or the old samples count again.
 */
#include "engine/animation/Pose.h"

#include "engine/scene/GameObject.h"

namespace bw {

Transform* PartBinder::Resolve(GameObject& root, const std::string& part) {
  if (part.empty()) return &root.transform();
  auto it = cache_.find(part);
  if (it != cache_.end()) {
    GameObject* g = it->second.get();
    // A remembered part still counts while it is below the root under that name.
    if (g && g->IsDescendantOf(root) && (part.find('/') != std::string::npos || g->name() == part))
      return &g->transform();
  }
  GameObject* found = nullptr;
  if (part.find('/') != std::string::npos) {
    if (Transform* t = root.transform().Find(part)) found = &t->gameObject();
  } else {
    // A direct child wins over a deeper object of the same name.
    found = root.FindChild(part);
    if (!found) found = root.FindDescendant(part);
  }
  if (!found) {
    if (it != cache_.end()) cache_.erase(it);
    return nullptr;
  }
  cache_[part] = found;
  return &found->transform();
}

PoseBlender::Entry& PoseBlender::EntryFor(const std::string& part) {
  for (auto& e : entries_)
    if (*e.part == part) return e;
  // The entry keeps the address of the track's own string, so the added clips must stay alive and
  // unchanged until Apply has run and the entries are cleared.
  entries_.push_back(Entry{&part});
  return entries_.back();
}

void PoseBlender::Add(const AnimationClip& clip, float localTime, float weight) {
  if (weight <= 0) return;
  for (const auto& track : clip.tracks) {
    const PartPose p = track.Sample(localTime);
    if (!p.hasPosition && !p.hasRotation && !p.hasScale) continue;
    Entry& e = EntryFor(track.part);
    if (p.hasPosition) {
      e.position += p.position * weight;
      e.positionWeight += weight;
    }
    if (p.hasRotation) {
      // Keep every quaternion on the first one's side so the sum does not cancel.
      glm::quat q = p.rotation;
      // q and -q are the same rotation, so flipping the sign is harmless.
      if (e.rotationCount > 0 && glm::dot(e.rotation, q) < 0) q = -q;
      e.rotation = e.rotation + q * weight;
      e.rotationWeight += weight;
      ++e.rotationCount;
      e.lastFromEuler = p.rotationFromEuler;
      e.euler = p.euler;
    }
    if (p.hasScale) {
      e.scale += p.scale * weight;
      e.scaleWeight += weight;
    }
  }
}

void PoseBlender::Apply(GameObject& root, PartBinder& binder) const {
  for (const auto& e : entries_) {
    Transform* t = binder.Resolve(root, *e.part);
    if (!t) continue;
    // Dividing by the summed weight gives the average: x 2 at weight 0.25 and x 6 at 0.75 give 5,
    // and x 4 alone at 0.25 still gives 4.
    if (e.positionWeight > 0) t->SetLocalPosition(e.position / e.positionWeight);
    if (e.rotationWeight > 0) {
      // One Euler-keyed clip sets the angles themselves, so they read back as keyed.
      if (e.rotationCount == 1 && e.lastFromEuler)
        t->SetLocalEulerAngles(e.euler);
      else
        t->SetLocalRotation(glm::normalize(e.rotation));
    }
    if (e.scaleWeight > 0) t->SetLocalScale(e.scale / e.scaleWeight);
  }
}

}  // namespace bw
