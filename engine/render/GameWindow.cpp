/*
 * Connects the SDL window to the game: one call to Frame turns pending events into queued input,
 * ticks the world, draws it and swaps the buffers. Pointer positions are converted to pixels of
 * the game area, the rectangle fitted into the window, while bound keys and pad input can become
 * swipes. The scene is drawn first, through the post pass if there is one, and the interface goes
 * over it. All state lives in Impl, whose member order matters because the renderers depend on the
 * window and the texture cache.
 */
#include "engine/render/GameWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/image/ImageCodec.h"
#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/SwipeMapper.h"
#include "engine/render/ColourGlyphs.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/Letterbox.h"
#include "engine/render/PostPass.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/TextEngine.h"
#include "engine/render/UiRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UiSystem.h"

namespace bw {
namespace {

// The mouse's left button acts as this finger, so drags are swipes to the game.
constexpr std::int64_t kMouseFinger = -7002;
// SDL axes run from -32768 to 32767, so the stick must be pushed almost halfway before it counts.
constexpr int kStickDeadZone = 16000;

double Elapsed(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// On false, out is left unwritten, so callers must check the result before reading it.
bool MapKey(SDL_Keycode k, Key& out) {
  switch (k) {
    case SDLK_ESCAPE: out = Key::Escape; return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_RETURN: out = Key::Return; return true;
    case SDLK_TAB: out = Key::Tab; return true;
    case SDLK_BACKSPACE: out = Key::Backspace; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    default:
      if (k >= SDLK_a && k <= SDLK_z) {
        // Needs the letters in Key to be consecutive, as SDL's are: SDLK_c becomes Key::A + 2.
        out = static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
        return true;
      }
      return false;
  }
}

PadButton MapPadButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    default: return PadButton::Other;
  }
}

}  // namespace

// Members are destroyed in reverse order, so the window, declared before everything that draws,
// outlives the renderers and textures.
struct GameWindow::Impl {
  World& world;
  Input& input;
  GlWindow window;
  GlTextureCache textures;
  std::unique_ptr<TextEngine> text;
  std::unique_ptr<SceneRenderer> scene;
  std::unique_ptr<PostPass> post;  // null with a multisampled window, or BRINDLEWICK_FXAA=0
  bool smooth = true;
  std::unique_ptr<UiRenderer> uiRenderer;
  // Not owned, and null until SetUi is called; Draw then leaves the interface out.
  UiSystem* ui = nullptr;
  SwipeMapper swipes;
  std::function<void()> focusLost;
  SDL_GameController* controller = nullptr;
  int stickX = 0, stickY = 0;  // -1, 0, 1: where the stick was last frame
  PixelRect area;
  ScreenFit fit;
  FrameTimes times;
  std::filesystem::path screenshotFolder;
  bool screenshotAsked = false;
  int screenshotsTaken = 0;
  std::string textProblem;

