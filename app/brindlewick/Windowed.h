#pragma once
// The windowed mode of the game program: the same game session as headless, ticked by
// the window's clock, drawn, and heard through the sound device.
#include <functional>
#include <iosfwd>
#include <string>

struct HeadlessOptions;
namespace bw {
struct EngineServices;
class GameWindow;
}

struct WindowedOptions {
  std::string scene;               // a scene to show instead of the game's start-up ("Loading")
  std::string screenshot;          // with frames > 0: write the last frame here as PNG, then quit
  int frames = 0;                  // 0: until the window closes
  bool fixedStep = false;          // 1/60 s a frame instead of the real clock
  std::string frameTimes;          // write each frame's time and the peak memory here (JSON)
  bool show = false;               // a shown window even for a screenshot
  int phoneWidth = 0;              // with phoneHeight: a phone's screen of that size, filled in
  int phoneHeight = 0;             // any portrait shape (0: the reference window)
  std::string screenshotFolder;    // where F12 writes screenshots (empty: nowhere)
  // After each drawn frame, with the seconds the window has run (the run recorder takes
  // its frames here).
  std::function<void(const bw::GameWindow&, double)> afterFrame;
};

// Whether the windowed mode was built into this program.
bool WindowedBuilt();
// Whether a display is there to open a window on.
bool DisplayAvailable();
// Runs the game in a window on the program's services; the exit code of the program.
// With `play` the built-in player (or a recording) plays, one JSON line per run to `out`;
// otherwise a person does.
int RunWindowed(const WindowedOptions& options, const bw::EngineServices& services, const HeadlessOptions* play,
                std::ostream& out);
