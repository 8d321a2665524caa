/*
 * Exercises a text field by two routes: direct calls such as AppendText and ProcessKey, and whole
 * paths where a tap gives focus and the UI system or queued input delivers the typing. The shared
 * fixture records what the field's events report, so tests can check how often listeners ran as
 * well as the text itself. Text sent through the UI system arrives only while the field is
 * focused, so those tests tap first; direct calls need no focus. A second, table-driven suite
 * types one string into a fresh field per case and compares what was kept.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/InputField.h"
#include "tests/engine/ui/UiTestKit.h"

namespace {

using bw::Vec2;
using uitest::UiWorld;

// A name box 300 x 50 centred on (240, 400) with its text and a placeholder.
class InputFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::GameObject* o = ui.Box("NameField", {240, 400}, {300, 50});
    o->AddComponent<bw::Image>();
    // Anchors from 0 to 1 with a zero sizeDelta stretch both texts over the whole box.
    text = ui.Element("Text", o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0})->AddComponent<bw::Text>();
    hint = ui.Element("Hint", o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0})->AddComponent<bw::Text>();
    hint->text = "Your name";
    field = o->AddComponent<bw::InputField>();
    field->textComponent = text;
    field->placeholder = hint;
    field->onValueChanged.AddListener([this](std::string s) { changes.push_back(std::move(s)); });
    field->onEndEdit.AddListener([this](std::string s) { ended.push_back(std::move(s)); });
  }

  UiWorld ui;
  bw::Text* text = nullptr;
  bw::Text* hint = nullptr;
  bw::InputField* field = nullptr;
  // One entry per event call, in call order, so a repeated or missing notification shows up as
  // well as a wrong value.
  std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, TypingStopsAtTheCharacterLimit) {
  field->characterLimit = 5;
  field->AppendText("Ab");
  // Two of the five places are taken, so only "cde" fits. The rest is cut off, and the single call
  // gives a single notification.
  field->AppendText("cdefgh");
  EXPECT_EQ(field->text(), "Abcde");
  EXPECT_EQ(changes, (std::vector<std::string>{"Ab", "Abcde"}));
  field->AppendText("x");
  EXPECT_EQ(changes.size(), 2u) << "nothing fits, nothing changes";

  // Backspace frees one place, so of the next three characters only X gets in.
  field->ProcessKey(bw::EditKey::Backspace);
  field->AppendText("XYZ");
  EXPECT_EQ(field->text(), "AbcdX");
}

TEST_F(InputFieldTest, LimitCountsCharactersNotBytes) {
  field->characterLimit = 4;
  // Z, o, ë and the space make four characters but five bytes, because ë takes two in UTF-8. The
  // three that follow no longer fit.
  field->AppendText("Zoë 日本語");
  EXPECT_EQ(field->text(), "Zoë ");
  EXPECT_EQ(field->characterCount(), 4);
  // The first Backspace removes the space, the second both bytes of ë; taking one byte would leave
  // broken UTF-8 behind.
  field->ProcessKey(bw::EditKey::Backspace);
  field->ProcessKey(bw::EditKey::Backspace);
  EXPECT_EQ(field->text(), "Zo") << "backspace takes a whole character";
  // The limit still has room for two characters here, so the lone lead byte is refused for being
  // incomplete, not for lack of space.
  field->AppendText("\xC3");  // half a character
  EXPECT_EQ(field->text(), "Zo");
}

TEST_F(InputFieldTest, ShowsTheTextPlainAndThePlaceholderOnlyWhenEmpty) {
  EXPECT_TRUE(hint->enabled());
  // Tags typed by the user must stay visible characters. Nothing in the fixture turns richText off
  // on the text component, so the field has to do it.
  field->AppendText("<color=red>Zed</color>");
  EXPECT_FALSE(text->richText);
  EXPECT_EQ(text->visibleText(), "<color=red>Zed</color>");
  EXPECT_FALSE(hint->enabled());
  field->SetText("");
  EXPECT_TRUE(hint->enabled());
}

TEST_F(InputFieldTest, ClickFocusesAndTypingGoesToTheFocusedField) {
  ui.ui.SubmitText("lost");
  EXPECT_EQ(field->text(), "") << "nothing is focused yet";

  ui.Tap({240, 400});
  ASSERT_TRUE(field->isFocused());
  EXPECT_EQ(ui.ui.selected(), &field->gameObject());
  ui.ui.SubmitText("Kim");
  ui.ui.SubmitKey(bw::EditKey::Backspace);
  EXPECT_EQ(field->text(), "Ki");

  // The box spans x 90 to 390 and y 375 to 425, so this point misses it. Losing focus reports the
  // text through onEndEdit once.
  ui.Tap({20, 20});
  EXPECT_FALSE(field->isFocused()) << "a tap elsewhere ends the edit";
  EXPECT_EQ(ended, std::vector<std::string>{"Ki"});
  ui.ui.SubmitText("x");
  EXPECT_EQ(field->text(), "Ki");
}

TEST_F(InputFieldTest, SubmitAndCancelEndTheEdit) {
  std::vector<std::string> submitted;
  field->onSubmit.AddListener([&](std::string s) { submitted.push_back(std::move(s)); });
  ui.Tap({240, 400});
  ui.ui.SubmitText("Ann");
  // Submit fires onSubmit and onEndEdit and also clears the selection, so the field has to be
  // tapped again before it takes more typing.
  ui.ui.SubmitKey(bw::EditKey::Submit);
  EXPECT_EQ(submitted, std::vector<std::string>{"Ann"});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ui.ui.selected(), nullptr);

  ui.Tap({240, 400});
  ui.ui.SubmitText("ie");
  // Whatever was typed since the second tap is dropped. onEndEdit still fires, with the restored
  // text, which is why "Ann" is recorded twice.
  ui.ui.SubmitKey(bw::EditKey::Cancel);
  EXPECT_EQ(field->text(), "Ann") << "cancel puts back what was there";
  EXPECT_EQ(ended, (std::vector<std::string>{"Ann", "Ann"}));
}

TEST_F(InputFieldTest, TypingFromTheInputReachesTheFocusedField) {
  // The UI system reads this object during later frames, so it has to live through them. Each step
  // keeps one order: queue the events, let BeginFrame take them in, then tick the world.
  bw::Input input;
  ui.ui.SetInput(&input);
  input.QueueTouch(7, bw::TouchAction::Down, {240, 400});
  input.BeginFrame();
  ui.Frame();
  // The release goes into a frame of its own, so the UI sees a press and then a release, as with a
  // real tap.
  input.QueueTouch(7, bw::TouchAction::Up, {240, 400});
  input.BeginFrame();
  ui.Frame();
  ASSERT_TRUE(field->isFocused());
  input.QueueText("Lee");
  input.BeginFrame();
  ui.Frame();
  input.QueueKey(bw::Key::Backspace, true);
  input.BeginFrame();
  ui.Frame();
  EXPECT_EQ(field->text(), "Le");
  input.QueueKey(bw::Key::Backspace, false);
  // Backspace is let go in the same batch in which Return goes down; Return then ends the edit,
  // seen here as the loss of focus.
  input.QueueKey(bw::Key::Return, true);
  input.BeginFrame();
  ui.Frame();
  EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, LockedFieldTakesNoTyping) {
  field->readOnly = true;
  field->AppendText("abc");
  EXPECT_EQ(field->text(), "");
  // Unlocked again first, so that the tap below fails because of interactable alone.
  field->readOnly = false;
  field->interactable = false;
  ui.Tap({240, 400});
  EXPECT_FALSE(field->isFocused());
}

// The name becomes part of the generated test's name, so it must be unique and use only letters,
// digits and underscores.
struct ContentCase {
  const char* name;
  bw::InputContentType type;
  const char* typed;
  const char* kept;
};
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the same namespace as
// the type. Without it, failures would print the raw bytes of the struct.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }


class ContentTypeTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentTypeTest, KeepsOnlyWhatTheTypeAllows) {
  UiWorld ui;
  auto* f = ui.Box("Field", {240, 400}, {300, 50})->AddComponent<bw::InputField>();
  f->contentType = GetParam().type;
  f->AppendText(GetParam().typed);
  EXPECT_EQ(f->text(), GetParam().kept) << GetParam().name;
}

// A minus counts only in front, so "-12-3a4" keeps the first and loses the second. Name drops
// leading spaces, marks and digits, squeezes double spaces to one and capitalises the first letter
// of a word, but not the letter after an apostrophe or hyphen. The é of "éva" stays small while
// the z of "zoë" is raised.
INSTANTIATE_TEST_SUITE_P(
    Types, ContentTypeTest,
    ::testing::Values(ContentCase{"standard_keeps_symbols", bw::InputContentType::Standard, "a b<!>", "a b<!>"},
                      ContentCase{"standard_drops_controls", bw::InputContentType::Standard, "a\nb\tc\x7f", "abc"},
                      ContentCase{"alphanumeric", bw::InputContentType::Alphanumeric, "R2-D2 é!", "R2D2"},
                      ContentCase{"integer", bw::InputContentType::IntegerNumber, "-12-3a4", "-1234"},
                      ContentCase{"name_capitalises_words", bw::InputContentType::Name, "  mary  o'neil-smith9", "Mary O'neil-smith"},
                      ContentCase{"name_any_script", bw::InputContentType::Name, "éva zoë", "éva Zoë"},
                      ContentCase{"name_no_leading_marks", bw::InputContentType::Name, "'-jo", "Jo"}),
    [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

}  // namespace