  Impl(World& w, Input& in, const WindowOptions& o)
      : world(w), input(in), window(o), fit(o.fillPortrait ? ScreenFit::Portrait : ScreenFit::Reference) {
    UseColourEmoji();
    scene = std::make_unique<SceneRenderer>(window.isES(), textures);
    const char* fxaa = std::getenv("BRINDLEWICK_FXAA");
    // BRINDLEWICK_FXAA=0 draws without it (for a measurement), "copy" through the picture unsmoothed.
    if (window.samples() == 0 && !(fxaa && std::string(fxaa) == "0")) post = std::make_unique<PostPass>(window.isES());
    // Any other value, or none, keeps smoothing on. The null test must come first, as a
    // std::string cannot be built from a null pointer.
    smooth = !(fxaa && std::string(fxaa) == "copy");
    // The engine is made before the renderer that refers to it. If either constructor throws,
    // uiRenderer stays null and Draw skips the interface.
    try {
      text = std::make_unique<TextEngine>();
      uiRenderer = std::make_unique<UiRenderer>(window.isES(), textures, *text);
      // Layouts measure texts with the faces that draw them (canvas units: one pixel a unit).
      SetTextMeasure([engine = text.get()](const Text& t, float maxWidth) {
        TextStyle style;
        style.pixelSize = static_cast<float>(t.fontSize);
        style.lineSpacing = t.lineSpacing;
        style.bold = t.fontStyle == FontStyle::Bold || t.fontStyle == FontStyle::BoldAndItalic;
        style.italic = t.fontStyle == FontStyle::Italic || t.fontStyle == FontStyle::BoldAndItalic;
        return engine->Measure(t.runs(), style, maxWidth);
      });
    } catch (const std::exception& e) {
      textProblem = e.what();  // the scene still draws; the interface does not
    }
    // No resize event has been handled yet, so the area and the input's screen size get their
    // first values here.
    Resize();
    // Takes the first pad that opens; if opening one fails, the pointer stays null and the loop
    // tries the next.
    for (int i = 0; i < SDL_NumJoysticks() && !controller; ++i)
      if (SDL_IsGameController(i)) controller = SDL_GameControllerOpen(i);
  }
  // The measuring function goes first because it points into the text engine, then the renderers,
  // while the engine, textures and window still exist.
  ~Impl() {
    if (text) SetTextMeasure({});
    uiRenderer.reset();
    scene.reset();
    if (controller) SDL_GameControllerClose(controller);
  }

  // The area and the size told to the input change together; otherwise touches would be measured
  // against a different rectangle from the one drawn.
  void Resize() {
    area = GameArea(window.width(), window.height(), fit);
    input.QueueScreenSize(area.w, area.h);
  }

