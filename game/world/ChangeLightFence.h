#pragma once
// A fence light that cycles red, green, yellow (when it has one) at random intervals.
#include <memory>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Material;
class ModelRenderer;
}  // namespace bw

class ChangeLightFence : public bw::Component {
  BW_COMPONENT(ChangeLightFence, bw::Component)
 public:
  std::shared_ptr<bw::Material> lightRed;
  std::shared_ptr<bw::Material> lightGreen;
  std::shared_ptr<bw::Material> lightYellow;  // optional: without it red and green alternate
  bw::Vec2 timeChange{5, 10};
  bool lightRedNow = true;
  bool lightYellowNow = false;
  bw::Handle<bw::ModelRenderer> myMesh;

  void Start() override;
  void UpdateNewLight();
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ChangeLightFence>& m);

 private:
  void Apply(const std::shared_ptr<bw::Material>& m);
  void ScheduleNext();
};
