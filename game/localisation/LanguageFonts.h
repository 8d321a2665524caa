#pragma once
// The resource lists of the language table (flags and fonts) are filled from the scene
// and may be short: a missing entry keeps what a text already has.
#include <memory>
#include <string>

namespace bw {
class Font;
class Sprite;
class Text;
class Image;
}  // namespace bw

std::shared_ptr<bw::Font> FontLangA(int language);
std::shared_ptr<bw::Font> FontLangB(int language);
std::shared_ptr<bw::Sprite> IconLang(int language);

