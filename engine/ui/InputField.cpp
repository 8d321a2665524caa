/*
 * Holds the text of an input field and its focus state. New text goes through Filter() and then
 * Change(), which stores it, refreshes the display and tells listeners; Backspace and Cancel go
 * straight to Change(), as they only shorten or restore text already held. Focus and the UI
 * system's selection are kept in step from both sides, so focused_ is set before the selection is
 * touched and stops the calls from going round in circles.
 */
#include "engine/ui/InputField.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/UiFields.h"
#include "engine/ui/UiSystem.h"
#include "engine/base/Utf8.h"

namespace bw {
namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F); }
bool IsAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }
bool IsDigit(char32_t cp) { return cp >= '0' && cp <= '9'; }
// Without script tables, every character from U+00C0 on (but the two signs among
// them) counts as a letter, so names in any script get through.
bool IsNameLetter(char32_t cp) { return IsAsciiLetter(cp) || (cp >= 0xC0 && cp != 0xD7 && cp != 0xF7); }

// Gives 0 for empty text, which Filter() reads as the start of a word.
char32_t LastCodePoint(std::string_view s) {
  char32_t last = 0, cp;
  for (std::size_t i = 0; i < s.size();)
    if (NextCodePoint(s, i, cp)) last = cp;
  return last;
}

}  // namespace

void InputField::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("textComponent", textComponent);
  v("placeholder", placeholder);
  v("characterLimit", characterLimit);
  v("contentType", contentType);
  v("readOnly", readOnly);
  v("text", text_);
  v("onValueChanged", onValueChanged);
  v("onSubmit", onSubmit);
  v("onEndEdit", onEndEdit);
}

void InputField::RegisterMethods(MethodBinder<InputField>& m) {
  m.Add("AppendText", &InputField::AppendText)
      .Add("ActivateInputField", &InputField::ActivateInputField)
      .Add("DeactivateInputField", &InputField::DeactivateInputField);
}

std::string InputField::Filter(std::string_view base, std::string_view typed) const {
  std::string out;
  int count = CountCodePoints(base);
  char32_t last = LastCodePoint(base);
  char32_t cp;
  for (std::size_t i = 0; i < typed.size();) {
    // The loop has no step of its own: NextCodePoint moves i. Control characters include line
    // breaks and tabs, which keeps the text on one line.
    if (!NextCodePoint(typed, i, cp) || IsControl(cp)) continue;
    // Only accepted characters raise count, and it starts from the base: with a limit of 5, typing
    // "defg" after "abc" adds "de".
    if (characterLimit > 0 && count >= characterLimit) break;
    switch (contentType) {
      case InputContentType::Standard:
        break;
      case InputContentType::Alphanumeric:
        if (!IsAsciiLetter(cp) && !IsDigit(cp)) continue;
        break;
      case InputContentType::IntegerNumber:
        // A minus passes only as the very first character, so "1-2" becomes "12". A lone "-" is
        // possible, and readers of the text must expect it.
        if (!IsDigit(cp) && !(cp == '-' && count == 0)) continue;
        break;
      // From an empty base, "anna  o'neil" becomes "Anna O'neil": the second space is dropped, and
      // the n after the apostrophe does not start a word. Only a to z are capitalised; other
      // letters pass unchanged.
      case InputContentType::Name: {
        const bool wordStart = last == 0 || last == ' ';
        if (cp == ' ') {
          if (wordStart) continue;
        } else if (cp == '\'' || cp == '-') {
          if (!IsNameLetter(last)) continue;
        } else if (!IsNameLetter(cp)) {
          continue;
        } else if (wordStart && cp >= 'a' && cp <= 'z') {
          cp = cp - 'a' + 'A';
        }
        break;
      }
    }
    AppendUtf8(out, cp);
    ++count;
    last = cp;
  }
  return out;
}

int InputField::characterCount() const { return CountCodePoints(text_); }

void InputField::Change(std::string value, bool notify) {
  // Equal text raises no event, so cancelling an unedited field does not fire onValueChanged.
  if (value == text_) return;
  text_ = std::move(value);
  Show();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::Show() {
  if (Text* t = textComponent.get()) t->SetPlainText(text_);
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

// The base is empty because the value replaces the whole text. readOnly holds back typing and
// Backspace, not these setters.
void InputField::SetText(std::string_view value) { Change(Filter({}, value), true); }
void InputField::SetTextWithoutNotify(std::string_view value) { Change(Filter({}, value), false); }

void InputField::AppendText(std::string value) {
  if (readOnly || !IsInteractable()) return;
  // Filtering against the current text lets the limit and the word starts carry on from it.
  std::string add = Filter(text_, value);
  if (!add.empty()) Change(text_ + add, true);
}

void InputField::ProcessKey(EditKey key) {
  switch (key) {
    case EditKey::Backspace:
      if (readOnly || !IsInteractable() || text_.empty()) return;
      {
        std::string shorter = text_;
        PopCodePoint(shorter);
        Change(std::move(shorter), true);
      }
      break;
    case EditKey::Submit:
      if (!focused_) return;
      onSubmit.Invoke(text_);
      DeactivateInputField();
      break;
    case EditKey::Cancel:
      if (!focused_) return;
      // Listeners hear of the restored text through onValueChanged first, then get it again in
      // onEndEdit.
      Change(textAtFocus_, true);
      DeactivateInputField();
      break;
  }
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  textAtFocus_ = text_;
  if (UiSystem* ui = UiSystem::Find(world()); ui && ui->selected() != &gameObject()) ui->SetSelected(&gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  // Filter() has to let a trailing space through while a name is typed, since another word may
  // follow; it is cut here, before onEndEdit.
  if (contentType == InputContentType::Name) {
    std::string trimmed = text_;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    Change(std::move(trimmed), true);
  }
  // A listener may destroy this field, so the handle is checked before any member is used again.
  Handle<InputField> self(this);
  onEndEdit.Invoke(text_);
  if (!self) return;
  // A listener may also have selected something else by now, and that selection must stay.
  if (UiSystem* ui = UiSystem::Find(world()); ui && ui->selected() == &gameObject()) ui->SetSelected(nullptr);
}

void InputField::Awake() {
  // Text filled in through Fields() has not been filtered yet. It is assigned directly, so no
  // event fires.
  text_ = Filter({}, text_);
  Show();
}

void InputField::EngineDisable() {
  Selectable::EngineDisable();
  // Disabling a focused field ends the edit, onEndEdit included.
  DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

BW_REGISTER_COMPONENT(InputField)

static const ui_detail::EnumNames kContentTypeNames(
    "InputField", "contentType", {{"Standard", 0}, {"Alphanumeric", 1}, {"IntegerNumber", 2}, {"Name", 3}});
static const ui_detail::EnumNames kInputArgumentNames("InputField", "argument", ui_detail::CallArgumentNames());

}  // namespace bw
