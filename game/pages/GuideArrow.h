#pragma once
// The guided first run's arrow. The guide turns the arrow's object about z (0 left, 180
// right, 270 up, 90 down); the interface draws no rotation, so this component beside the
// arrow's image shows the picture of the arrow turned that way.
#include "engine/scene/Component.h"

class GuideArrow : public bw::Component {
  BW_COMPONENT(GuideArrow, bw::Component)
 public:
  void OnEnable() override;
  void Update() override;

 private:
  void Show();
  int shown_ = -1;  // quarter turns last shown
};
