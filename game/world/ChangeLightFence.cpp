/*
 * Keeps itself going with delayed calls: Start shows red and schedules UpdateNewLight, which puts
 * the next material on myMesh and schedules itself again.
 */
#include "game/world/ChangeLightFence.h"

#include "engine/base/Random.h"
#include "engine/graphics/Material.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"

BW_REGISTER_COMPONENT(ChangeLightFence)

void ChangeLightFence::Fields(bw::FieldVisitor& v) {
  v("lightRed", lightRed);
  v("lightGreen", lightGreen);
  v("lightYellow", lightYellow);
  v("timeChange", timeChange);
  v("myMesh", myMesh);
}

void ChangeLightFence::RegisterMethods(bw::MethodBinder<ChangeLightFence>& m) {
  m.Add("UpdateNewLight", &ChangeLightFence::UpdateNewLight);
}

void ChangeLightFence::Apply(const std::shared_ptr<bw::Material>& m) {
  if (myMesh && m) myMesh->SetSharedMaterial(m);
}

// Invoke takes the method by name, so this string and the one in RegisterMethods must match.
void ChangeLightFence::ScheduleNext() { Invoke("UpdateNewLight", bw::CurrentRandom().Range(timeChange.x, timeChange.y)); }

void ChangeLightFence::Start() {
  lightRedNow = true;
  lightYellowNow = false;
  if (!myMesh) myMesh = gameObject().GetComponentInChildren<bw::ModelRenderer>(true);
  Apply(lightRed);
  ScheduleNext();
}

void ChangeLightFence::UpdateNewLight() {
  // Both flags false means green. With yellow set the cycle is red, green, yellow, red; without it
  // green goes straight to the last branch.
  if (lightRedNow) {
    Apply(lightGreen);
    lightRedNow = false;
    lightYellowNow = false;
  } else if (lightYellow && !lightYellowNow) {
    Apply(lightYellow);
    lightYellowNow = true;
  } else {
    Apply(lightRed);
    lightRedNow = true;
    lightYellowNow = false;
  }
  ScheduleNext();
}
