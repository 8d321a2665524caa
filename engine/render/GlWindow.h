#pragma once
// The desktop window with its OpenGL context (3.3 core, or OpenGL ES 3.0 where that
// is all there is). SDL stays inside the .cpp; events come out through the callback.
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace bw {

struct WindowOptions {
  std::string title = "Brindlewick";
  int width = 480;
  int height = 800;
  bool hidden = false;     // for screenshots: draw without showing a window
  bool vsync = true;
  bool openGlEs = false;   // ask for OpenGL ES 3.0 first (as phones have it)
  // Multisampled anti-aliasing (0: none, and it goes where none is had). The game window
  // smooths its edges with a post pass instead (GameWindow), far cheaper in time and memory.
  int samples = 0;
  bool fillPortrait = false;  // a phone's screen: the game fills any portrait shape (Letterbox's GameArea)
};

class GlWindow {
 public:
  // Throws std::runtime_error with the reason when no window or context can be had.
  explicit GlWindow(const WindowOptions& options);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // Whether a display can be opened at all (DISPLAY or WAYLAND_DISPLAY set and usable).
  static bool DisplayAvailable();

  // Every pending event to the handler; false once the window was asked to close.
  bool Poll(const std::function<void(const SDL_Event&)>& handler);
  void Swap();
  // The drawable size in pixels.
  int width() const;
  int height() const;
  void ToggleFullscreen();
  bool isES() const { return es_; }
  // Samples a pixel of the window's framebuffer (0: no anti-aliasing).
  int samples() const { return samples_; }
  std::string glVersion() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool es_ = false;
  int samples_ = 0;
};

}  // namespace bw
