#pragma once
// Where the game core reaches into the hero, the chaser, the track and the pages: one
// place, so that each link is checked (a missing hero or track does nothing) and the
// run operations of Modules stay readable. The world, the runner and the subsystems'
// own pages reach the main page and the core's boxes through here too, so no folder
// below game/pages includes a page.
#include <string>

#include "engine/base/Math.h"
#include "game/core/GameTypes.h"

namespace bw {
class GameObject;
class Text;
class Transform;
}  // namespace bw
class EnemyController;
class HeroController;
class TerrainController;

namespace RunLinks {

// The hero component of Modules::mainCharacter, or null.
HeroController* Hero();
// The track controller of the main camera, or null.
TerrainController* Track();
// The object tagged "MainCamera" (the main page's camera), or null.
bw::GameObject* MainCamera();
// The main page's copy of the chaser, else any chaser in the world, or null.
EnemyController* Chaser();
// The hero's nearest ground contact ("GetGroundNear"), 0 without a hero.
float HeroGroundNear();
// Ends the hero's power-up that a closing panel showed.
void HeroEndPowerUp(TypeItems item);

void HeroClearPowerUps();
void HeroRestart();
void HeroSetRunning();
void ChaserRestart();
// Resets and hides the obstacles and pickups within range of the hero.
void ClearWayAroundHero(float range);
// The track position and its chunk codes; false without a track.
bool TrackPosition(bw::Vec4& point, std::string& codes);
// Resets the raised items and coin rows of the others pool.
void ResetRaisedItems();
void RestartRivalsLoader();
void ShowInterstitial();
void ShowInterstitialPreload();
// A run video is recorded and not yet uploaded (false without a recorder).
bool VideoAvailable();
// The id of a hoverboard template ("" when it has none).
std::string SkisId(bw::GameObject* board);
// The back key (Escape) went down this frame.
bool BackKeyPressed();
// The same, for the one page or box that answers it: true once a frame, so a box opened
// by the key does not close again on it in the same frame.
bool TakeBackKey();
// A new main scene starts with the key untaken (a world may reuse an old one's place).
void ForgetBackKey();
// The screen in pixels.
bw::Vec2 ScreenSize();
// A trigger that the object's animator controller uses somewhere.
bool AnimatorUses(bw::GameObject* obj, const char* trigger);
// The time scale of the current world (1 without one).
float TimeScale();
void SetTimeScale(float scale);

// Starts the page found on the child "MainCamera" of a page container ("CallStart").
void StartPage(bw::GameObject* container);
void Trigger(bw::GameObject* obj, const char* trigger);
void ResetTrigger(bw::GameObject* obj, const char* trigger);
void PlayParticle(bw::GameObject* obj);
void StopParticle(bw::GameObject* obj);
bw::Text* ChildText(bw::GameObject* obj, const char* name);
void SetChildImageEnabled(bw::GameObject* obj, const char* name, bool on);
// Destroys every child (at the end of the frame, detached at once).
void DestroyChildren(bw::GameObject* obj);

// The main page; each does nothing without one.
// A finished run resets the main page; otherwise, when asked, Play is tapped at once.
void MainPageBack(bool playNow);
void MainPageResetGame();
// Opens the matchmaking box from the main page; false without a main page.
bool MainPageOnlineClick();
void MainPageClickPlay(bool fromUser);
void MainPageShowPauseButton();
void MainPageHideRunButtons();
// The save-me box's key price and the keys held, on the main page's labels.
void MainPageShowKeysNeeded(int need);
// Opens the save-me box's countdown ("StartShowMessage").
void StartSaveMeBox(bw::GameObject* box);
// Locks or unlocks the head-start buttons under the item button holder.
void LockHeadStartButtons(bw::GameObject* holder, bool locked);

}  // namespace RunLinks
