/*
 * Checks that a queued gesture turns into touches that look to the game like a real finger.
 * SwipeMapper feeds Input one stage of the gesture at a time, and the tests read the touches back
 * after each frame begins. Pump has to come before BeginFrame in a frame, so that what it feeds
 * shows up in that same frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/SwipeMapper.h"

namespace {

using bw::GestureKind;
using bw::TouchPhase;
using bw::Vec2;

// What the game sees of a gesture, frame by frame.
struct Seen {
  TouchPhase phase;
  Vec2 position;
  // Stays where the finger first came down while position moves on.
  Vec2 start;
};

// Runs one gesture on a fresh 480 x 800 screen and returns each touch seen, in order. Frames
// without a touch add nothing, so the result can be shorter than the frame count.
std::vector<Seen> Play(GestureKind kind, int frames) {
  bw::Input input(480, 800);
  bw::SwipeMapper mapper;
  mapper.Queue(kind);
  std::vector<Seen> seen;
  for (int f = 0; f < frames; ++f) {
    mapper.Pump(input, {480, 800});
    input.BeginFrame();
    for (const bw::Touch& t : input.Touches()) seen.push_back({t.phase, t.position, t.startPosition});
  }
  return seen;
}

// The finger starts in the middle, at (240, 400), and travels 200, a quarter of the height, for
// sideways swipes too: left ends at 240 - 200 = 40. y grows upwards here, so up ends at 600.
TEST(SwipeMapperTest, AKeySwipeIsAFingerThatMovesAQuarterScreenAndLifts) {
  const struct {
    GestureKind kind;
    Vec2 end;
  } cases[] = {
      {GestureKind::SwipeLeft, {40, 400}},
      {GestureKind::SwipeRight, {440, 400}},
      {GestureKind::SwipeUp, {240, 600}},
      {GestureKind::SwipeDown, {240, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const auto seen = Play(c.kind, 8);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[0].position, Vec2(240, 400));
    EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
    EXPECT_EQ(seen[2].phase, TouchPhase::Moved);
    EXPECT_EQ(seen[2].position, c.end);
    EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
    EXPECT_EQ(seen[3].start, Vec2(240, 400));
  }
}

TEST(SwipeMapperTest, SpaceIsTwoTapsOnOneSpotWithinAFewFrames) {
  const auto seen = Play(GestureKind::DoubleTap, 6);
  ASSERT_EQ(seen.size(), 4u);
  const TouchPhase want[] = {TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began, TouchPhase::Ended};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[static_cast<std::size_t>(i)].phase, want[i]);
    EXPECT_EQ(seen[static_cast<std::size_t>(i)].position, Vec2(240, 400));
  }
}

TEST(SwipeMapperTest, GesturesPlayInTurnAndABacklogIsCapped) {
  bw::Input input(480, 800);
  bw::SwipeMapper mapper;
  for (int i = 0; i < 20; ++i) mapper.Queue(i % 2 ? GestureKind::SwipeLeft : GestureKind::SwipeRight);
  int began = 0, frames = 0;
  // The frame limit ends the loop if the mapper never runs dry.
  while (mapper.busy() && frames < 1000) {
    mapper.Pump(input, {480, 800});
    input.BeginFrame();
    for (const bw::Touch& t : input.Touches()) began += t.phase == TouchPhase::Began;
    ++frames;
  }
  EXPECT_EQ(began, static_cast<int>(bw::SwipeMapper::kMaxQueued));
  // Each swipe takes four frames and the next follows with no gap, so the total also shows that
  // nothing past the cap was kept.
  EXPECT_EQ(frames, 4 * static_cast<int>(bw::SwipeMapper::kMaxQueued));
}

}  // namespace
