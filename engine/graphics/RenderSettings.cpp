/*
 * Picks the look a world is drawn with and works out its bend and fog for a given distance.
 * Current asks Active for a component and falls back to one set of defaults shared by all worlds.
 */
#include "engine/graphics/RenderSettings.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace bw {

BW_REGISTER_COMPONENT(RenderSettings)

void RenderLook::Fields(FieldVisitor& v) {
  v("fog", fog);
  v("fogColor", fogColor);
  v("fogStartDistance", fogStartDistance);
  v("fogEndDistance", fogEndDistance);
  v("ambientLight", ambientLight);
  v("lightDirection", lightDirection);
  v("lightColor", lightColor);
  v("bend", bend);
  v("bias", bias);
}

// With bend.y 2 and bias.y 10, a point 110 away moves 2 * 100 * 100 / 1000 = 20 in y.
Vec3 CurvedOffset(const RenderLook& look, float distance) {
  const float dx = std::max(0.0f, distance - look.bias.x);
  const float dy = std::max(0.0f, distance - look.bias.y);
  return {look.bend.x * dx * dx / 1000.0f, look.bend.y * dy * dy / 1000.0f, 0};
}

float FogAmount(const RenderLook& look, float distance) {
  if (!look.fog) return 0;
  const float span = look.fogEndDistance - look.fogStartDistance;
  // A zero or reversed span is a hard edge at the end distance.
  if (span <= 0) return distance >= look.fogEndDistance ? 1.0f : 0.0f;
  return std::clamp((distance - look.fogStartDistance) / span, 0.0f, 1.0f);
}

RenderSettings* RenderSettings::Active(World& world) {
  const ComponentType& type = StaticType();
  const auto& list = world.components();
  // Walking from the back makes the last match win; empty slots and components being destroyed are
  // passed over.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Component* c = *it;
    if (c && c->isActiveAndEnabled() && !c->isDestroying() && c->type().IsA(type)) return static_cast<RenderSettings*>(c);
  }
  return nullptr;
}

const RenderLook& RenderSettings::Current(World& world) {
  static const RenderLook defaults;
  RenderSettings* s = Active(world);
  return s ? s->look : defaults;
}

}  // namespace bw
