/*
 * Drives a vertical scroll view with simulated pointers and checks where its content comes to lie.
 * The tests read the content's anchored y, which is 0 at the top of the list and 700 at the
 * bottom, and grows as the finger moves up. It changes by pointer moves while the finger is down
 * and frame by frame after release, through inertia and the elastic return. Tests of settling
 * therefore run extra frames, and those that need exact distances after a drag switch inertia off.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::Vec2;
using uitest::UiWorld;

// A view 300 x 300 centred on (240, 400) (y from 250 to 550) over a list 1000 tall
// hung from the view's top: it can scroll up by 700.
class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = ui.Box("View", {240, 400}, {300, 300});
    view->AddComponent<bw::Image>();
    view->AddComponent<bw::RectMask>();
    scroll = view->AddComponent<bw::ScrollRect>();
    // Anchor and pivot both lie on the view's top edge, so anchoredPosition.y directly tells how
    // far the list has been scrolled.
    content = ui.Element("Content", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 1000})->GetComponent<bw::RectTransform>();
    scroll->content = content;
    scroll->horizontal = false;
  }
  float y() const { return content->anchoredPosition.y; }

  UiWorld ui;
  bw::GameObject* view = nullptr;
  bw::ScrollRect* scroll = nullptr;
  bw::RectTransform* content = nullptr;
};

TEST_F(ScrollTest, DragMovesTheContentWithTheFinger) {
  scroll->inertia = false;
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "starts at the top";
  // The content moves by the full 200, so no part of the way is lost to the drag threshold. The
  // position counts from the bottom end: (700 - 200) / 700.
  ui.Drag({240, 300}, {250, 500});
  EXPECT_FLOAT_EQ(y(), 200);
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0) << "a vertical view ignores sideways moves";
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 500.0f / 700, 1e-4);
  ui.Frame(30);
  EXPECT_FLOAT_EQ(y(), 200) << "without inertia it stays where it was let go";
}

TEST_F(ScrollTest, ElasticPullPastTheEndGivesAndSpringsBack) {
  // The finger goes down 150 and stays on the screen, so the stretched state can be read before
  // the spring acts.
  ui.Drag({240, 400}, {240, 250}, 10, false);
  EXPECT_LT(y(), -10) << "pulled past the top";
  EXPECT_GT(y(), -150) << "but less than the finger moved";
  ui.Up({240, 250});
  ui.Frame(60);
  EXPECT_NEAR(y(), 0, 0.5f);

  // Three drags of 280 make 840, enough to run past the end at 700 and try the spring on that side
  // too.
  ui.Drag({240, 260}, {240, 540});
  ui.Drag({240, 260}, {240, 540});
  ui.Drag({240, 260}, {240, 540});
  ui.Frame(90);
  EXPECT_NEAR(y(), 700, 0.5f) << "back to the bottom end";
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3);
}

TEST_F(ScrollTest, ClampedStopsAtTheEnds) {
  scroll->movementType = bw::MovementType::Clamped;
  ui.Drag({240, 400}, {240, 250}, 10, false);
  EXPECT_FLOAT_EQ(y(), 0);
  ui.Up({240, 250});
  for (int i = 0; i < 3; ++i) ui.Drag({240, 260}, {240, 540});
  // Checked on each frame, since a glide that overshot and came back would not show at the end.
  // The small slack is for rounding.
  for (int i = 0; i < 30; ++i) {
    ui.Frame();
    ASSERT_LE(y(), 700.001f);
  }
  EXPECT_NEAR(y(), 700, 1e-3);
}

TEST_F(ScrollTest, FlickGlidesOnAndSlowsDown) {
  // Four quick moves of 25 with the release right after the last leave the content with speed to
  // glide on.
  ui.Drag({240, 300}, {240, 400}, 4);
  float last = y();
  // Larger than any real step, so the first comparison holds.
  float lastStep = 1e9f;
  int moving = 0;
  for (int i = 0; i < 300; ++i) {
    ui.Frame();
    const float step = y() - last;
    last = y();
    // Rest means a step of exactly zero. If that never came, the loop would end after 300 frames
    // and the velocity check below would tell.
    if (step == 0) break;
    ++moving;
    EXPECT_GT(step, 0) << "glides on the way it was flicked";
    EXPECT_LT(step, lastStep) << "each frame a little less";
    lastStep = step;
  }
  // More than half a second of gliding, so an abrupt stop fails too.
  EXPECT_GT(moving, 30);
  EXPECT_FLOAT_EQ(scroll->velocity().y, 0) << "comes to rest";
  EXPECT_LT(y(), 700) << "a light flick stays inside the list";
}

TEST_F(ScrollTest, NormalizedPositionMovesTheContent) {
  // 1 is the top and 0 the bottom, so the offset is (1 - position) * 700.
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(y(), 700);
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(y(), 350);
}

TEST_F(ScrollTest, ShortListSitsAtTheTop) {
  // Shorter than the 300 of the view, so there is nothing to scroll and the pull has to spring
  // back to the top.
  content->sizeDelta.y = 200;
  ui.Drag({240, 300}, {240, 450});
  ui.Frame(60);
  EXPECT_NEAR(y(), 0, 0.5f);
}

TEST_F(ScrollTest, RowButtonsClickOnTapsButNotOnDragsNorWhenHidden) {
  scroll->inertia = false;
  // A row in the view at y 500..540, and one below the view at y 100..140.
  bw::GameObject* shown = ui.Element("Shown", &content->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 40}, {0, -10});
  // The view's top is at 550, so an offset of -410 puts this row's upper edge at 140, well below
  // the view's lower edge at 250.
  bw::GameObject* hidden = ui.Element("Hidden", &content->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 40}, {0, -410});
  int shownClicks = 0, hiddenClicks = 0;
  for (auto [row, counter] : {std::pair{shown, &shownClicks}, std::pair{hidden, &hiddenClicks}}) {
    row->AddComponent<bw::Image>();
    // The init-capture copies the pointer, because C++17 does not let a lambda capture a
    // structured binding by name.
    row->AddComponent<bw::Button>()->onClick.AddListener([c = counter] { ++*c; });
  }

  ui.Tap({240, 520});
  EXPECT_EQ(shownClicks, 1);
  ui.Tap({240, 120});
  EXPECT_EQ(hiddenClicks, 0) << "clipped away by the view's mask";

  ui.Drag({240, 520}, {240, 528}, 1);
  EXPECT_EQ(shownClicks, 2) << "a move under the drag threshold is still a tap";
  ui.Drag({240, 520}, {240, 640}, 6);
  EXPECT_EQ(shownClicks, 2) << "a drag scrolls instead of clicking";
  // Exactly the length of the last drag, so the short move of 8 before it did not scroll either.
  EXPECT_FLOAT_EQ(y(), 120);
}

}  // namespace
