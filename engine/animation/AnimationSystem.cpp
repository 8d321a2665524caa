#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"

namespace bw {

void AnimationSystem::Animate(World& world, float dt, float unscaledDt) {
  // Only the enabled, started ones: sleeping and parked objects cost nothing here.
  world.ForEachEnabled(Animation::StaticType(), true, [&](Component* c) {
    auto* a = static_cast<Animation*>(c);
    a->Advance(a->updateMode == UpdateMode::UnscaledTime ? unscaledDt : dt);
  });
  world.ForEachEnabled(Animator::StaticType(), true, [&](Component* c) {
    auto* a = static_cast<Animator*>(c);
    a->Advance(a->updateMode == UpdateMode::UnscaledTime ? unscaledDt : dt);
  });
}

}  // namespace bw
