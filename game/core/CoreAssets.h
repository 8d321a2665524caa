#pragma once
// The core's assets made in code: "AudioClip:<name>" (the game's sounds), "AnimatorController:
// Box|Panel|MainPage|CountFigure|Transition|Banner"; the interface's pictures are game/art's.
namespace CoreAssets {
// Sounds carry samples only when something will play them (the windowed game).
void SetRenderSounds(bool render);
bool RenderSounds();
bool Registered();
}  // namespace CoreAssets
