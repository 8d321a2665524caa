#pragma once
// What the hero asks of other parts of the game that have no fixed interface for it yet,
// each behind one small function so that wiring it to its owner is one edit.
#include <string>

namespace bw {
class GameObject;
}

namespace runner_calls {

// Leaves the online race's room when the client is in one (leaving the track or a crash
// during an online race). Uses the room service directly until the multiplayer manager exists.
void ResetOnlineRoom();
// True when the room service's client is in a room.
bool InOnlineRoom();
// Shows a full-screen overlay and fires its "TriOpen".
void OpenOverlay(bw::GameObject* overlay);
// Fires a trigger on the object's animator (when it has one).
void FireTrigger(bw::GameObject* obj, const char* trigger);
// The name of the current state of the object's animator, or "".
std::string AnimatorState(bw::GameObject* obj);
// The guide panel's text.
void SetGuideText(const std::string& text);
// The main page's run video stops (a crash, the end of a race).
void StopRunVideo();
// The main page shows the missions and the challenge (the guide has ended).
void ShowMissionsChallenge();
// Plays or stops a particle system on the object (nothing when it has none).
void PlayParticles(bw::GameObject* obj);
void StopParticles(bw::GameObject* obj);

}  // namespace runner_calls
