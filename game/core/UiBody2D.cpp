/*
 * Moves an interface object in fixed steps: AddForce turns a push into velocity and starts the
 * motion, and FixedUpdate then adds gravity and shifts the anchored position.
 */
#include "game/core/UiBody2D.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

BW_REGISTER_COMPONENT(UiBody2D)

void UiBody2D::Fields(bw::FieldVisitor& v) {
  v("mass", mass);
  v("gravityScale", gravityScale);
  v("gravity", gravity);
  v("velocity", velocity);
  v("moving", moving);
}

void UiBody2D::AddForce(bw::Vec2 force) {
  // A body without mass would take an endless speed; it stays where it is.
  if (!(mass > 0)) return;
  velocity += force / mass * bw::Now().fixedDeltaTime;
  moving = true;
}

void UiBody2D::FixedUpdate() {
  if (!moving) return;
  const float step = bw::Now().fixedDeltaTime;
  // Velocity is updated before position, so gravity counts within the same step: from rest with
  // the default values and a step of 0.02, velocity.y becomes -0.1962 and the object drops by
  // 0.003924.
  velocity += gravity * gravityScale * step;
  if (auto* rt = gameObject().GetComponent<bw::RectTransform>()) rt->anchoredPosition += velocity * step;
}
