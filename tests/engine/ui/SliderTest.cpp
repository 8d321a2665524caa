/*
 * Presses and drags sliders with simulated pointers and checks the value, the fill, the handle and
 * the notifications. A pointer's place along the bar becomes a fraction from 0 to 1, which is then
 * mapped onto the range from minValue to maxValue. One fixture records each reported value for a
 * bar from 0 to 10, and a table-driven suite tries other directions, ranges and whole numbers with
 * one press each. The last test covers a press on the handle, which keeps its distance to the
 * finger instead of jumping.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::Vec2;
using uitest::UiWorld;

// A receiver for a call that is bound by object and method name instead of a C++ function.
class SoundSettings : public bw::Component {
  BW_COMPONENT(SoundSettings, bw::Component)
 public:
  // Starts outside the slider's range, so a call that never arrived cannot pass for a real value.
  float volume = -1;
  void SetVolume(float v) { volume = v; }
  // The string is the key AddCall looks the method up by, so it has to match the name used when
  // binding.
  static void RegisterMethods(bw::MethodBinder<SoundSettings>& m) { m.Add("SetVolume", &SoundSettings::SetVolume); }
};
BW_REGISTER_COMPONENT(SoundSettings)

// A bar 200 x 20 centred on (240, 400), so it runs from x 140 to 340, with a fill.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::GameObject* o = ui.Box("Volume", {240, 400}, {200, 20});
    o->AddComponent<bw::Image>();
    fill = ui.Element("Fill", o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0})->GetComponent<bw::RectTransform>();
    // The fill covers the bar, so it is taken out of hit testing and presses land on the object
    // that has the slider.
    fill->gameObject().AddComponent<bw::Image>()->raycastTarget = false;
    slider = o->AddComponent<bw::Slider>();
    slider->fillRect = fill;
    // The range is 0 to 10 over 200 pixels, so 20 pixels are worth 1.
    slider->maxValue = 10;
    slider->onValueChanged.AddListener([this](float v) { heard.push_back(v); });
  }

  UiWorld ui;
  bw::Slider* slider = nullptr;
  bw::RectTransform* fill = nullptr;
  std::vector<float> heard;
};

TEST_F(SliderTest, PressJumpsAndDragFollowsThePointer) {
  // (190 - 140) / 200 is a quarter of the bar, so the value is 2.5 as soon as the pointer goes
  // down.
  ui.Down({190, 400});
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  ui.MoveTo({195, 405});  // under the drag threshold, and still followed
  EXPECT_FLOAT_EQ(slider->value(), 2.75f);
  ui.MoveTo({290, 300});  // off the bar vertically: only the position along it counts
  EXPECT_FLOAT_EQ(slider->value(), 7.5f);
  // The fill's right anchor holds the fraction, 7.5 / 10, not the value itself.
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.75f) << "the fill reaches the value";
  // Beyond either end the value is clamped to the range.
  ui.MoveTo({900, 400});
  EXPECT_FLOAT_EQ(slider->value(), 10);
  ui.MoveTo({0, 400});
  ui.Up({0, 400});
  EXPECT_FLOAT_EQ(slider->value(), 0);
  // Five changes and no more: the release at x 0 repeats the last value and is not reported.
  EXPECT_EQ(heard, (std::vector<float>{2.5f, 2.75f, 7.5f, 10, 0}));
}

TEST_F(SliderTest, ValueReachesAMethodBoundByName) {
  bw::GameObject* settings = ui.world.CreateObject("Settings");
  auto* sound = settings->AddComponent<SoundSettings>();
  // EventValue passes on the slider's value as the argument, so the tap at the middle arrives as
  // 5.
  slider->onValueChanged.AddCall(settings, "SetVolume").argument = bw::CallArgument::EventValue;
  ui.Tap({240, 400});
  EXPECT_FLOAT_EQ(sound->volume, 5);
}

TEST_F(SliderTest, SettingInCodeClampsAndNotifiesOnlyChanges) {
  slider->SetValue(12);
  // The value was clamped before listeners heard it, so they get 10, not 12. Setting 10 again is
  // no change, and the 3 is set silently, though the fill still follows it.
  EXPECT_FLOAT_EQ(slider->value(), 10);
  slider->SetValue(10);
  slider->SetValueWithoutNotify(3);
  EXPECT_FLOAT_EQ(slider->value(), 3);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.3f);
  EXPECT_EQ(heard, std::vector<float>{10});

  slider->interactable = false;
  // On an unlocked slider this tap would give 9.5.
  ui.Tap({330, 400});
  EXPECT_FLOAT_EQ(slider->value(), 3) << "a locked slider does not move";
}

struct DirectionCase {
  const char* name;
  bw::SliderDirection direction;
  Vec2 size;
  Vec2 press;
  float min, max;
  bool whole;
  float expect;
};
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }


// Some cases worked out: right to left, x 190 is 0.25 from the left and so 0.75. Whole numbers
// from 1 to 5 at x 260 give 1 + 0.6 * 4 = 3.4, rounded to 3, and at x 275 give 3.7, rounded to 4.
// From -20 to 20 at x 290 the value is -20 + 0.75 * 40 = 10.
class SliderDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(SliderDirectionTest, PressSetsTheValueForItsDirection) {
  const DirectionCase& c = GetParam();
  UiWorld ui;
  bw::GameObject* o = ui.Box("Slider", {240, 400}, c.size);
  o->AddComponent<bw::Image>();
  auto* s = o->AddComponent<bw::Slider>();
  s->direction = c.direction;
  s->minValue = c.min;
  s->maxValue = c.max;
  s->wholeNumbers = c.whole;
  ui.Tap(c.press);
  EXPECT_FLOAT_EQ(s->value(), c.expect) << c.name;
}

// Bars of 200 centred on (240, 400): x from 140 to 340, y from 300 to 500.
INSTANTIATE_TEST_SUITE_P(
    Directions, SliderDirectionTest,
    ::testing::Values(DirectionCase{"right_to_left", bw::SliderDirection::RightToLeft, {200, 20}, {190, 400}, 0, 1, false, 0.75f},
                      DirectionCase{"bottom_to_top", bw::SliderDirection::BottomToTop, {20, 200}, {240, 450}, 0, 1, false, 0.75f},
                      DirectionCase{"top_to_bottom", bw::SliderDirection::TopToBottom, {20, 200}, {240, 450}, 0, 1, false, 0.25f},
                      DirectionCase{"whole_rounds_down", bw::SliderDirection::LeftToRight, {200, 20}, {260, 400}, 1, 5, true, 3},
                      DirectionCase{"whole_rounds_up", bw::SliderDirection::LeftToRight, {200, 20}, {275, 400}, 1, 5, true, 4},
                      DirectionCase{"own_range", bw::SliderDirection::LeftToRight, {200, 20}, {290, 400}, -20, 20, false, 10}),
    [](const ::testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST(SliderHandleTest, TakingTheHandleOffCentreDoesNotJump) {
  UiWorld ui;
  bw::GameObject* o = ui.Box("Slider", {240, 400}, {200, 20});
  o->AddComponent<bw::Image>();
  bw::GameObject* area = ui.Element("HandleArea", o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  // Both x anchors are at one point, so the handle keeps its width of 20 while the slider moves
  // the anchors with the value.
  bw::GameObject* handle = ui.Element("Handle", area, {0, 0}, {0, 1}, {0.5f, 0.5f}, {20, 0});
  handle->AddComponent<bw::Image>();
  auto* s = o->AddComponent<bw::Slider>();
  s->handleRect = handle->GetComponent<bw::RectTransform>();
  s->SetValue(0.5f);
  ui.Frame();
  const bw::UiRect h = handle->GetComponent<bw::RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(h.center().x, 240) << "the handle sits at the value";

  // Inside the handle, which spans x 230 to 250, but 6 off its centre. Taken as a plain press on
  // the bar it would give 0.53.
  ui.Down({246, 400});
  EXPECT_FLOAT_EQ(s->value(), 0.5f);
  // The 6 pixels from the press are kept: 266 - 6 = 260, and (260 - 140) / 200 = 0.6.
  ui.MoveTo({266, 400});
  EXPECT_FLOAT_EQ(s->value(), 0.6f) << "moves by what the finger moved";
  ui.Up({266, 400});
}

}  // namespace
