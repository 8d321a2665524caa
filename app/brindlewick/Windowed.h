#pragma once
// The windowed mode of the game program.
#include <string>

struct WindowedOptions {
  std::string scene = "MainGame";  // the scene to show
  std::string screenshot;          // with frames > 0: write the last frame here as PNG, then quit
  int frames = 0;                  // 0: until the window closes
  bool fixedStep = false;          // 1/60 s a frame instead of the real clock
  std::string frameTimes;          // write each frame's time and the peak memory here (JSON)
};

// Whether the windowed mode was built into this program.
bool WindowedBuilt();
// Whether a display is there to open a window on.
bool DisplayAvailable();
// Runs the game in a window; the exit code of the program.
int RunWindowed(const WindowedOptions& options);
