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
  const float span = hi - lo;
  if (!(span > 0)) return StartColor;
  const float t = std::clamp((coordinate - lo) / span - Offset, 0.0f, 1.0f);
  auto mix = [t](float a, float b) { return a + (b - a) * t; };
  return {mix(StartColor.r, EndColor.r), mix(StartColor.g, EndColor.g), mix(StartColor.b, EndColor.b),
          mix(StartColor.a, EndColor.a)};
}
