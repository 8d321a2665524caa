#pragma once
// The hero's blob shadow: a copy of a flat template laid on the ground under the hero.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
}

class ShadowFixed : public bw::Component {
  BW_COMPONENT(ShadowFixed, bw::Component)
 public:
  bw::Handle<bw::GameObject> fakeShadow;
  bw::Handle<bw::GameObject> pointRaycast;
  int colliderAllow = -1;  // layer mask of the ground
  bw::Handle<bw::GameObject> shadowShow;
  bw::RaycastHit hit;

  void Fields(bw::FieldVisitor& v) override;
  void Update() override;
  void SetActiveShadow(bool value);
  void RemoveShadow();
};
