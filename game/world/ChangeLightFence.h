#pragma once
// A fence light that cycles red, green, yellow (when it has one) at random intervals.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class ModelRenderer;
}

class ChangeLightFence : public bw::Component {
  BW_COMPONENT(ChangeLightFence, bw::Component)
 public:
  // The light's colours, applied as the renderer's tint.
  bw::Color lightRed{1, 0.1f, 0.1f, 1};
  bw::Color lightGreen{0.1f, 1, 0.2f, 1};
  bw::Color lightYellow{1, 0.85f, 0.1f, 1};
  bool hasYellow = true;
  bw::Vec2 timeChange{5, 10};
  bool lightRedNow = true;
  bool lightYellowNow = false;
  bw::Handle<bw::ModelRenderer> myMesh;

  void Start() override;
  void UpdateNewLight();
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ChangeLightFence>& m);

 private:
  void Apply(const bw::Color& c);
  void ScheduleNext();
};
