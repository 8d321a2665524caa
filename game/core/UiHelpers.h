#pragma once
// Small text and image helpers for the core's pages and boxes.
#include <memory>
#include <string>

namespace bw {
class Text;
class Font;
class GameObject;
class Image;
}  // namespace bw

namespace UiHelpers {
// The main (A) and second (B) font of the current language, or null.
std::shared_ptr<bw::Font> FontA();
std::shared_ptr<bw::Font> FontB();
// Shows `value`; nothing when the label is missing.
void SetText(bw::Text* label, const std::string& value);
// The same in the current language's main font.
void SetTextFontA(bw::Text* label, const std::string& value);
bw::Text* TextOf(bw::GameObject* obj);
bw::Image* ImageOf(bw::GameObject* obj);
// The child by index, or null.
bw::GameObject* Child(bw::GameObject* obj, int index);
}  // namespace UiHelpers

// Sets the text and, when the current language has one, its main (A) or second (B) font.
void SetLanguageText(bw::Text* text, const std::string& value, bool secondFont = false);
