/*
 * Checks what graphics show: which part of a Filled image counts as filled, and what the draw list
 * holds once masks, groups and button colours have been applied. The fill tests question a bare
 * image without a world, at points given as fractions from (0, 0) at the bottom left to (1, 1) at
 * the top right. The draw list test builds a masked panel with children and reads the list by
 * index, so the order in which they are made matters.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::FillMethod;
using bw::Vec2;
using uitest::UiWorld;

struct FillCase {
  const char* name;
  FillMethod method;
  int origin;
  bool clockwise;
  float amount;
  Vec2 inside;
  Vec2 outside;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }


class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, FilledPartFollowsMethodOriginAndDirection) {
  const FillCase& c = GetParam();
  bw::Image image;
  image.imageType = bw::ImageType::Filled;
  image.fillMethod = c.method;
  image.fillOrigin = c.origin;
  image.fillClockwise = c.clockwise;
  image.fillAmount = c.amount;
  EXPECT_TRUE(image.IsFilledAt(c.inside)) << c.name;
  EXPECT_FALSE(image.IsFilledAt(c.outside)) << c.name;
}

// With 0.3 from the right, x from 0.7 to 1 is filled, so 0.8 is inside and 0.6 outside. Radially,
// 0.3 of a turn is 108 degrees: clockwise from the bottom it passes the left side at 90 but not
// the right side at 270.
INSTANTIATE_TEST_SUITE_P(
    Fills, FillTest,
    ::testing::Values(FillCase{"horizontal_from_left", FillMethod::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, {0.4f, 0.5f}},
                      FillCase{"horizontal_from_right", FillMethod::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, {0.6f, 0.5f}},
                      FillCase{"vertical_from_top", FillMethod::Vertical, 1, true, 0.5f, {0.5f, 0.9f}, {0.5f, 0.1f}},
                      FillCase{"radial_clockwise_from_bottom", FillMethod::Radial360, 0, true, 0.3f, {0.1f, 0.5f}, {0.9f, 0.5f}},
                      FillCase{"radial_anticlockwise_from_bottom", FillMethod::Radial360, 0, false, 0.3f, {0.9f, 0.5f}, {0.1f, 0.5f}},
                      FillCase{"radial_from_top", FillMethod::Radial360, 2, true, 0.3f, {0.9f, 0.5f}, {0.1f, 0.5f}},
                      FillCase{"half_disc_on_bottom", FillMethod::Radial180, 0, true, 0.5f, {0.1f, 0.1f}, {0.9f, 0.1f}},
                      FillCase{"corner_bottom_left", FillMethod::Radial90, 0, true, 0.5f, {0.1f, 0.9f}, {0.9f, 0.1f}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(FillTest, AmountOutsideTheRangeIsClamped) {
  bw::Image image;
  image.fillAmount = 0;
  EXPECT_TRUE(image.IsFilledAt({0.9f, 0.9f})) << "only a Filled image fills";
  image.imageType = bw::ImageType::Filled;
  image.fillMethod = FillMethod::Horizontal;
  // Counts as 1, and the -1 below counts as 0, where even the left edge is empty.
  image.fillAmount = 3;
  EXPECT_TRUE(image.IsFilledAt({0.99f, 0.5f}));
  image.fillAmount = -1;
  EXPECT_FALSE(image.IsFilledAt({0.0f, 0.5f}));
}

TEST(DrawListTest, ClipsToMasksFadesWithGroupsAndTintsPressedButtons) {
  UiWorld ui;
  bw::GameObject* panel = ui.Box("Panel", {240, 400}, {200, 200});
  panel->AddComponent<bw::Image>();
  panel->AddComponent<bw::RectMask>();
  auto* group = panel->AddComponent<bw::CanvasGroup>();
  group->alpha = 0.5f;
  // Children are placed from the panel's lower left corner at (140, 300), so this one is centred
  // at (240, 400). The next spans x 315 to 365 and is cut by the mask's edge at 340; the last
  // starts at 515.
  auto* inside = ui.ImageBox("Inside", {100, 100}, {50, 50}, panel);
  auto* straddling = ui.ImageBox("Straddling", {200, 100}, {50, 50}, panel);
  auto* outside = ui.ImageBox("Outside", {400, 100}, {50, 50}, panel);
  auto* button = inside->gameObject().AddComponent<bw::Button>();

  ui.Frame();
  auto drawn = ui.ui.lastDrawList();
  ASSERT_EQ(drawn.size(), 3u) << "what lies wholly outside the mask is not drawn";
  EXPECT_FALSE(drawn[0].clipped) << "a mask clips what is below it, not itself";
  EXPECT_EQ(drawn[1].graphic, inside);
  EXPECT_EQ(drawn[2].graphic, straddling);
  EXPECT_TRUE(drawn[2].clipped);
  EXPECT_EQ(drawn[2].clipRect, (bw::UiRect{140, 300, 200, 200}));
  EXPECT_FLOAT_EQ(drawn[1].color.a, 0.5f);
  EXPECT_EQ(ui.ui.Raycast({350, 400}), nullptr) << "hits are clipped too";
  (void)outside;

  // The list is rebuilt on request, so the pressed colour shows without running another frame.
  ui.Down({240, 400});
  drawn = ui.ui.DrawList();
  EXPECT_TRUE(button->isPressed());
  EXPECT_FLOAT_EQ(drawn[1].color.r, button->colors.pressedColor.r);
  ui.Up({240, 400});
  EXPECT_FLOAT_EQ(ui.ui.DrawList()[1].color.r, 1);
}

}  // namespace
