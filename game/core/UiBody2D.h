#pragma once
// A small 2D body for an interface object: it rests until pushed, then moves with the
// push and falls with gravity, in canvas units, one physics step at a time. The in-run
// item buttons carry one so a tapped button can push the others off the screen.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

class UiBody2D : public bw::Component {
  BW_COMPONENT(UiBody2D, bw::Component)
 public:
  float mass = 1;
  float gravityScale = 1;
  bw::Vec2 gravity{0, -9.81f};
  bw::Vec2 velocity{0, 0};
  bool moving = false;

  void Fields(bw::FieldVisitor& v) override;
  // A force for one physics step: the velocity changes by force / mass * step.
  void AddForce(bw::Vec2 force);
  void FixedUpdate() override;
};
