#include "game/core/Gradient.h"

#include <algorithm>

BW_REGISTER_COMPONENT(Gradient)

void Gradient::Fields(bw::FieldVisitor& v) {
  v("GradientType", GradientType);
  v("Offset", Offset);
  v("StartColor", StartColor);
  v("EndColor", EndColor);
}

bw::Color Gradient::ColorAt(float coordinate, float lo, float hi) const {
  // End colour at the low edge, start colour at the high one. A flat quad (both ends
  // equal) sits wholly at the low edge instead of dividing by zero.
  const float span = hi - lo;
  const float along = span > 0 ? (coordinate - lo) / span : 0.0f;
  const float t = std::clamp(along - Offset, 0.0f, 1.0f);
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  return {mix(EndColor.r, StartColor.r), mix(EndColor.g, StartColor.g), mix(EndColor.b, StartColor.b),
          mix(EndColor.a, StartColor.a)};
}
