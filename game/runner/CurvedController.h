#pragma once
// The slow random bend of the rendered world: four values (bend and bias along x and y)
// each drift back and forth between their bounds at a random rate that grows with the
// game speed. The renderer's vertex shader reads them.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Random;
class RenderSettings;
}

// One drifting value: its bounds, the range of its per-step change, and its state.
struct CurvedDrift {
  float min = 0, max = 0;
  bw::Vec2 speed{-0.01f, 0.01f};
  bool running = false;
  float change = 0;
  float value = 0;
  // One physics step: draws a new rate, or moves and clamps (ending the drift at a bound).
  void Step(bw::Random& random, float speedGame);
};

class CurvedController : public bw::Component {
  BW_COMPONENT(CurvedController, bw::Component)
 public:
  // The render settings whose bend and bias are driven (on this object, else the scene's).
  bw::Handle<bw::RenderSettings> myCurved;
  float maxXBend = 0, minXBend = 0, maxYBend = 0, minYBend = 0;
  float maxXBias = 0, minXBias = 0, maxYBias = 0, minYBias = 0;
  bw::Vec2 speedXBend{-0.01f, 0.01f}, speedYBend{-0.01f, 0.01f}, speedXBias{-0.01f, 0.01f},
      speedYBias{-0.01f, 0.01f};
  bool mesRunXBend = false, mesRunYBend = false, mesRunXBias = false, mesRunYBias = false;
  float valueXBend = 0, valueYBend = 0, valueXBias = 0, valueYBias = 0;
  // The four values the world is bent by.
  float xBend = 0, yBend = 0, xBias = 0, yBias = 0;

  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;

 private:
  void Apply() const;
};
