#pragma once
// The game in a window: each frame it turns the window's events into engine input,
// ticks the world, draws the cameras and the interface into the letterboxed
// portrait area and shows the picture.
//
// Controls: touches and left-mouse drags are touches (so a drag is a swipe and a
// double click a double tap); arrow keys or WASD swipe, Space double-taps (the
// hoverboard), Escape is the back key (it pauses a run), F11 full screen; a game
// controller's pad or left stick swipes, A swipes up, X double-taps, and B, Back
// and Start are the back key. F12 writes a screenshot when a folder is set.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/image/Texture.h"
#include "engine/render/GlWindow.h"

namespace bw {

class Input;
class World;
class UiSystem;

struct FrameTimes {
  double update = 0;  // seconds in World::Tick
  double draw = 0;    // seconds drawing and swapping
};

class GameWindow {
 public:
  // `input` is what the game reads (the world's InputSystem applies it each frame).
  GameWindow(World& world, Input& input, const WindowOptions& options);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // One frame of dt seconds; false once the window was closed.
  bool Frame(float dt);
  // The picture of the last frame drawn, the whole window, as RGB.
  std::shared_ptr<Texture> Capture() const;
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr) const;

  // Called when the window loses focus, after every key and touch was released;
  // the game sets it to pause a run.
  void SetFocusLostHandler(std::function<void()> handler);
  // Where F12 writes "screenshot-N.png" (empty: F12 does nothing).
  void SetScreenshotFolder(std::filesystem::path folder);
  // The interface drawn over the scene (null: none).
  void SetUi(UiSystem* ui);

  PixelRect gameArea() const;
  const FrameTimes& lastFrameTimes() const;
  GlWindow& window();
  std::string Describe() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
