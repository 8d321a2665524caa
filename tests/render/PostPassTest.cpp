// The scene's picture goes to the window through the smoothing pass: a slanted edge drawn
// as hard steps comes out as a ramp of in-between shades, flat areas stay as they were,
// and copied without smoothing the steps stay hard. Skipped without a display.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/render/GlWindow.h"
#include "engine/render/PostPass.h"

namespace {

constexpr int kSize = 64;

// A white area right of a line that moves one pixel right every third row: steps of
// three rows, as a shallow edge is rasterised without anti-aliasing.
int EdgeAt(int y) { return 16 + y / 3; }

std::vector<std::uint8_t> DrawThrough(bool smooth) {
  bw::WindowOptions o;
  o.hidden = true;
  o.vsync = false;
  o.width = kSize;
  o.height = kSize;
  bw::GlWindow window(o);
  bw::PostPass post(window.isES());
  post.Begin(kSize, kSize);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(1, 1, 1, 1);
  for (int y = 0; y < kSize; ++y) {
    glScissor(EdgeAt(y), y, kSize - EdgeAt(y), 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  post.Finish({0, 0, kSize, kSize}, smooth);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

struct Count {
  int between = 0;      // pixels neither black nor white
  int changedFar = 0;   // pixels three or more columns from the edge that changed
};

Count Look(const std::vector<std::uint8_t>& rgba) {
  Count c;
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      const int v = rgba[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4];
      const bool far = x < EdgeAt(y) - 3 || x > EdgeAt(y) + 3;
      const int expected = x >= EdgeAt(y) ? 255 : 0;
      if (v > 8 && v < 247) ++c.between;
      if (far && v != expected) ++c.changedFar;
    }
  return c;
}

TEST(WindowPostPass, SmoothsASteppedEdgeIntoARampAndLeavesFlatAreas) {
  if (!bw::GlWindow::DisplayAvailable()) GTEST_SKIP() << "no display (scripts/test-window.sh runs these under Xvfb)";
  const Count smooth = Look(DrawThrough(true));
  const Count copied = Look(DrawThrough(false));
  EXPECT_EQ(copied.between, 0) << "the plain copy changed the picture";
  EXPECT_EQ(copied.changedFar, 0);
  // Every step's corner is blended: at least one in-between pixel for each step.
  EXPECT_GE(smooth.between, (kSize - 2) / 3) << "the steps were left hard";
  EXPECT_EQ(smooth.changedFar, 0) << "the pass blurred flat areas away from the edge";
}

}  // namespace
