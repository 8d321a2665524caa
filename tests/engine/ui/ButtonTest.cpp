/*
 * Sends pointer input through a small UI world and checks which buttons, toggles and handlers hear
 * it. A tap goes to the topmost graphic that takes hits and passes from there to a component that
 * handles it; a button then runs its onClick, which holds both C++ listeners and methods called by
 * name. The tests follow that path: press and release, what may cover a button, which canvas is on
 * top, and which object a named call reaches. Positions are on a 480 by 800 screen, so (240, 400)
 * is its centre.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::Vec2;
using uitest::UiWorld;

// A page on another object that buttons drive by method name.
class ShopPage : public bw::Component {
  BW_COMPONENT(ShopPage, bw::Component)
 public:
  int opened = 0;
  std::vector<std::string> tabs;
  void Open() { ++opened; }
  void ShowTab(std::string tab) { tabs.push_back(std::move(tab)); }
  // Ties the text names used in AddCall to member functions. The names are matched at run time, so
  // renaming one here without changing the calls still compiles.
  static void RegisterMethods(bw::MethodBinder<ShopPage>& m) {
    m.Add("Open", &ShopPage::Open).Add("ShowTab", &ShopPage::ShowTab);
  }
};
BW_REGISTER_COMPONENT(ShopPage)

// Another component on the same object with a method of the same name.
class ShopSounds : public bw::Component {
  BW_COMPONENT(ShopSounds, bw::Component)
 public:
  int played = 0;
  void Open() { ++played; }
  static void RegisterMethods(bw::MethodBinder<ShopSounds>& m) { m.Add("Open", &ShopSounds::Open); }
};
BW_REGISTER_COMPONENT(ShopSounds)

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buttonObject = ui.Box("Play", kCentre, {200, 80});
    // Hits land on graphics, so the object needs this image for a tap to find it. The button also
    // shows its state through the image's tint.
    image = buttonObject->AddComponent<bw::Image>();
    button = buttonObject->AddComponent<bw::Button>();
    // The listener captures the fixture, which owns the world and so outlives every click.
    button->onClick.AddListener([this] { ++clicks; });
  }

  static constexpr Vec2 kCentre{240, 400};
  UiWorld ui;
  bw::GameObject* buttonObject = nullptr;
  bw::Image* image = nullptr;
  bw::Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, TapCallsAFunctionOnce) {
  ui.Down(kCentre);
  EXPECT_EQ(clicks, 0) << "a press alone is not a click";
  EXPECT_TRUE(button->isPressed());
  ui.Up(kCentre);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPressed());
  // Further frames without input must not repeat the click.
  ui.Frame(3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TapCallsMethodsByNameOnAnotherObject) {
  bw::GameObject* shop = ui.world.CreateObject("Shop");
  auto* page = shop->AddComponent<ShopPage>();
  auto* sounds = shop->AddComponent<ShopSounds>();

  button->onClick.AddCall(shop, "Open", "ShopPage");
  auto& tab = button->onClick.AddCall(shop, "ShowTab");
  // The kind says which stored value is passed to the method, so it has to be set along with the
  // value.
  tab.argument = bw::CallArgument::String;
  tab.stringValue = "coins";

  ui.Tap(kCentre);
  EXPECT_EQ(page->opened, 1);
  EXPECT_EQ(sounds->played, 0) << "a call naming a component reaches only that component";
  EXPECT_EQ(page->tabs, std::vector<std::string>{"coins"});
  EXPECT_EQ(clicks, 1) << "functions run alongside the named calls";

  // Without a component name the call goes to every component that has the method.
  button->onClick.calls.clear();
  button->onClick.AddCall(shop, "Open");
  ui.Tap(kCentre);
  EXPECT_EQ(page->opened, 2);
  EXPECT_EQ(sounds->played, 1);
}

TEST_F(ButtonTest, CallToADestroyedTargetIsSkipped) {
  bw::GameObject* shop = ui.world.CreateObject("Shop");
  shop->AddComponent<ShopPage>();
  button->onClick.AddCall(shop, "Open");
  // The call stays in the list with its target gone. The listener still counting the tap shows
  // that a dead target does not stop the rest of the click.
  ui.world.DestroyImmediate(shop);
  ui.Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, PressAndReleaseMustBothBeOnTheButton) {
  ui.Down(kCentre);
  // The button spans x 140 to 340 and y 360 to 440, so (20, 20) is well outside it.
  ui.Up({20, 20});
  EXPECT_EQ(clicks, 0) << "slid off before letting go";

  ui.Down({20, 20});
  ui.Up(kCentre);
  EXPECT_EQ(clicks, 0) << "pressed elsewhere";

  ui.Down(kCentre);
  // Cancelled at the button's own centre, so the position cannot be what prevents the click.
  ui.ui.HandlePointer(0, bw::TouchPhase::Cancelled, kCentre);
  ui.Frame();
  EXPECT_EQ(clicks, 0) << "a cancelled touch clicks nothing";
}

TEST_F(ButtonTest, NonInteractableButtonIgnoresTaps) {
  button->interactable = false;
  ui.Tap(kCentre);
  EXPECT_EQ(clicks, 0);
  // The tint is read only after a frame has run.
  ui.Frame();
  EXPECT_EQ(image->tint, button->colors.disabledColor);

  button->interactable = true;
  auto* group = buttonObject->AddComponent<bw::CanvasGroup>();
  // The button itself is interactable again, so the group is the only thing that can stop this
  // tap.
  group->interactable = false;
  ui.Tap(kCentre);
  EXPECT_EQ(clicks, 0) << "a locked group locks its buttons";

  group->interactable = true;
  ui.Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, LabelOnTheButtonPassesTheTapOn) {
  // Anchors from (0, 0) to (1, 1) with no extra size stretch the label over the whole button, so
  // the tap hits the text and has to be passed up to the parent.
  auto* label = ui.Element("Label", buttonObject, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0})->AddComponent<bw::Text>();
  label->text = "Play";
  ASSERT_EQ(ui.ui.Raycast(kCentre), label) << "the label is on top";
  ui.Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

struct CoverCase {
  const char* name;
  bool raycastTarget;
  float alpha;
  bool active;
  bool belowButton;    // made before the button's object in the hierarchy
  bool groupBlocks;    // the cover's group blocks hits
  bool blocks;
};
// GoogleTest finds this by its name and parameter type, and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }


class CoveredButtonTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveredButtonTest, OnlyAHitTakingGraphicOnTopBlocks) {
  const CoverCase& c = GetParam();
  UiWorld ui;
  bw::Image* cover = nullptr;
  // Among siblings the one made later is on top, so creating the cover before or after the button
  // decides which of them gets the tap.
  if (c.belowButton) cover = ui.ImageBox("Cover", {240, 400}, {480, 800});
  bw::GameObject* b = ui.Box("Button", {240, 400}, {200, 80});
  b->AddComponent<bw::Image>();
  auto* button = b->AddComponent<bw::Button>();
  if (!c.belowButton) cover = ui.ImageBox("Cover", {240, 400}, {480, 800});
  cover->raycastTarget = c.raycastTarget;
  cover->color.a = c.alpha;
  cover->gameObject().SetActive(c.active);
  // Every case gets a group, so the cases differ in its setting and not in whether there is one.
  cover->gameObject().AddComponent<bw::CanvasGroup>()->blocksRaycasts = c.groupBlocks;

  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  ui.Tap({240, 400});
  EXPECT_EQ(clicks, c.blocks ? 0 : 1) << c.name;
}

// The values follow the order of the fields in CoverCase. The first case is the plain one that
// blocks, and each of the others changes a single field of it, so a failure points at one rule.
// Zero alpha is the only change that leaves the cover blocking.
INSTANTIATE_TEST_SUITE_P(
    Covers, CoveredButtonTest,
    ::testing::Values(CoverCase{"opaque panel on top", true, 1, true, false, true, true},
                      CoverCase{"invisible tap catcher on top", true, 0, true, false, true, true},
                      CoverCase{"graphic that takes no hits", false, 1, true, false, true, false},
                      CoverCase{"inactive panel", true, 1, false, false, true, false},
                      CoverCase{"panel drawn below the button", true, 1, true, true, true, false},
                      CoverCase{"panel in a group that lets hits through", true, 1, true, false, false, false}),
    [](const ::testing::TestParamInfo<CoverCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names: "inactive panel"
      // becomes "inactive_panel". Names must still differ after the change.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(TapCatcherTest, FullScreenCatcherTakesEveryTap) {
  UiWorld ui;
  auto* catcherObject = ui.Element("Catcher", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto* catcher = catcherObject->AddComponent<bw::Image>();
  catcher->color.a = 0;
  auto* close = catcherObject->AddComponent<bw::Button>();
  int closed = 0;
  close->onClick.AddListener([&] { ++closed; });

  // Two points just inside opposite corners and the centre, to show that the stretched catcher
  // reaches the screen's edges.
  for (Vec2 p : {Vec2(1, 1), Vec2(479, 799), Vec2(240, 400)}) ui.Tap(p);
  EXPECT_EQ(closed, 3);
  EXPECT_TRUE(ui.ui.DrawList().empty()) << "an invisible catcher draws nothing";
}

TEST(CanvasOrderTest, HigherSortingOrderIsOnTopWhateverTheHierarchy) {
  UiWorld ui;
  // The first canvas holds the dialog and sorts above the one made after it.
  ui.canvas->sortingOrder = 10;
  auto* dialog = ui.ImageBox("Dialog", {240, 400}, {300, 300});

  bw::GameObject* mainCanvas = ui.world.CreateObject("Main");
  mainCanvas->AddComponent<bw::Canvas>()->SetScreenSize({480, 800});
  // This canvas was made later and would win at equal orders, so only the sorting order can put
  // the dialog on top.
  auto* under = ui.ImageBox("Under", {240, 400}, {100, 100}, mainCanvas);
  auto* underButton = under->gameObject().AddComponent<bw::Button>();
  int clicks = 0;
  underButton->onClick.AddListener([&] { ++clicks; });

  EXPECT_EQ(ui.ui.Raycast({240, 400}), dialog);
  ui.Tap({240, 400});
  EXPECT_EQ(clicks, 0);

  // Hits are listed from the top down, while the draw list further on runs from the bottom up, so
  // the same two graphics appear in opposite order.
  const auto hits = ui.ui.RaycastAll({240, 400});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], dialog);
  EXPECT_EQ(hits[1], under);

  const auto drawn = ui.ui.DrawList();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn.front().graphic, under) << "drawn bottom first";
  EXPECT_EQ(drawn.back().graphic, dialog);

  ui.canvas->sortingOrder = 0;
  EXPECT_EQ(ui.ui.Raycast({240, 400}), under) << "equal orders: the later canvas is on top";
  ui.Tap({240, 400});
  EXPECT_EQ(clicks, 1);
}

class Charger : public bw::Component, public bw::IPointerDownHandler, public bw::IPointerHeldHandler {
  BW_COMPONENT(Charger, bw::Component)
 public:
  int downs = 0, held = 0;
  float longest = 0;
  void OnPointerDown(bw::PointerEventData&) override { ++downs; }
  void OnPointerHeld(bw::PointerEventData& e) override {
    ++held;
    // Overwritten on each call, so it ends as the last press time reported, which is the longest
    // because the time grows during a press.
    longest = e.pressSeconds;
  }
};
BW_REGISTER_COMPONENT(Charger)

TEST(HeldTest, PressTargetHearsEveryFrameItIsHeld) {
  UiWorld ui;
  auto* box = ui.ImageBox("Jump", {240, 400}, {100, 100});
  auto* charger = box->gameObject().AddComponent<Charger>();
  ui.Down({240, 400});
  ui.Frame(5);
  ui.Up({240, 400});
  ui.Frame(2);
  EXPECT_EQ(charger->downs, 1);
  // One call for each of the five frames during the press; the two frames after the release add
  // none.
  EXPECT_EQ(charger->held, 5);
  EXPECT_NEAR(charger->longest, 5 * uitest::kFrame, 1e-4);
}

}  // namespace

namespace {

TEST(ToggleTest, ClickFlipsAndShowsTheCheckmark) {
  UiWorld ui;
  bw::GameObject* box = ui.Box("Music", {240, 400}, {60, 60});
  box->AddComponent<bw::Image>();
  // Placed in the middle of the 60 by 60 box, so while it is shown it lies under the tap, which
  // still has to reach the toggle.
  auto* mark = ui.ImageBox("Check", {30, 30}, {40, 40}, box);
  auto* toggle = box->AddComponent<bw::Toggle>();
  toggle->checkmark = mark;
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });

  ui.Tap({240, 400});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(mark->enabled());
  ui.Tap({240, 400});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(mark->enabled());
  toggle->SetIsOnWithoutNotify(false);
  // The toggle starts on, so the taps report false and then true. The last change was made without
  // notifying and must not add a third entry.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// A copied row's button calls the copy's own page, as copies of content must.
TEST(CopyTest, InstantiatedButtonCallsIntoItsOwnCopy) {
  UiWorld ui;
  bw::GameObject* row = ui.Box("Row", {240, 400}, {300, 60});
  row->AddComponent<bw::Image>();
  auto* page = row->AddComponent<ShopPage>();
  auto* button = row->AddComponent<bw::Button>();
  button->onClick.AddCall(row, "ShowTab", "ShopPage").argument = bw::CallArgument::String;
  button->onClick.calls.back().stringValue = "skins";
  // Shows that the setting is copied, and also keeps the original from taking the tap below.
  button->interactable = false;

  bw::GameObject* copy = ui.world.Instantiate(*row, ui.canvasObject);
  copy->SetActive(true);
  auto* copyButton = copy->GetComponent<bw::Button>();
  ASSERT_NE(copyButton, nullptr);
  EXPECT_FALSE(copyButton->interactable);
  ASSERT_EQ(copyButton->onClick.calls.size(), 1u);
  // The original call pointed at the row itself, and a target inside what is copied is redirected
  // to its counterpart in the copy.
  EXPECT_EQ(copyButton->onClick.calls[0].target.get(), copy);
  EXPECT_EQ(copyButton->onClick.calls[0].stringValue, "skins");

  copyButton->interactable = true;
  ui.Tap({240, 400});  // the copy is on top
  EXPECT_EQ(copy->GetComponent<ShopPage>()->tabs, std::vector<std::string>{"skins"});
  // The original page hears nothing, so the call was moved to the copy and not doubled.
  EXPECT_TRUE(page->tabs.empty());
}

}  // namespace
