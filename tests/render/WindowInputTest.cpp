// What the game reads when the window gets keys, mouse drags and focus changes.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/GameWindow.h"
#include "engine/scene/World.h"

namespace {

using bw::TouchPhase;
using bw::Vec2;

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bw::GlWindow::DisplayAvailable()) GTEST_SKIP() << "no display";
    world.AddSystem(&inputSystem);
    bw::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    window = std::make_unique<bw::GameWindow>(world, input, o);
    // One frame passes before a test pushes its events, so what opening the window queued does not
    // mix with them.
    window->Frame(1.0f / 60);
  }
  // Runs a frame after the events and returns the touches the game saw in it.
  std::vector<bw::Touch> Frame(std::initializer_list<SDL_Event> events = {}) {
    // SDL copies the event into its queue, so the address of the loop's own copy is enough.
    for (SDL_Event e : events) SDL_PushEvent(&e);
    window->Frame(1.0f / 60);
    // Copied out, so a test can keep one frame's touches while it runs the next.
    return {input.Touches().begin(), input.Touches().end()};
  }
  static SDL_Event KeyDown(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
  }
  static SDL_Event KeyUp(SDL_Keycode k) {
    SDL_Event e = KeyDown(k);
    e.type = SDL_KEYUP;
    return e;
  }
  static SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      // A motion event carries the held buttons as a mask, while a press or release names one
      // button.
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }

  bw::Input input{480, 800};
  bw::World world{bw::ProgramServices()};
  bw::InputSystem inputSystem{&input};
  // Declared last and so destroyed first, while the world and input it was built on still exist.
  std::unique_ptr<bw::GameWindow> window;
};

TEST_F(WindowInputTest, ArrowKeysAndWasdSwipeAndSpaceDoubleTaps) {
  const struct {
    SDL_Keycode key;
    Vec2 end;
  } cases[] = {{SDLK_LEFT, {40, 400}}, {SDLK_d, {440, 400}}, {SDLK_w, {240, 600}}, {SDLK_DOWN, {240, 200}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    auto t = Frame({KeyDown(c.key)});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    // The swipe outlives the key: after the release it still takes a frame to reach its end and
    // another to report Ended. The empty frame after that leaves no touch over for the next key.
    Frame({KeyUp(c.key)});
    t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].position, c.end);
    t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(Frame().empty());
  }
  int began = 0;
  // Touches in the first frame are counted without looking at their phase; the five later frames
  // add only those that begin, so two taps give 2.
  began += Frame({KeyDown(SDLK_SPACE)}).size();
  for (int i = 0; i < 5; ++i)
    for (const auto& t : Frame()) began += t.phase == TouchPhase::Began;
  EXPECT_EQ(began, 2);
}

TEST_F(WindowInputTest, AMouseDragIsATouchFromWhereItWentDownAndEscapeIsTheBackKey) {
  // Window points from the top-left; the game counts from the bottom-left.
  auto t = Frame({Mouse(SDL_MOUSEBUTTONDOWN, 240, 600)});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Began);
  // The window is 800 high, so 600 from the top is 800 - 600 = 200 from the bottom; the move to
  // 300 below becomes 500 the same way.
  EXPECT_EQ(t[0].position, Vec2(240, 200));
  t = Frame({Mouse(SDL_MOUSEMOTION, 240, 300)});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Moved);
  EXPECT_EQ(t[0].position, Vec2(240, 500));
  t = Frame({Mouse(SDL_MOUSEBUTTONUP, 240, 300)});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Ended);
  // The start stays at the press, although the touch has since moved to y = 500.
  EXPECT_EQ(t[0].startPosition, Vec2(240, 200));

  Frame({KeyDown(SDLK_ESCAPE)});
  EXPECT_TRUE(input.GetKeyDown(bw::Key::Escape));
  Frame({KeyUp(SDLK_ESCAPE)});
  EXPECT_TRUE(input.GetKeyUp(bw::Key::Escape));
}

TEST_F(WindowInputTest, LosingFocusReleasesEverythingAndTellsTheGame) {
  int told = 0;
  window->SetFocusLostHandler([&] { ++told; });
  // The button and the key go down in separate frames and neither is released, so a touch and a
  // key are both held when the focus goes.
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 100)});
  Frame({KeyDown(SDLK_p)});
  EXPECT_TRUE(input.GetKey(bw::Key::P));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  auto t = Frame({focus});
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(input.GetKey(bw::Key::P));
  ASSERT_EQ(t.size(), 1u);
  // Cancelled, not Ended, so the game can tell a lost touch from a lifted finger.
  EXPECT_EQ(t[0].phase, TouchPhase::Cancelled);
}

}  // namespace
