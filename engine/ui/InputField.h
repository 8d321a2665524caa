#pragma once
// A one-line text box. A click focuses it (through the UI system's selection);
// typed text arrives through AppendText / ProcessKey, which the UI system calls for
// the focused field. The text is filtered by the content type and cut at the
// character limit, counting characters, not bytes. It shows through a Text in
// plain mode, so what the player typed never reads as markup.
#include <string>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace bw {

// Standard: any printable character. Alphanumeric: ASCII letters and digits.
// IntegerNumber: digits with an optional leading minus. Name: letters (any script),
// apostrophes, hyphens and single spaces between words, each word capitalised.
enum class InputContentType { Standard = 0, Alphanumeric = 1, IntegerNumber = 2, Name = 3 };

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public ITextInputHandler {
  BW_COMPONENT(InputField, Selectable)
 public:
  Handle<Text> textComponent;
  Handle<Graphic> placeholder;  // shown while the text is empty
  int characterLimit = 0;       // 0: no limit
  InputContentType contentType = InputContentType::Standard;
  bool readOnly = false;
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onSubmit;   // the player confirmed (return / done)
  UiEvent<std::string> onEndEdit;  // focus left the field, after a submit or not

  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<InputField>& m);

  const std::string& text() const { return text_; }
  // Filtered and cut like typing.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);
  int characterCount() const;

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  // Typing: what does not fit the content type or the limit is dropped.
  void AppendText(std::string value);
  void ProcessKey(EditKey key);

  void Awake() override;
  void Start() override { Show(); }
  void OnPointerClick(PointerEventData& e) override;
  void OnSelect() override { ActivateInputField(); }
  void OnDeselect() override { DeactivateInputField(); }
  void OnTextInput(std::string_view utf8) override { AppendText(std::string(utf8)); }
  void OnEditKey(EditKey key) override { ProcessKey(key); }

 protected:
  void EngineDisable() override;

 private:
  // `base` is the text the characters go after.
  std::string Filter(std::string_view base, std::string_view typed) const;
  void Change(std::string value, bool notify);
  void Show();

  std::string text_;
  std::string textAtFocus_;
  bool focused_ = false;
};

}  // namespace bw
