#include <gtest/gtest.h>

#include "engine/render/Letterbox.h"

namespace {

using bw::PixelRect;
using bw::Vec2;

TEST(LetterboxTest, TheGameKeepsItsPortraitShapeCentredInAnyWindow) {
  const struct {
    int w, h;
    PixelRect area;
  } cases[] = {
      {480, 800, {0, 0, 480, 800}},
      {960, 1600, {0, 0, 960, 1600}},
      {1280, 800, {400, 0, 480, 800}},   // wide: bars left and right
      {480, 1000, {0, 100, 480, 800}},   // tall: bars above and below
      {1, 1, {0, 0, 1, 1}},
      {0, 800, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // At 1280 x 800 the area has its full height and (1280 - 480) / 2 = 400 is left on either
    // side. A window without width gives an empty area.
    EXPECT_EQ(bw::LetterboxRect(c.w, c.h), c.area);
  }
  // Window x 640 less the area's left edge at 400 is game x 240. The second point lies outside on
  // both axes, so x becomes 0 and y becomes 800.
  const PixelRect area{400, 0, 480, 800};
  EXPECT_EQ(bw::WindowToGame(area, {640, 400}), Vec2(240, 400));
  EXPECT_EQ(bw::WindowToGame(area, {10, 900}), Vec2(0, 800));  // in a bar: the nearest edge
}

}  // namespace
