#include <gtest/gtest.h>

#include "engine/render/Letterbox.h"

namespace {

using bw::PixelRect;
using bw::ScreenFit;

// A phone's screen is filled in any portrait shape from the reference's to 9:21; beyond
// that range the bars come back, and the reference fit keeps the desktop window's rule.
TEST(LetterboxTest, APhoneScreenIsFilledInAnyPortraitShapeOfTheRange) {
  const struct {
    int w, h;
    ScreenFit fit;
    PixelRect area;
  } cases[] = {
      {480, 800, ScreenFit::Portrait, {0, 0, 480, 800}},      // the reference itself
      {1080, 1800, ScreenFit::Portrait, {0, 0, 1080, 1800}},  // 3:5 at pixel ratio 2.25
      {390, 844, ScreenFit::Portrait, {0, 0, 390, 844}},      // 19.5:9
      {1170, 2532, ScreenFit::Portrait, {0, 0, 1170, 2532}},  // the same at pixel ratio 3
      {360, 640, ScreenFit::Portrait, {0, 0, 360, 640}},      // 16:9
      {1080, 2520, ScreenFit::Portrait, {0, 0, 1080, 2520}},  // 21:9, the tallest filled
      {1080, 2600, ScreenFit::Portrait, {0, 40, 1080, 2520}}, // taller: bars above and below
      {768, 1024, ScreenFit::Portrait, {77, 0, 614, 1024}},   // a tablet, 3:4: bars on the sides
      {1280, 800, ScreenFit::Portrait, {400, 0, 480, 800}},   // landscape: the reference shape
      {1, 1, ScreenFit::Portrait, {0, 0, 1, 1}},
      {0, 844, ScreenFit::Portrait, {0, 0, 0, 0}},
      {390, 844, ScreenFit::Reference, {0, 97, 390, 650}},    // a desktop window keeps 3:5
      {480, 800, ScreenFit::Reference, {0, 0, 480, 800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.fit == ScreenFit::Portrait ? " portrait" : " reference"));
    EXPECT_EQ(bw::GameArea(c.w, c.h, c.fit), c.area);
  }
}

}  // namespace
