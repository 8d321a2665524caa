/*
 * Opens the SDL window and its OpenGL context, trying profiles and sample counts in turn until one
 * is granted, then passes events out and shows finished frames. The constructor starts SDL and
 * makes the context current, so GL calls can follow it on that thread. Poll and the full-screen
 * switch keep their state in Impl, while the profile and sample count that succeeded stay in the
 * class itself. The destructor shuts SDL down as a whole, so objects that free GL resources have
 * to go before the window.
 */
#include "engine/render/GlWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace bw {

struct GlWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool quit = false;
  bool fullscreen = false;
};

namespace {
// One attempt. The attributes must be set before the window is created, because SDL picks the
// pixel format then; a failed attempt therefore destroys its window, and the next starts afresh
// with impl empty.
bool TryContext(GlWindow::Impl& impl, const WindowOptions& o, bool es, int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  impl.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!impl.window) return false;
  impl.context = SDL_GL_CreateContext(impl.window);
  if (!impl.context) {
    SDL_DestroyWindow(impl.window);
    impl.window = nullptr;
    return false;
  }
  return true;
}
}  // namespace

bool GlWindow::DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!w || !*w)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL counts subsystem starts, so this undoes only the probe's own and leaves an open window
  // alone.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

GlWindow::GlWindow(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
    throw std::runtime_error(std::string("no window system: ") + SDL_GetError());
  // The asked profile, then the other; with anti-aliasing first, then without it.
  // BRINDLEWICK_MSAA sets the samples for a measurement (0 turns anti-aliasing off).
  int wanted = std::max(0, options.samples);
  // The variable overrides the options: "99" becomes 16, and text that is not a number counts as
  // 0.
  if (const char* env = std::getenv("BRINDLEWICK_MSAA"); env && *env) wanted = std::clamp(std::atoi(env), 0, 16);
  bool made = false;
  // With 4 samples wanted and openGlEs false the order is core 4, ES 4, core 0, ES 0. With 0
  // wanted the second round would repeat the first, hence the break.
  for (int samples : {wanted, 0}) {
    for (bool es : {options.openGlEs, !options.openGlEs}) {
      if (!made && TryContext(*impl_, options, es, samples)) {
        made = true;
        es_ = es;
        samples_ = samples;
      }
    }
    if (made || wanted <= 0) break;
  }
  if (!made) {
    // Copied before SDL_Quit, which may clear the message. The destructor does not run when a
    // constructor throws, so SDL is shut down here.
    const std::string why = SDL_GetError();
    SDL_Quit();
    throw std::runtime_error("no OpenGL 3.3 or OpenGL ES 3.0 context: " + why);
  }
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  if (samples_ > 0 && !es_) glEnable(GL_MULTISAMPLE);  // always on in OpenGL ES
}

GlWindow::~GlWindow() {
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

bool GlWindow::Poll(const std::function<void(const SDL_Event&)>& handler) {
  SDL_Event e;
  // The queue is emptied even after a quit event, which the handler also sees; quit is never
  // reset, so later calls return false too.
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) impl_->quit = true;
    if (handler) handler(e);
  }
  return !impl_->quit;
}

void GlWindow::Swap() { SDL_GL_SwapWindow(impl_->window); }

int GlWindow::width() const {
  int w = 0, h = 0;
  // On a high-density screen this can exceed the window's size in screen units.
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int GlWindow::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void GlWindow::ToggleFullscreen() {
  impl_->fullscreen = !impl_->fullscreen;
  SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::string GlWindow::glVersion() const {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string(v ? v : "?") + " on " + (r ? r : "?");
}

}  // namespace bw
