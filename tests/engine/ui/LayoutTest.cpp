/*
 * Checks where anchors, canvas scaling and layout groups place rectangles, in screen pixels with y
 * growing upward from the bottom-left corner. Each placement test builds a small tree in a UiWorld
 * and compares ScreenRect with numbers worked out by hand. Plain anchored rectangles can be read
 * as soon as they are built, while layout groups and size fitters need a frame or a LayoutNow call
 * first. The scale suite places one reference page on several screens, so the same anchors must
 * give different pixels.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/ui/Layout.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::UiRect;
using bw::Vec2;
using uitest::UiWorld;

// Non-fatal checks, so one failure still reports the other three numbers. The tolerance of a
// hundredth of a pixel absorbs rounding from the canvas scale.
void ExpectRect(const UiRect& got, const UiRect& want, const std::string& what) {
  constexpr float kTol = 0.01f;
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.width, want.width, kTol) << what;
  EXPECT_NEAR(got.height, want.height, kTol) << what;
}

// A page laid out for 480 x 800: a centred box with a child in its lower-left
// corner, a top bar, a corner button and a full-screen panel with margins.
struct Page {
  explicit Page(UiWorld& ui) {
    box = ui.Element("Box", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
    // Anchor and pivot are both the lower-left corner, so the offset counts from there: the box
    // starts at (140, 350) on the reference screen and this one at (150, 360).
    inner = ui.Element("Inner", box, {0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 10});
    topBar = ui.Element("TopBar", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 80});
    // With the pivot in the lower-right corner, x -10 pulls the button in from the right edge: 480
    // - 10 - 100 = 370.
    corner = ui.Element("Corner", nullptr, {1, 0}, {1, 0}, {1, 0}, {100, 60}, {-10, 10});
    // On stretched anchors a negative sizeDelta is a margin. The width is 480 - 40 = 440, and the
    // centred pivot splits the 40 into 20 on each side.
    panel = ui.Element("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40});
  }
  bw::GameObject *box, *inner, *topBar, *corner, *panel;
};

// A match of 0 follows the screen's width and 1 its height. The rectangles are the expected
// results in screen pixels, after scaling.
struct ScaleCase {
  const char* name;
  Vec2 screen;
  float match;
  float scale;
  UiRect box, inner, topBar, corner, panel;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }


class CanvasScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTest, ReferenceLayoutLandsOnTheScreen) {
  const ScaleCase& c = GetParam();
  UiWorld ui(c.screen, c.match);
  Page page(ui);
  EXPECT_NEAR(ui.canvas->scaleFactor(), c.scale, 1e-4) << c.name;
  // Read without ticking the world: anchored rectangles follow from the canvas and their parents
  // at once.
  auto rect = [](bw::GameObject* o) { return o->GetComponent<bw::RectTransform>()->ScreenRect(); };
  ExpectRect(rect(page.box), c.box, std::string(c.name) + " box");
  ExpectRect(rect(page.inner), c.inner, std::string(c.name) + " inner");
  ExpectRect(rect(page.topBar), c.topBar, std::string(c.name) + " top bar");
  ExpectRect(rect(page.corner), c.corner, std::string(c.name) + " corner");
  ExpectRect(rect(page.panel), c.panel, std::string(c.name) + " panel");
}

// 1080 x 1920 is 2.25 times the reference across and 2.4 times down: following the
// width the canvas is 480 x 853.33 units, following the height 450 x 800.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaleTest,
    ::testing::Values(
        ScaleCase{"reference", {480, 800}, 0, 1,
                  {140, 350, 200, 100}, {150, 360, 50, 50}, {0, 720, 480, 80}, {370, 10, 100, 60},
                  {20, 20, 440, 760}},
        ScaleCase{"phone_by_width", {1080, 1920}, 0, 2.25f,
                  {315, 847.5f, 450, 225}, {337.5f, 870, 112.5f, 112.5f}, {0, 1740, 1080, 180},
                  {832.5f, 22.5f, 225, 135}, {45, 45, 990, 1830}},
        ScaleCase{"phone_by_height", {1080, 1920}, 1, 2.4f,
                  {300, 840, 480, 240}, {324, 864, 120, 120}, {0, 1728, 1080, 192},
                  {816, 24, 240, 144}, {48, 48, 984, 1824}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(CanvasScaleTest, HalfwayMatchBlendsTheFitsGeometrically) {
  bw::CanvasScaler s;
  // The fits are blended by multiplying, sqrt(2 * 8) = 4, where a plain average would give 5.
  s.matchWidthOrHeight = 0.5f;
  // 2x across and 8x down: halfway is 4x.
  EXPECT_NEAR(s.ScaleFor({960, 6400}), 4.0f, 1e-4);
  // Expand takes the smaller fit, so the whole reference area stays on the screen; Shrink takes
  // the larger. Both ignore the match value, which is still 0.5.
  s.screenMatchMode = bw::ScreenMatchMode::Expand;
  EXPECT_NEAR(s.ScaleFor({960, 6400}), 2.0f, 1e-4);
  s.screenMatchMode = bw::ScreenMatchMode::Shrink;
  EXPECT_NEAR(s.ScaleFor({960, 6400}), 8.0f, 1e-4);
}

TEST(RectTransformTest, LocalScaleShrinksAboutThePivotAndMapsPointsBack) {
  UiWorld ui({1080, 1920});
  Page page(ui);
  // At scale 2.25 the box is 450 x 225 around (540, 960). Halved about its centred pivot it is 225
  // x 112.5 and starts at 540 - 112.5 = 427.5 and 960 - 56.25 = 903.75.
  page.box->transform().SetLocalScale({0.5f, 0.5f, 1});
  auto* box = page.box->GetComponent<bw::RectTransform>();
  ExpectRect(box->ScreenRect(), {427.5f, 903.75f, 225, 112.5f}, "scaled box");
  // The child gets the product of both scales, 2.25 * 0.5 = 1.125, on its offset and its size:
  // 427.5 + 10 * 1.125 = 438.75, and 50 * 1.125 = 56.25.
  ExpectRect(page.inner->GetComponent<bw::RectTransform>()->ScreenRect(), {438.75f, 915, 56.25f, 56.25f},
             "its child scales with it");

  const Vec2 screen(500, 950);
  // The round trip comes back to the same point only if both directions use the same scale and
  // pivot.
  const Vec2 local = box->ScreenToLocal(screen);
  const Vec2 back = box->LocalToScreen(local);
  EXPECT_NEAR(back.x, screen.x, 1e-3);
  EXPECT_NEAR(back.y, screen.y, 1e-3);
  // The scaled box begins at x 427.5. Both points would be inside the unscaled one, which begins
  // at 315, so the hit test has to take the local scale into account.
  EXPECT_TRUE(box->ContainsScreenPoint({430, 910}));
  EXPECT_FALSE(box->ContainsScreenPoint({420, 910}));
}

TEST(RectTransformTest, SetSizeWithCurrentAnchorsAccountsForTheStretch) {
  UiWorld ui;
  auto* bar = ui.Element("Bar", nullptr, {0.25f, 0}, {0.75f, 0}, {0.5f, 0}, {0, 40})->GetComponent<bw::RectTransform>();
  // Axis 0 is the width. The anchors already span half of 480, which is 240, so sizeDelta only has
  // to add 60.
  bar->SetSizeWithCurrentAnchors(0, 300);
  EXPECT_FLOAT_EQ(bar->sizeDelta.x, 60);
  EXPECT_FLOAT_EQ(bar->ScreenRect().width, 300);
}

// A full-width list hung from the top of the screen. Its height starts at zero and comes from the
// rows by way of the size fitter.
class ListLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = ui.Element("List", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0});
    group = list->AddComponent<bw::VerticalLayoutGroup>();
    // That is 8 at either side, 5 above the first row and 7 below the last.
    group->padding = {8, 8, 5, 7};
    group->spacing = 10;
    list->AddComponent<bw::ContentSizeFitter>()->verticalFit = bw::FitMode::PreferredSize;
    for (float h : {50.0f, 80.0f, 30.0f}) {
      // These anchors and sizes do not survive the layout: the group gives each row its place and
      // size.
      bw::GameObject* row = ui.Element("Row", list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
      row->AddComponent<bw::LayoutElement>()->preferredHeight = h;
      rows.push_back(row);
    }
  }
  // The index is not checked and must be 0 to 2, in the order the rows were added.
  UiRect RowRect(int i) { return rows[static_cast<std::size_t>(i)]->GetComponent<bw::RectTransform>()->ScreenRect(); }

  UiWorld ui;
  bw::GameObject* list = nullptr;
  bw::VerticalLayoutGroup* group = nullptr;
  std::vector<bw::GameObject*> rows;
};

TEST_F(ListLayoutTest, RowsStackFromTheTopAndTheListFitsThem) {
  ui.Frame();
  // Two gaps for three rows, none before the first or after the last: 212 in all.
  EXPECT_FLOAT_EQ(list->GetComponent<bw::RectTransform>()->ScreenRect().height, 5 + 50 + 10 + 80 + 10 + 30 + 7);
  // The y of a rectangle is its bottom edge, so a row lies at 800 minus the space above it minus
  // its own height. The width is what the side padding leaves, 480 - 16 = 464.
  ExpectRect(RowRect(0), {8, 800 - 5 - 50, 464, 50}, "first row");
  ExpectRect(RowRect(1), {8, 800 - 65 - 80, 464, 80}, "second row");
  ExpectRect(RowRect(2), {8, 800 - 155 - 30, 464, 30}, "third row");
}

TEST_F(ListLayoutTest, InactiveAndIgnoredRowsTakeNoSpace) {
  rows[0]->SetActive(false);
  // Neither row takes up height or spacing, so the list shrinks to one row and its padding, 42.
  rows[1]->GetComponent<bw::LayoutElement>()->ignoreLayout = true;
  ui.Frame();
  ExpectRect(RowRect(2), {8, 800 - 5 - 30, 464, 30}, "the last row moves up");
  EXPECT_FLOAT_EQ(list->GetComponent<bw::RectTransform>()->ScreenRect().height, 5 + 30 + 7);
}

TEST_F(ListLayoutTest, ExpandSharesTheSpaceAndAlignmentPlacesTheRest) {
  // Left on, the fitter would shrink the list to its preferred height and leave nothing to share
  // out. With it off, the height of 400 set below stays.
  list->GetComponent<bw::ContentSizeFitter>()->SetEnabled(false);
  auto* rt = list->GetComponent<bw::RectTransform>();
  rt->sizeDelta.y = 400;
  group->childForceExpandHeight = true;
  // Lays out at once, without ticking the world.
  bw::LayoutNow(*list);
  // 400 - 12 padding - 20 spacing - 160 preferred leaves 208, 69.33 for each row.
  EXPECT_NEAR(RowRect(0).height, 50 + 208.0f / 3, 1e-3);
  EXPECT_NEAR(RowRect(2).y, 400 + 7, 1e-3) << "the rows reach the bottom padding";

  group->childForceExpandHeight = false;
  group->childForceExpandWidth = false;
  group->childAlignment = bw::TextAnchor::LowerRight;
  // Without forced expansion a row is only as wide as it asks to be, so each needs a preferred
  // width here.
  for (auto* row : rows) row->GetComponent<bw::LayoutElement>()->preferredWidth = 100;
  bw::LayoutNow(*list);
  ExpectRect(RowRect(2), {480 - 8 - 100, 400 + 7, 100, 30}, "bottom-right");
  // The spare height collects above the rows: counting up from the list's bottom at 400 come the
  // padding, the third row, a gap, the second row and another gap.
  ExpectRect(RowRect(0), {480 - 8 - 100, 400 + 7 + 30 + 10 + 80 + 10, 100, 50}, "stacked above it");
}

TEST(RowLayoutTest, HorizontalGroupPlacesLeftToRight) {
  UiWorld ui;
  bw::GameObject* hud = ui.Element("Hud", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 60});
  auto* g = hud->AddComponent<bw::HorizontalLayoutGroup>();
  g->spacing = 4;
  // The two axes differ: cells keep their preferred widths of 40 and 120, but fill the full height
  // of 60. The second starts after the first and one gap, at 44.
  g->childForceExpandWidth = false;
  g->childForceExpandHeight = true;
  for (float w : {40.0f, 120.0f}) {
    bw::GameObject* cell = ui.Element("Cell", hud, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    cell->AddComponent<bw::LayoutElement>()->preferredWidth = w;
  }
  ui.Frame();
  ExpectRect(hud->GetChild(0)->GetComponent<bw::RectTransform>()->ScreenRect(), {0, 740, 40, 60}, "coins");
  ExpectRect(hud->GetChild(1)->GetComponent<bw::RectTransform>()->ScreenRect(), {44, 740, 120, 60}, "score");
  // Axis 0 again: 40 + 4 + 120.
  EXPECT_FLOAT_EQ(bw::PreferredSizeOf(*hud, 0), 164);
}

}  // namespace
