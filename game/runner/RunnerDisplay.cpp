/*
 * Keeps small visual details around the hero in step with the shared state in Modules. A
 * decorative trigger runs on a random timer that renews itself, the board on the back is checked
 * at each physics step, and a board model takes its look when it is enabled. SkisController only
 * carries data.
 */
#include "game/runner/RunnerDisplay.h"

#include "engine/animation/Animator.h"
#include "engine/base/Random.h"
#include "engine/image/Sprite.h"
#include "engine/model/ModelDescription.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"

BW_REGISTER_COMPONENT(CallAniRandom)
BW_REGISTER_COMPONENT(CheckUseSkis)
BW_REGISTER_COMPONENT(ChangeMeshHoverboard)
BW_REGISTER_COMPONENT(SkisController)

void CallAniRandom::Fields(bw::FieldVisitor& v) {
  v("myAnimator", myAnimator);
  v("nameTrigger", nameTrigger);
  v("timeRandom", timeRandom);
}

// Invoke refers to the method by this name, so it must match the string used in Start and
// PlayAnimation.
void CallAniRandom::RegisterMethods(bw::MethodBinder<CallAniRandom>& m) {
  m.Add("PlayAnimation", &CallAniRandom::PlayAnimation);
}

void CallAniRandom::Start() { Invoke("PlayAnimation", bw::CurrentRandom().Range(timeRandom.x, timeRandom.y)); }

void CallAniRandom::PlayAnimation() {
  bw::GameObject* parent = gameObject().parent();
  bw::GameObject* page = Modules::containMainGame.get();
  if (gameObject().activeInHierarchy() && (!parent || parent->activeInHierarchy()) && page &&
      page->activeInHierarchy() && myAnimator)
    myAnimator->SetTrigger(nameTrigger);
  // Booked again even when the trigger was held back, so firing resumes by itself once the page is
  // shown.
  Invoke("PlayAnimation", bw::CurrentRandom().Range(timeRandom.x, timeRandom.y));
}

void CheckUseSkis::Fields(bw::FieldVisitor& v) {
  v("boneControllSkis", boneControllSkis);
  v("meshShowSkis", meshShowSkis);
}

void CheckUseSkis::FixedUpdate() {
  if (!boneControllSkis || !meshShowSkis) return;
  // A ridden board hangs under this bone, so no children means none is ridden.
  const bool show = boneControllSkis->childCount() == 0 && Modules::totalSkis > 0;
  if (meshShowSkis->activeSelf() != show) meshShowSkis->SetActive(show);
}

void SetupMeshHoverboard::Fields(bw::FieldVisitor& v) {
  v("id", id);
  v("mesh", mesh);
  v("material", material);
}

void ChangeMeshHoverboard::Fields(bw::FieldVisitor& v) { v("listHoverboard", listHoverboard); }

void ChangeMeshHoverboard::OnEnable() {
  bw::GameObject* parent = gameObject().parent();
  if (!parent) return;
  auto* renderer = parent->GetComponent<bw::ModelRenderer>();
  if (!renderer) return;
  for (auto& entry : listHoverboard) {
    // The first matching entry wins, and with no match the model and tint stay as they are. An
    // entry without a mesh still sets the tint.
    if (entry.id != Modules::codeSkisUse) continue;
    if (entry.mesh) renderer->SetModel(entry.mesh);
    renderer->tint = entry.material;
    return;
  }
}

void SkisController::Fields(bw::FieldVisitor& v) {
  v("idSkis", idSkis);
  v("costSkis", costSkis);
  v("noteSkis", noteSkis);
  v("iconSale", iconSale);
}