  // SDL counts window points from the top-left; the game counts area pixels from the
  // bottom-left. Drawable and window sizes differ on high-density screens.
  Vec2 ToGame(int x, int y) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
    // A window size of zero falls back to a scale of 1 instead of dividing by zero.
    const float sx = ww > 0 ? static_cast<float>(window.width()) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(window.height()) / static_cast<float>(wh) : 1.0f;
    // With an 800x600 window and a 1600x1200 drawable, the point (100, 50) becomes (200, 1100)
    // before the area is applied.
    const Vec2 p(static_cast<float>(x) * sx, static_cast<float>(window.height()) - static_cast<float>(y) * sy);
    return WindowToGame(area, p);
  }

  // Queues one gesture when the stick enters a direction. Holding it there adds none, and
  // returning to the middle arms it again; a jump from -1 straight to 1 also counts.
  void Stick(int axis, int value) {
    // 20000 gives 1, -20000 gives -1, and exactly 16000 is still the middle.
    const int dir = value > kStickDeadZone ? 1 : value < -kStickDeadZone ? -1 : 0;
    int& last = axis == SDL_CONTROLLER_AXIS_LEFTX ? stickX : stickY;
    // For other axes the reference above names stickY, so leaving before the write at the end
    // keeps the trigger and right stick from disturbing it.
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    if (dir != 0 && dir != last)
      swipes.Queue(StickGesture(axis == SDL_CONTROLLER_AXIS_LEFTX ? StickAxis::X : StickAxis::Y, dir));
    last = dir;
  }

  // Only BackKey uses the release; the other actions happen once, on the press.
  void Apply(const Binding& b, bool down) {
    switch (b.action) {
      case BoundAction::Gesture: if (down) swipes.Queue(b.gesture); break;
      case BoundAction::BackKey: input.QueueKey(Key::Escape, down); break;
      case BoundAction::ToggleFullscreen: if (down) window.ToggleFullscreen(); break;
      // Only a request: Frame saves the picture after the swap. Without a folder the flag stays
      // false.
      case BoundAction::Screenshot: if (down) screenshotAsked = !screenshotFolder.empty(); break;
      case BoundAction::None: break;
    }
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) Resize();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // The input hears of the lost focus before the handler runs, and the handler is
          // optional.
          input.QueueFocusLost();
          if (focusLost) focusLost();
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode k = e.key.keysym.sym;
        // Holds no value unless MapKey returns true, hence the tests of known before each use.
        Key key;
        const bool known = MapKey(k, key);
        // Key repeats fire no binding, so holding a key makes one gesture or one fullscreen
        // switch.
        if (down && !e.key.repeat) {
          if (known) Apply(KeyBinding(key), true);
          else if (k == SDLK_F11) Apply(WindowKeyBinding(WindowKey::F11), true);
          else if (k == SDLK_F12) Apply(WindowKeyBinding(WindowKey::F12), true);
        }
        // Queued even when the key also has a binding, and for repeats too.
        if (known) input.QueueKey(key, down);
        break;
      }
      // Typed text comes separately from key presses, as UTF-8 with the keyboard layout already
      // applied.
      case SDL_TEXTINPUT:
        input.QueueText(e.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry it
        const Vec2 p = ToGame(e.button.x, e.button.y);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT)
          input.QueueTouch(kMouseFinger, down ? TouchAction::Down : TouchAction::Up, p);
        else if (e.button.button == SDL_BUTTON_RIGHT)
          input.QueueMouseButton(MouseButton::Right, down, p);
        else if (e.button.button == SDL_BUTTON_MIDDLE)
          input.QueueMouseButton(MouseButton::Middle, down, p);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        const Vec2 p = ToGame(e.motion.x, e.motion.y);
        input.QueueMouseMove(p);
        // The finger moves only while the left button is held, so hovering is never taken for a
        // drag.
        if (e.motion.state & SDL_BUTTON_LMASK) input.QueueTouch(kMouseFinger, TouchAction::Move, p);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // SDL gives finger positions as fractions from the top-left, so no point-to-pixel scaling
        // is needed: y 0.25 in a drawable 1000 high becomes 750 from the bottom.
        const Vec2 p = WindowToGame(area, {e.tfinger.x * static_cast<float>(window.width()),
                                           (1 - e.tfinger.y) * static_cast<float>(window.height())});
        const TouchAction a = e.type == SDL_FINGERDOWN ? TouchAction::Down
                              : e.type == SDL_FINGERUP ? TouchAction::Up
                                                       : TouchAction::Move;
        input.QueueTouch(static_cast<std::int64_t>(e.tfinger.fingerId), a, p);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, as opening needs; in the removal event it is an instance
        // id, so that case compares through the joystick.
        if (!controller) controller = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == e.cdevice.which) {
          SDL_GameControllerClose(controller);
          // Null lets the next pad that is plugged in take over.
          controller = nullptr;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        Apply(PadBinding(MapPadButton(e.cbutton.button)), e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        Stick(e.caxis.axis, e.caxis.value);
        break;
      default:
        break;
    }
  }

  // Draws into the back buffer without swapping, so Capture can call it as well as Frame.
  void Draw() {
    // glClear obeys the scissor and the depth mask, so both are reset first; leftovers from the
    // last frame could leave parts uncleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, window.width(), window.height());
    // Black fills the window outside the game area.
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (post) {
      // The scene into a picture of the area's size, smoothed into the window; the
      // interface, its own pictures already smooth, goes over it unchanged.
      scene->SetScreenFramebuffer(post->Begin(area.w, area.h));
      // The picture is exactly as large as the area, so the scene starts at its corner; Finish
      // then puts it at the area's place in the window.
      scene->Draw(world, {0, 0, area.w, area.h});
      post->Finish(area, smooth);
    } else {
      // Framebuffer 0 is the window itself, so here the scene needs the area's real offset.
      scene->SetScreenFramebuffer(0);
      scene->Draw(world, area);
    }
    if (ui && uiRenderer) {
      // The tick's end may have replaced the scene after the interface listed what to
      // draw; list it again so that every graphic drawn is one still there.
      ui->Render(world);
      uiRenderer->Draw(*ui, area);
      // Comes after the interface, because these models stand on top of its elements.
      scene->DrawInterfaceModels(world, *ui, area);
    }
  }
};

GameWindow::GameWindow(World& world, Input& input, const WindowOptions& options)
    : impl_(std::make_unique<Impl>(world, input, options)) {}
