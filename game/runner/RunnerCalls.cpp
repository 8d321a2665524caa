/*
 * Forwards the hero's requests to the room client, animators, guide panel, main camera and
 * particle systems. Targets are looked up afresh on each call, and a missing object or component
 * just skips the step, so callers need no null checks. The camera requests are sent as messages by
 * name, so the receiver's method names must match the strings here.
 */
#include "game/runner/RunnerCalls.h"

#include "engine/animation/Animator.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"

namespace runner_calls {

namespace {
bw::GameObject* MainCameraObject() {
  auto* w = bw::World::Current();
  return w ? w->FindWithTag("MainCamera") : nullptr;
}
}  // namespace

bool InOnlineRoom() { return bw::CurrentRoomClient().CurrentRoom().has_value(); }

void ResetOnlineRoom() {
  if (InOnlineRoom()) bw::CurrentRoomClient().LeaveRoom();
}

void FireTrigger(bw::GameObject* obj, const char* trigger) {
  if (!obj) return;
  if (auto* animator = obj->GetComponent<bw::Animator>()) animator->SetTrigger(trigger);
}

void OpenOverlay(bw::GameObject* overlay) {
  if (!overlay) return;
  // Switched on first, so the trigger goes to an overlay that is already active.
  overlay->SetActive(true);
  FireTrigger(overlay, "TriOpen");
}

// The empty string covers both a null object and one without an animator, so a caller cannot tell
// the two apart.
std::string AnimatorState(bw::GameObject* obj) {
  if (!obj) return {};
  auto* animator = obj->GetComponent<bw::Animator>();
  return animator ? animator->GetCurrentStateName() : std::string();
}

void SetGuideText(const std::string& text) {
  bw::GameObject* panel = Modules::panelGameGuide.get();
  if (!panel) return;
  if (auto* t = panel->transform().Find("TextGuide"))
    if (auto* label = t->gameObject().GetComponent<bw::Text>()) label->SetRichText(text);
}

void StopRunVideo() {
  if (auto* cam = MainCameraObject()) cam->SendMessage("ButtonStopRecord");
}

void ShowMissionsChallenge() {
  if (auto* cam = MainCameraObject()) cam->SendMessage("ShowMissionsChallenge");
}

}  // namespace runner_calls

namespace runner_calls {

void PlayParticles(bw::GameObject* obj) {
  if (!obj) return;
  obj->SetActive(true);
  std::vector<bw::ParticleSystem*> systems;
  obj->GetComponentsInChildren(systems, true);
  for (auto* p : systems) p->Play();
}

// Leaves the object active, although PlayParticles switches it on; hiding it is up to the caller.
void StopParticles(bw::GameObject* obj) {
  if (!obj) return;
  std::vector<bw::ParticleSystem*> systems;
  obj->GetComponentsInChildren(systems, true);
  for (auto* p : systems) p->Stop();
}

}  // namespace runner_calls
