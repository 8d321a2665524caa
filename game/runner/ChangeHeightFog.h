#pragma once
// Thins the fog and fades the city backdrop as the hero climbs with the balloon.
#include <memory>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace bw {
class Material;
}

class ChangeHeightFog : public bw::Component {
  BW_COMPONENT(ChangeHeightFog, bw::Component)
 public:
  float maxHeight = 50;
  bw::Vec2 fogOrigin{70, 130};
  bw::Vec2 fogMinValue{0, 30};
  std::shared_ptr<bw::Material> matBGFakeCity;
  bw::Color colorOrigin{1, 1, 1, 1};
  // What is in force now (applied to the render settings and the backdrop).
  float fogStart = 70;
  float fogEnd = 130;
  bw::Color colorNow{1, 1, 1, 1};

  void Fields(bw::FieldVisitor& v) override;
  void FixedUpdate() override;
  void ResetValue();

 private:
  void Apply();
};
