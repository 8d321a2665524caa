#pragma once
// A label whose words are a key of the language table: it shows that key's text in the
// current language, in the language's main (or second) font, and follows a change of
// language while it is on the screen. For the fixed captions of buttons and boxes that
// no page fills in itself.
#include <string>

#include "engine/scene/Component.h"

class TextList;

class LanguageText : public bw::Component {
  BW_COMPONENT(LanguageText, bw::Component)
 public:
  std::string key;          // a key of the language table ("menuPlay")
  bool secondFont = false;  // the language's second (B) font

  void Fields(bw::FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

  // The table's list of that key, or null.
  static const TextList* Find(const std::string& key);

 private:
  void Show();
  int shown_ = -1;  // the language last shown
};