GameWindow::~GameWindow() = default;

// Returns false once the window should close, but still finishes that frame. Must run where the GL
// context is current.
bool GameWindow::Frame(float dt) {
  Impl& s = *impl_;
  const bool open = s.window.Poll([&](const SDL_Event& e) { s.Handle(e); });
  // Pumped after the events and before the tick, so a gesture queued by this frame's events
  // reaches the input ahead of the world's step.
  s.swipes.Pump(s.input, Vec2(static_cast<float>(s.area.w), static_cast<float>(s.area.h)));
  const auto t0 = std::chrono::steady_clock::now();
  s.world.Tick(dt);
  const auto t1 = std::chrono::steady_clock::now();
  s.Draw();
  s.textures.Sweep();
  s.window.Swap();
  // The second time covers drawing, the sweep and the swap, so any wait for the display in the
  // swap counts as drawing; event handling is in neither.
  const auto t2 = std::chrono::steady_clock::now();
  s.times = {Elapsed(t0, t1), Elapsed(t1, t2)};
  if (s.screenshotAsked) {
    // Cleared before saving, so a failed save is not tried again on every frame.
    s.screenshotAsked = false;
    // The next free number, so that earlier pictures stay.
    std::filesystem::path file;
    // The counter rises before use and is kept: if 1 and 2 exist, the first picture is 3 and the
    // next search starts at 4.
    do file = s.screenshotFolder / ("screenshot-" + std::to_string(++s.screenshotsTaken) + ".png");
    while (std::filesystem::exists(file));
    std::string why;
    if (!SaveScreenshot(file, &why)) std::fprintf(stderr, "brindlewick: %s\n", why.c_str());
  }
  return open;
}

// Reads the whole window, including the bars around the game area, and leaves the back buffer
// redrawn.
std::shared_ptr<Texture> GameWindow::Capture() const {
  const int w = impl_->window.width(), h = impl_->window.height();
  auto t = std::make_shared<Texture>(w, h, PixelFormat::RGB8);
  // The picture just shown is the front buffer; draw it again into the back one to read it.
  impl_->Draw();
  // RGBA is the one read-back format OpenGL ES always has.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // Rows of four-byte pixels are already multiples of 4, so they arrive without padding and fit
  // the buffer exactly.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::uint8_t* out = t->Data().data();
  // Drops alpha: pixel 2 is read from byte 8 and written at byte 6. Rows keep OpenGL's bottom-up
  // order.
  for (std::size_t i = 0, n = rgba.size() / 4; i < n; ++i)
    for (int k = 0; k < 3; ++k) out[i * 3 + static_cast<std::size_t>(k)] = rgba[i * 4 + static_cast<std::size_t>(k)];
  return t;
}

bool GameWindow::SaveScreenshot(const std::filesystem::path& file, std::string* error) const {
  const auto bytes = EncodePng(*Capture());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a full disk shows up in the test below. A file
  // that never opened fails the same test.
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

void GameWindow::SetFocusLostHandler(std::function<void()> handler) { impl_->focusLost = std::move(handler); }
// The pointer is not owned: the interface must outlive its use here or be replaced with null
// first.
void GameWindow::SetUi(UiSystem* ui) { impl_->ui = ui; }
// An empty folder turns the screenshot binding off.
void GameWindow::SetScreenshotFolder(std::filesystem::path folder) { impl_->screenshotFolder = std::move(folder); }
PixelRect GameWindow::gameArea() const { return impl_->area; }
// The reference stays valid as long as the window object, but each Frame overwrites the values.
const FrameTimes& GameWindow::lastFrameTimes() const { return impl_->times; }
GlWindow& GameWindow::window() { return impl_->window; }

// Adds the reason when text could not start, the one place where that failure is reported.
std::string GameWindow::Describe() const {
  std::string s = impl_->window.glVersion();
  if (!impl_->textProblem.empty()) s += "; no text: " + impl_->textProblem;
  return s;
}

}  // namespace bw
