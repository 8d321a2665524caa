/*
 * Checks how events queued by a backend turn into the state a game reads frame by frame. The tests
 * queue keys, touches, mouse events, text or a screen size, call BeginFrame, and then read the
 * result, which holds until the next BeginFrame. Changes that would hide each other within one
 * frame, such as a press and its release, are spread over the following frames. Limits on touches,
 * queued events and text are tested at their edges. The last test covers how the current Input is
 * found through the program's services or those of a world.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"

namespace bw {
namespace {

// Joins the three answers about one key, so that a single comparison checks them together. gtest
// finds PrintTo by its name and uses it to show both sides when they differ.
struct SwitchState {
  bool down, held, up;
  friend bool operator==(const SwitchState&, const SwitchState&) = default;
};
void PrintTo(const SwitchState& s, std::ostream* os) {
  *os << "{down " << s.down << ", held " << s.held << ", up " << s.up << "}";
}

SwitchState KeyState(const Input& in, Key k) { return {in.GetKeyDown(k), in.GetKey(k), in.GetKeyUp(k)}; }

// ---------------------------------------------------------------------------------------
// Keys

// One case: what the backend queues before each frame, and what the game sees in it.
struct KeyCase {
  const char* name;
  // May be shorter than the list of seen states; in the frames after its end nothing is queued.
  std::vector<std::vector<bool>> queuedPerFrame;  // true = press, false = release
  std::vector<SwitchState> seen;
};

class KeySequenceTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequenceTest, GameSeesEachPressAndReleaseForOneFrame) {
  const KeyCase& c = GetParam();
  Input in;
  // The number of seen states sets the number of frames, so a case can watch queued changes still
  // coming out after the last event.
  for (std::size_t frame = 0; frame < c.seen.size(); ++frame) {
    if (frame < c.queuedPerFrame.size()) {
      for (bool down : c.queuedPerFrame[frame]) in.QueueKey(Key::Escape, down);
    }
    in.BeginFrame();
    EXPECT_EQ(KeyState(in, Key::Escape), c.seen[frame]) << c.name << ", frame " << frame;
  }
}

// A key counts as held in the frame of its press, but no longer in the frame of its release.
const SwitchState kIdle{false, false, false};
const SwitchState kPressed{true, true, false};
const SwitchState kHeld{false, true, false};
const SwitchState kReleased{false, false, true};

// A key changes at most once per frame, and further changes wait their turn. In "two taps before
// one frame" four events are queued at once and come out as pressed, released, pressed, released
// over four frames. A press of a key that is already down, or a release of one that is up, changes
// nothing and uses no frame.
INSTANTIATE_TEST_SUITE_P(
    Input, KeySequenceTest,
    ::testing::Values(
        KeyCase{"press, hold, release", {{true}, {}, {false}, {}}, {kPressed, kHeld, kReleased, kIdle}},
        KeyCase{"press and release between two frames", {{true, false}}, {kPressed, kReleased, kIdle}},
        KeyCase{"release, then press again before a frame", {{true}, {false, true}},
                {kPressed, kReleased, kPressed, kHeld}},
        KeyCase{"two taps before one frame", {{true, false, true, false}},
                {kPressed, kReleased, kPressed, kReleased, kIdle}},
        KeyCase{"key repeat while held", {{true}, {true}, {true}}, {kPressed, kHeld, kHeld, kHeld}},
        KeyCase{"release without a press", {{false}}, {kIdle, kIdle}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        // gtest allows only letters, digits and underscores in these names, so spaces and commas
        // are replaced. The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST(InputKeys, HeldKeysStayHeldIndependently) {
  Input in;
  in.QueueKey(Key::Left, true);
  in.QueueKey(Key::Space, true);
  in.BeginFrame();
  // Five more frames with no events: the press itself is long past, yet both keys must still count
  // as held.
  for (int frame = 0; frame < 5; ++frame) in.BeginFrame();
  EXPECT_EQ(KeyState(in, Key::Left), kHeld);
  EXPECT_EQ(KeyState(in, Key::Space), kHeld);

  in.QueueKey(Key::Space, false);
  in.BeginFrame();
  EXPECT_EQ(KeyState(in, Key::Left), kHeld);
  EXPECT_EQ(KeyState(in, Key::Space), kReleased);
  EXPECT_EQ(KeyState(in, Key::Return), kIdle);
}

TEST(InputKeys, NothingAppliesBeforeTheFrameBegins) {
  Input in;
  in.QueueKey(Key::Escape, true);
  EXPECT_FALSE(in.GetKey(Key::Escape));
  in.BeginFrame();
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
}

// ---------------------------------------------------------------------------------------
// Touches

class InputTouchTest : public ::testing::Test {
 protected:
  // Fetches the touch when exactly one is expected. A gtest ASSERT works only in functions that
  // return void, so this uses EXPECT and carries on after a failure; call it only where a touch
  // exists.
  const Touch& Only() {
    EXPECT_EQ(in.TouchCount(), 1);
    return in.Touches()[0];
  }
  // Wider than the default of 480, so the x of 900 used below lies on the screen.
  Input in{1080, 1920};
};

TEST_F(InputTouchTest, BeganMovedEndedOverThreeFrames) {
  // 501 is the backend's number for the finger. The game sees a small id instead, counted from 1,
  // as 0 belongs to the mouse.
  in.QueueTouch(501, TouchAction::Down, {100, 200});
  in.BeginFrame();
  Touch t = Only();
  EXPECT_EQ(t.id, 1);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vec2(100, 200));
  EXPECT_EQ(t.delta, Vec2(0, 0));

  // The delta is taken from the position of the frame before: 130 - 100 = 30 and 180 - 200 = -20.
  // The point in between is not reported.
  in.QueueTouch(501, TouchAction::Move, {110, 190});
  in.QueueTouch(501, TouchAction::Move, {130, 180});
  in.BeginFrame();
  t = Only();
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.position, Vec2(130, 180));
  EXPECT_EQ(t.delta, Vec2(30, -20));  // both moves of the frame together
  EXPECT_EQ(t.startPosition, Vec2(100, 200));

  // The release brings a position of its own, so the last frame still has a delta of 150 - 130 =
  // 20.
  in.QueueTouch(501, TouchAction::Up, {150, 180});
  in.BeginFrame();
  t = Only();
  EXPECT_EQ(t.phase, TouchPhase::Ended);
  EXPECT_EQ(t.delta, Vec2(20, 0));

  // An ended touch stays listed for one frame and is gone in the next.
  in.BeginFrame();
  EXPECT_EQ(in.TouchCount(), 0);
}

TEST_F(InputTouchTest, AFrameWithoutMovementIsStationary) {
  in.QueueTouch(1, TouchAction::Down, {10, 10});
  in.BeginFrame();
  in.QueueTouch(1, TouchAction::Move, {20, 10});
  in.BeginFrame();
  // Without an event the delta has to go back to zero; if it were kept, the move of 10 would count
  // twice.
  in.BeginFrame();
  EXPECT_EQ(Only().phase, TouchPhase::Stationary);
  EXPECT_EQ(Only().delta, Vec2(0, 0));
}

TEST_F(InputTouchTest, ATapBetweenTwoFramesStillBeginsAndEnds) {
  in.QueueTouch(9, TouchAction::Down, {40, 50});
  // The release waits for the next frame, and its position waits with it: x is 42 when the touch
  // ends.
  in.QueueTouch(9, TouchAction::Up, {42, 50});
  in.BeginFrame();
  EXPECT_EQ(Only().phase, TouchPhase::Began);
  in.BeginFrame();
  EXPECT_EQ(Only().phase, TouchPhase::Ended);
  EXPECT_EQ(Only().position, Vec2(42, 50));
  in.BeginFrame();
  EXPECT_EQ(in.TouchCount(), 0);
}

TEST_F(InputTouchTest, TwoTouchesAtOnceKeepTheirOwnPhasesAndIds) {
  // Finger numbers from a backend may be negative or need more than 32 bits. They serve only to
  // match events; ids are given in the order the fingers go down.
  in.QueueTouch(7000000001LL, TouchAction::Down, {100, 100});
  in.QueueTouch(-3, TouchAction::Down, {900, 100});
  in.BeginFrame();
  ASSERT_EQ(in.TouchCount(), 2);
  EXPECT_EQ(in.Touches()[0].id, 1);
  EXPECT_EQ(in.Touches()[1].id, 2);
  EXPECT_EQ(in.Touches()[1].position, Vec2(900, 100));

  // Events of the two fingers are mixed on purpose: each must reach its own touch, whatever the
  // order in the queue.
  in.QueueTouch(-3, TouchAction::Move, {880, 150});
  in.QueueTouch(7000000001LL, TouchAction::Up, {100, 100});
  in.BeginFrame();
  ASSERT_EQ(in.TouchCount(), 2);
  EXPECT_EQ(in.FindTouch(1)->phase, TouchPhase::Ended);
  EXPECT_EQ(in.FindTouch(2)->phase, TouchPhase::Moved);
  EXPECT_EQ(in.FindTouch(2)->delta, Vec2(-20, 50));

  // The freed number goes to the next finger down.
  in.QueueTouch(44, TouchAction::Down, {500, 500});
  // Touch 1 was reported as ended in the frame before, so its id is free by now, while touch 2
  // keeps its own.
  in.BeginFrame();
  ASSERT_EQ(in.TouchCount(), 2);
  EXPECT_EQ(in.FindTouch(1)->phase, TouchPhase::Began);
  EXPECT_EQ(in.FindTouch(1)->position, Vec2(500, 500));
  EXPECT_EQ(in.FindTouch(2)->phase, TouchPhase::Stationary);
}

TEST_F(InputTouchTest, FingersBeyondTheLimitAreIgnoredToTheirEnd) {
  for (int f = 0; f < kMaxTouches + 2; ++f) in.QueueTouch(f, TouchAction::Down, {1.0f * f, 0});
  in.BeginFrame();
  EXPECT_EQ(in.TouchCount(), kMaxTouches);
  // Fingers 0 to kMaxTouches - 1 took all the places. These two were refused when they went down,
  // so their later events must not reach a touch that was accepted.
  in.QueueTouch(kMaxTouches, TouchAction::Move, {5, 5});
  in.QueueTouch(kMaxTouches + 1, TouchAction::Up, {5, 5});
  in.BeginFrame();
  for (const Touch& t : in.Touches()) EXPECT_EQ(t.phase, TouchPhase::Stationary) << t.id;
}

TEST_F(InputTouchTest, EventsForUnknownFingersAndNonFinitePositionsAreDropped) {
  in.QueueTouch(3, TouchAction::Move, {1, 1});
  in.QueueTouch(3, TouchAction::Up, {1, 1});
  // A position that is not a number would spoil each delta computed from it, so the touch does not
  // begin at all.
  in.QueueTouch(4, TouchAction::Down, {std::nanf(""), 1});
  in.BeginFrame();
  EXPECT_EQ(in.TouchCount(), 0);
}

TEST_F(InputTouchTest, AFloodOfMovesCannotLoseTheRelease) {
  in.QueueTouch(1, TouchAction::Down, {0, 0});
  in.BeginFrame();
  // More moves than the queue may hold. Moves can be dropped, but a lost release would leave the
  // finger down for good.
  for (std::size_t i = 0; i < kMaxQueuedInputEvents + 100; ++i) in.QueueTouch(1, TouchAction::Move, {1, 1});
  in.QueueTouch(1, TouchAction::Up, {2, 2});
  // The extra one leaves room for the release, which is taken even when the queue is full.
  EXPECT_LE(in.QueuedCount(), kMaxQueuedInputEvents + 1);
  in.BeginFrame();
  EXPECT_EQ(Only().phase, TouchPhase::Ended);
}

// ---------------------------------------------------------------------------------------
// Mouse

TEST(InputMouse, LeftButtonIsPointerZeroAndNotATouch) {
  Input in;
  in.QueueMouseButton(MouseButton::Left, true, {10, 20});
  in.QueueTouch(5, TouchAction::Down, {300, 300});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonDown(MouseButton::Left));
  // Pointers lists the mouse, with id 0, ahead of the touches, while TouchCount leaves it out.
  ASSERT_EQ(in.Pointers().size(), 2u);
  EXPECT_EQ(in.Pointers()[0].id, 0);
  EXPECT_EQ(in.Pointers()[0].phase, TouchPhase::Began);
  EXPECT_EQ(in.Pointers()[1].id, 1);
  EXPECT_EQ(in.TouchCount(), 1);

  in.QueueMouseMove({15, 30});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButton(MouseButton::Left));
  EXPECT_FALSE(in.GetMouseButtonDown(MouseButton::Left));
  EXPECT_EQ(in.Pointers()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.Pointers()[0].delta, Vec2(5, 10));
  EXPECT_EQ(in.MousePosition(), Vec2(15, 30));

  in.QueueMouseButton(MouseButton::Left, false, {15, 30});
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonUp(MouseButton::Left));
  EXPECT_EQ(in.Pointers()[0].phase, TouchPhase::Ended);
  // The mouse pointer goes one frame after it ended, and the finger, still down, moves up to the
  // first place.
  in.BeginFrame();
  ASSERT_EQ(in.Pointers().size(), 1u);
  EXPECT_EQ(in.Pointers()[0].id, 1);
}

TEST(InputMouse, MovingWithoutAButtonMakesNoPointer) {
  Input in;
  in.QueueMouseMove({50, 60});
  // Only the left button makes a pointer; the right one just changes its button state.
  in.QueueMouseButton(MouseButton::Right, true, {50, 60});
  in.BeginFrame();
  EXPECT_TRUE(in.Pointers().empty());
  EXPECT_TRUE(in.GetMouseButtonDown(MouseButton::Right));
  EXPECT_EQ(in.MousePosition(), Vec2(50, 60));
}

// ---------------------------------------------------------------------------------------
// Focus, text, screen

TEST(InputWindow, LosingFocusReleasesKeysAndCancelsTouches) {
  Input in;
  in.QueueKey(Key::Escape, true);
  in.QueueTouch(1, TouchAction::Down, {5, 5});
  in.QueueMouseButton(MouseButton::Left, true, {1, 1});
  in.BeginFrame();
  // One event lets go of everything. Keys and buttons report a normal release, but pointers end as
  // Cancelled, so a game can tell this from a finger that was lifted.
  in.QueueFocusLost();
  in.BeginFrame();
  EXPECT_EQ(KeyState(in, Key::Escape), kReleased);
  EXPECT_TRUE(in.GetMouseButtonUp(MouseButton::Left));
  ASSERT_EQ(in.Pointers().size(), 2u);
  EXPECT_EQ(in.Pointers()[0].phase, TouchPhase::Cancelled);
  EXPECT_EQ(in.Pointers()[1].phase, TouchPhase::Cancelled);
}

TEST(InputWindow, FocusLostRightAfterAPressStillShowsThePressFirst) {
  Input in;
  in.QueueKey(Key::Return, true);
  // Queued in the same frame as the press, the loss of focus has to wait a frame for this key, or
  // the game would never see it go down.
  in.QueueFocusLost();
  in.BeginFrame();
  EXPECT_EQ(KeyState(in, Key::Return), kPressed);
  in.BeginFrame();
  EXPECT_EQ(KeyState(in, Key::Return), kReleased);
}

TEST(InputWindow, TextKeepsWholeCharactersForOneFrame) {
  Input in;
  in.QueueText("Ana \xC3\xA9");   // "Ana é"
  in.QueueText("\x01\n\xFF\xC3"); // controls, a stray byte and a cut-off sequence
  in.QueueText("\xE6\x97\xA5");   // a CJK character
  in.BeginFrame();
  // The lone \xC3 from the second call must not join the first byte of the third; the CJK
  // character arrives with all its three bytes.
  EXPECT_EQ(in.Text(), "Ana \xC3\xA9\xE6\x97\xA5");
  in.BeginFrame();
  EXPECT_EQ(in.Text(), "");
}

TEST(InputWindow, TextPerFrameIsCapped) {
  Input in;
  // One byte is free, but the last character needs two. Cutting at the limit would leave half of
  // it, so it is dropped whole.
  in.QueueText(std::string(kMaxTextBytesPerFrame - 1, 'a') + "\xC3\xA9");
  in.BeginFrame();
  EXPECT_EQ(in.Text(), std::string(kMaxTextBytesPerFrame - 1, 'a'));  // no half character
}

TEST(InputWindow, ScreenSizeChangesAtTheFrameStart) {
  Input in;
  EXPECT_EQ(in.ScreenWidth(), 480);
  EXPECT_EQ(in.ScreenHeight(), 800);
  in.QueueScreenSize(1080, 1920);
  // The ignored size must not replace the valid one already queued, which still arrives at the
  // next frame.
  in.QueueScreenSize(0, 5);  // nonsense is ignored
  EXPECT_EQ(in.ScreenWidth(), 480);
  in.BeginFrame();
  EXPECT_EQ(in.ScreenWidth(), 1080);
  EXPECT_EQ(in.ScreenHeight(), 1920);
}

TEST(InputCurrent, ReadsTheCurrentServicesAndNothingStandsIn) {
  EXPECT_THROW(CurrentInput(), MissingService);
  Input mine;
  SetCurrentInput(&mine);
  EXPECT_EQ(&CurrentInput(), &mine);
  EXPECT_EQ(ProgramServices().input, &mine);
  {
    // A world with a set of its own: its input, filled through the same call.
    EngineServices own;
    // While this world exists its own set is the current one, so the program's input is hidden but
    // not changed. When the block ends, the program's set is current again.
    World world(own);
    EXPECT_THROW(CurrentInput(), MissingService);
    Input theirs;
    SetCurrentInput(&theirs);
    EXPECT_EQ(own.input, &theirs);
    EXPECT_EQ(&CurrentInput(), &theirs);
    EXPECT_EQ(ProgramServices().input, &mine);
  }
  // The pointer leads to a local variable, so it is cleared before the test returns; later tests
  // also count on finding no input set.
  SetCurrentInput(nullptr);
  EXPECT_EQ(ProgramServices().input, nullptr);
  EXPECT_THROW(CurrentInput(), MissingService);
}

}  // namespace
}  // namespace bw
