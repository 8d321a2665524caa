#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"

namespace bw {

void AnimationSystem::Animate(World& world, float dt, float unscaledDt) {
  const ComponentType& animationType = Animation::StaticType();
  const ComponentType& animatorType = Animator::StaticType();
  // As the world's own walks: components added during the walk wait for the next frame.
  const auto& list = world.components();
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n && i < list.size(); ++i) {
    Component* c = list[i];
    if (!c || !c->hasStarted() || !c->isActiveAndEnabled()) continue;
    const ComponentType& type = c->type();
    if (type.IsA(animationType)) {
      auto* a = static_cast<Animation*>(c);
      a->Advance(a->updateMode == UpdateMode::UnscaledTime ? unscaledDt : dt);
    } else if (type.IsA(animatorType)) {
      auto* a = static_cast<Animator*>(c);
      a->Advance(a->updateMode == UpdateMode::UnscaledTime ? unscaledDt : dt);
    }
  }
}

}  // namespace bw
