#include "app/brindlewick/Windowed.h"

#ifdef BRINDLEWICK_RENDER

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/GameWindow.h"
#include "engine/render/OpenAlDevice.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/ui/UiSystem.h"

namespace {
// The most memory the process has held, in KiB (0 when the system does not say).
long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Milliseconds of each frame: the world's tick and the drawing with the swap.
bool WriteFrameTimes(const std::string& file, const std::vector<bw::FrameTimes>& frames) {
  std::ofstream out(file, std::ios::trunc);
  const char* names[2] = {"updateMs", "drawMs"};
  out << "{";
  for (int k = 0; k < 2; ++k) {
    out << "\"" << names[k] << "\": [";
    for (std::size_t i = 0; i < frames.size(); ++i)
      out << (i ? ", " : "") << (k == 0 ? frames[i].update : frames[i].draw) * 1000.0;
    out << "], ";
  }
  out << "\"peakMemoryKb\": " << PeakMemoryKb() << "}\n";
  return static_cast<bool>(out);
}
}  // namespace

bool WindowedBuilt() { return true; }
bool DisplayAvailable() { return bw::GlWindow::DisplayAvailable(); }

int RunWindowed(const WindowedOptions& o) {
  bw::Input input;
  bw::SetCurrentInput(&input);
  int code = 0;
  {
    bw::World world;
    bw::World::SetCurrent(&world);
    // The frame's systems in the order the frame wants them: input first.
    bw::InputSystem inputSystem(&input);
    world.AddSystem(&inputSystem);
    bw::PhysicsWorld physics(world);
    bw::UiSystem ui(world);
    ui.SetInput(&input);
    bw::AnimationSystem animation;
    world.AddSystem(&animation);
    bw::ParticleUpdateSystem particles;
    world.AddSystem(&particles);
    // Sound when a device opens; silence (the null device) otherwise.
    std::unique_ptr<bw::OpenAlDevice> speakers = bw::OpenAlDevice::Open();
    if (!speakers) std::cerr << "brindlewick: no sound device; playing silently\n";
    bw::AudioSystem audio(speakers.get());
    world.AddSystem(&audio);
    bw::ContentLibrary library(world);
    bw::SceneManager scenes(world, library);

    bw::WindowOptions wo;
    wo.hidden = !o.screenshot.empty();
    const bool fixed = o.fixedStep || !o.screenshot.empty() || !o.frameTimes.empty();
    wo.vsync = !fixed;
    std::unique_ptr<bw::GameWindow> window;
    try {
      window = std::make_unique<bw::GameWindow>(world, input, wo);
    } catch (const std::exception& e) {
      std::cerr << "brindlewick: " << e.what() << "\n";
      bw::World::SetCurrent(nullptr);
      bw::SetCurrentInput(nullptr);
      return 1;
    }
    window->SetUi(&ui);
    // Losing focus pauses a run that is going (P is the pause key); a paused game
    // (time scale 0) is left as it is, so the key cannot resume it.
    window->SetFocusLostHandler([&] {
      if (world.time().timeScale == 0) return;
      input.QueueKey(bw::Key::P, true);
      input.QueueKey(bw::Key::P, false);
    });
    bw::ContentErrors errors;
    if (!scenes.LoadScene(o.scene, &errors)) {
      std::cerr << "brindlewick: the scene \"" << o.scene << "\" does not load\n";
      errors.Print(std::cerr);
      code = 1;
    } else {
      bw::RealFrameClock real;
      std::vector<bw::FrameTimes> frameMs;
      if (!o.frameTimes.empty()) frameMs.reserve(static_cast<std::size_t>(std::max(o.frames, 0)));
      // A screenshot needs at least one frame drawn; otherwise 0 frames means until closed.
      const int frames = !o.screenshot.empty() && o.frames <= 0 ? 1 : o.frames;
      for (int frame = 0; frames <= 0 || frame < frames; ++frame) {
        if (!window->Frame(fixed ? 1.0f / 60.0f : real.NextDelta())) break;
        if (!o.frameTimes.empty()) frameMs.push_back(window->lastFrameTimes());
      }
      if (!o.frameTimes.empty() && !WriteFrameTimes(o.frameTimes, frameMs)) {
        std::cerr << "brindlewick: cannot write " << o.frameTimes << "\n";
        code = 1;
      }
      if (!o.screenshot.empty()) {
        std::string why;
        if (!window->SaveScreenshot(o.screenshot, &why)) {
          std::cerr << "brindlewick: " << why << "\n";
          code = 1;
        }
      }
    }
    window.reset();
    audio.StopAll();
    bw::World::SetCurrent(nullptr);
  }
  bw::SetCurrentInput(nullptr);
  return code;
}

#else

bool WindowedBuilt() { return false; }
bool DisplayAvailable() { return false; }
int RunWindowed(const WindowedOptions&) { return 1; }

#endif
