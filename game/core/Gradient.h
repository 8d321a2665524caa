#pragma once
// A two-colour gradient over a text's or image's quad: the colour at a point of the quad,
// vertical (bottom to top) or horizontal (left to right), shifted by Offset.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

class Gradient : public bw::Component {
  BW_COMPONENT(Gradient, bw::Component)
 public:
  enum class Type { Vertical = 0, Horizontal = 1 };
  Type GradientType = Type::Vertical;
  float Offset = 0;
  bw::Color StartColor{1, 1, 1, 1};
  bw::Color EndColor{0, 0, 0, 1};

  void Fields(bw::FieldVisitor& v) override;
  // The colour at a vertex at `coordinate` along the gradient's axis, where the quad
  // spans lo..hi: EndColor at lo, StartColor at hi. Equal ends (a flat quad) give the
  // colour of the low edge, never a division by zero.
  bw::Color ColorAt(float coordinate, float lo, float hi) const;
};
