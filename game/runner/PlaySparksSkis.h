#pragma once
// Sparks on a hoverboard model when it rides a wall.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
}

class PlaySparksSkis : public bw::Component {
  BW_COMPONENT(PlaySparksSkis, bw::Component)
 public:
  bw::Handle<bw::GameObject> parLeft;
  bw::Handle<bw::GameObject> parRight;
  void Fields(bw::FieldVisitor& v) override {
    v("parLeft", parLeft);
    v("parRight", parRight);
  }
  void PlayParticle(bool leftSide);
};
