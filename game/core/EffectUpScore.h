#pragma once
// Counts a score label up to a value over physics steps, growing and then shrinking it
// in a highlight colour.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Text;
}

class EffectUpScore : public bw::Component {
  BW_COMPONENT(EffectUpScore, bw::Component)
 public:
  int timeEffect = 10;
  int runTime = 0;
  int timeHalfEffect = 5;
  bw::Color colorEffect{1, 235.0f / 255, 4.0f / 255, 1};
  int addSizeFont = 5;
  bw::Handle<bw::Text> myText;
  bool mesEffect = false;
  bw::Color oldColor{1, 1, 1, 1};
  float oldSize = 20;
  float stepScore = 0;
  bw::Color stepColor{0, 0, 0, 0};
  float stepSize = 0;
  bool runUp = true;
  float scoreNew = 0;
  float scoreRun = 0;

  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;
  void StartEffect(float score);

 private:
  void Prepare();
  bool prepared_ = false;
};
