#include "app/brindlewick/Windowed.h"

#ifdef BRINDLEWICK_RENDER

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/brindlewick/GameSession.h"
#include "app/brindlewick/HeadlessRun.h"
#include "engine/content/ContentErrors.h"
#include "engine/input/Input.h"
#include "engine/render/GameWindow.h"
#include "engine/render/OpenAlDevice.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/core/Modules.h"
#include "game/pages/PageMainGame.h"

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

// A fixed step when the pictures must come out the same (screenshots, timings).
bool FixedStep(const WindowedOptions& o) { return o.fixedStep || !o.screenshot.empty() || !o.frameTimes.empty(); }

// The session's world in a window: ticks it, draws it, counts the frames and, at the
// end, writes the screenshot and the frame times asked for.
class WindowDriver final : public FrameDriver {
 public:
  static std::unique_ptr<WindowDriver> Open(GameSession& session, const WindowedOptions& o) {
    bw::WindowOptions wo;
    wo.hidden = !o.screenshot.empty() && !o.show;
    wo.vsync = !wo.hidden && o.frameTimes.empty();
    if (o.phoneWidth > 0 && o.phoneHeight > 0) {
      wo.width = o.phoneWidth;
      wo.height = o.phoneHeight;
      wo.fillPortrait = true;
    }
    try {
      return std::unique_ptr<WindowDriver>(new WindowDriver(session, o, wo));
    } catch (const std::exception& e) {
      std::cerr << "brindlewick: " << e.what() << "\n";
      return nullptr;
    }
  }

  // A frame of a played run (the built-in player's or a recording's): its frames are the
  // headless run's, 1/60 s each; in a window on view they are also shown at that pace,
  // so a person watches the run at real time. Hidden (screenshots, timings) it runs flat out.
  bool Step(GameSession&) override {
    if (!Frame(GameSession::kFrame)) return false;
    if (paced_) Pace();
    return true;
  }

  // One frame of dt seconds; false (and no frame) once the window closed or the frames
  // asked for are done.
  bool Frame(float dt) {
    if (frames_ > 0 && done_ >= frames_) return false;
    if (!window_.Frame(dt)) return false;
    ++done_;
    elapsed_ += dt;
    if (options_.afterFrame) options_.afterFrame(window_, elapsed_);
    if (!options_.frameTimes.empty()) times_.push_back(window_.lastFrameTimes());
    return true;
  }

  int Finish() override {
    int code = 0;
    if (!options_.frameTimes.empty() && !WriteFrameTimes(options_.frameTimes, times_)) {
      std::cerr << "brindlewick: cannot write " << options_.frameTimes << "\n";
      code = 1;
    }
    std::string why;
    if (!options_.screenshot.empty() && !window_.SaveScreenshot(options_.screenshot, &why)) {
      std::cerr << "brindlewick: " << why << "\n";
      code = 1;
    }
    return code;
  }

 private:
  WindowDriver(GameSession& session, const WindowedOptions& o, const bw::WindowOptions& wo)
      : options_(o), window_(session.world(), session.input(), wo) {
    // A screenshot needs at least one frame drawn; otherwise 0 frames means until closed.
    frames_ = !o.screenshot.empty() && o.frames <= 0 ? 1 : o.frames;
    paced_ = !wo.hidden && o.frameTimes.empty();
    if (!o.frameTimes.empty()) times_.reserve(static_cast<std::size_t>(std::max(frames_, 0)));
    window_.SetUi(&session.ui());
    if (!o.screenshotFolder.empty()) window_.SetScreenshotFolder(o.screenshotFolder);
    // Losing focus pauses a run that is going, as the pause button does (which only
    // answers in play, with no box open).
    window_.SetFocusLostHandler([] {
      if (PageMainGame* page = PageMainGame::Current()) page->ButtonPauseGameClick();
    });
  }

  // Waits until the wall clock has caught up with the frames shown; a run that fell
  // behind (a slow frame) goes on from where it is rather than hurrying to catch up.
  void Pace() {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (paceFrames_ == 0) paceStart_ = now;
    ++paceFrames_;
    const auto due = paceStart_ + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(paceFrames_ * GameSession::kFrame));
    if (now > due + std::chrono::milliseconds(250)) {
      paceStart_ = now;
      paceFrames_ = 0;
      return;
    }
    std::this_thread::sleep_until(due);
  }

  WindowedOptions options_;
  bw::GameWindow window_;
  bool paced_ = false;
  std::chrono::steady_clock::time_point paceStart_{};
  long long paceFrames_ = 0;
  int frames_ = 0;
  int done_ = 0;
  double elapsed_ = 0;
  std::vector<bw::FrameTimes> times_;
};

}  // namespace

bool WindowedBuilt() { return true; }
bool DisplayAvailable() { return bw::GlWindow::DisplayAvailable(); }

int RunWindowed(const WindowedOptions& o, const bw::EngineServices& services, const HeadlessOptions* play,
                std::ostream& out) {
  // Sound when a device opens; silence (the null device) otherwise. It outlives the session.
  std::unique_ptr<bw::OpenAlDevice> speakers = bw::OpenAlDevice::Open();
  if (!speakers) std::cerr << "brindlewick: no sound device; playing silently\n";
  SessionOptions session;
  session.speakers = speakers.get();
  session.drawn = true;

  if (play) {
    // The built-in player or a recording: the headless run's frames, shown.
    PlayFront front;
    front.session = session;
    front.open = [&o](GameSession& s) -> std::unique_ptr<FrameDriver> { return WindowDriver::Open(s, o); };
    return RunHeadless(*play, services, out, &front);
  }

  GameSession game(services, session);
  std::unique_ptr<WindowDriver> window = WindowDriver::Open(game, o);
  if (!window) return 1;
  const std::string first = o.scene.empty() ? "Loading" : o.scene;
  // The Loading scene reads the saved state; a scene shown without it reads it here.
  if (first != "Loading") Modules::LoadDataSave();
  bw::ContentErrors errors;
  if (!game.Start(first, &errors)) {
    std::cerr << "brindlewick: the scene \"" << first << "\" does not load\n";
    errors.Print(std::cerr);
    return 1;
  }
  const bool fixed = FixedStep(o);
  bw::RealFrameClock real;
  while (!game.QuitAsked() && window->Frame(fixed ? GameSession::kFrame : real.NextDelta())) {
  }
  return window->Finish();
}

#else

bool WindowedBuilt() { return false; }
bool DisplayAvailable() { return false; }
int RunWindowed(const WindowedOptions&, const bw::EngineServices&, const HeadlessOptions*, std::ostream&) { return 1; }

#endif
