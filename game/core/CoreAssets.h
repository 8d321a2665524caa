#pragma once
// The core's assets made in code: "AudioClip:<name>" (the game's sounds), "AnimatorController:
// Box|Panel|MainPage|CountFigure|Transition|Banner" and "Sprite:<name>" (flat icons).
namespace CoreAssets {
// Sounds carry samples only when something will play them (the windowed game).
void SetRenderSounds(bool render);
bool RenderSounds();
bool Registered();
}  // namespace CoreAssets
