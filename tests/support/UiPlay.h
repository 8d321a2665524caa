#pragma once
// Interface checks over what a page or box shows, from the interface model: texts that
// spill out of their rectangle or the screen, texts drawn over each other, markup left
// after parsing, blank white squares where a picture belongs, and buttons with neither a
// label nor an icon. Texts are measured by the installed text measure (the real faces in
// a window build, the estimate headless).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

namespace bwtest {

// The object's path from the top of its hierarchy, for messages.
inline std::string UiPath(const bw::GameObject* o) {
  std::string path;
  for (; o; o = o->parent()) path = "/" + o->name() + path;
  return path;
}

inline bool UiShown(const bw::Graphic& g) {
  return g.enabled() && g.gameObject().activeInHierarchy() && g.DrawColor().a > 0.02f;
}

// The part of the screen a graphic can be seen in: its rectangle cut by the masks above it.
inline bw::UiRect UiVisibleRect(const bw::GameObject& o, const bw::UiRect& r) {
  bw::UiRect out = r;
  for (const bw::GameObject* p = o.parent(); p; p = p->parent())
    if (p->GetComponent<bw::RectMask>())
      if (auto* rt = p->GetComponent<bw::RectTransform>()) out = out.Intersect(rt->CanvasRect());
  return out;
}

inline std::string UiLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

inline bool UiHasMarkup(const std::string& shown) {
  const std::string s = UiLower(shown);
  for (const char* tag : {"<color", "</color>", "<b>", "</b>", "<i>", "</i>", "<size", "</size>"})
    if (s.find(tag) != std::string::npos) return true;
  return false;
}

inline bool UiBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Where the text's letters fall inside its rectangle (y grows upwards), by its alignment.
inline bw::UiRect UiInkRect(const bw::Text& t, const bw::UiRect& r, bw::Vec2 size) {
  const float w = std::min(size.x, r.width), h = std::min(size.y, r.height);
  const int a = static_cast<int>(t.alignment);
  const int col = a % 3, row = a / 3;  // row 0 upper, 1 middle, 2 lower
  const float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
  const float y = row == 2 ? r.y : row == 1 ? r.y + (r.height - h) / 2 : r.y + r.height - h;
  return {x, y, w, h};
}

// Runs of two or more Latin letters, as written.
inline std::vector<std::string> LatinWords(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      w += c;
    } else {
      if (w.size() >= 2) words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// The texts a player can see under `root`.
inline std::vector<const bw::Text*> ShownTexts(bw::GameObject* root) {
  std::vector<const bw::Text*> out;
  if (!root) return out;
  std::vector<bw::Text*> texts;
  root->GetComponentsInChildren<bw::Text>(texts);
  for (const bw::Text* t : texts)
    if (UiShown(*t) && !UiBlank(t->visibleText())) out.push_back(t);
  return out;
}

struct UiCheckOptions {
  float slack = 2;  // units of rounding a text may exceed its rectangle by
};

// Everything wrong with what `root` shows, one line each ("" when all is well).
inline std::vector<std::string> CheckInterface(bw::GameObject* root, const UiCheckOptions& opt = {}) {
  std::vector<std::string> problems;
  if (!root || !root->activeInHierarchy()) return problems;

  struct Ink {
    const bw::Text* text;
    bw::UiRect rect;
  };
  std::vector<Ink> inks;
  // Everything in drawing order (a later graphic draws over an earlier one).
  std::vector<bw::Graphic*> drawn;
  root->GetComponentsInChildren<bw::Graphic>(drawn);
  auto isAncestor = [](const bw::GameObject* a, const bw::GameObject* b) {
    for (const bw::GameObject* p = b; p; p = p->parent())
      if (p == a) return true;
    return false;
  };
  // An opaque picture drawn later that covers the whole of the text hides it (a tab laid
  // over another).
  auto covered = [&](std::size_t at, const bw::UiRect& ink) {
    for (std::size_t j = at + 1; j < drawn.size(); ++j) {
      const auto* im = dynamic_cast<const bw::Image*>(drawn[j]);
      if (!im || !UiShown(*im) || im->DrawColor().a < 0.95f || isAncestor(&im->gameObject(), &drawn[at]->gameObject()))
        continue;
      const auto* rt = im->gameObject().GetComponent<bw::RectTransform>();
      if (!rt) continue;
      const bw::UiRect over = rt->CanvasRect();
      if (over.x <= ink.x + 0.5f && over.y <= ink.y + 0.5f && over.x + over.width >= ink.x + ink.width - 0.5f &&
          over.y + over.height >= ink.y + ink.height - 0.5f)
        return true;
    }
    return false;
  };
  for (std::size_t at = 0; at < drawn.size(); ++at) {
    const auto* t = dynamic_cast<const bw::Text*>(drawn[at]);
    if (!t || !UiShown(*t)) continue;
    const std::string shown = t->visibleText();
    if (UiBlank(shown)) continue;
    const auto* rt = t->gameObject().GetComponent<bw::RectTransform>();
    if (!rt) continue;
    // In canvas units, as texts are measured; the screen is the canvas.
    const bw::UiRect r = rt->CanvasRect();
    const bw::Canvas* canvas = rt->canvas();
    if (!canvas) continue;
    const bw::UiRect screen{0, 0, canvas->size().x, canvas->size().y};
    const bw::UiRect seen = UiVisibleRect(t->gameObject(), r);
    if (seen.width <= 0 || seen.height <= 0) continue;  // scrolled out of its list
    const std::string where = UiPath(&t->gameObject()) + " \"" + shown + "\"";
    if (UiHasMarkup(shown)) problems.push_back(where + ": markup shows as text");
    // Drawn shrunk to fit down to a floor, as the window draws it; only what spills past that counts.
    const bw::Vec2 size =
        bw::TextMeasureInstalled() ? bw::MeasureText(*t, r.width) : bw::EstimateShrunkTextFit(*t, {r.width, r.height});
    if (size.x > r.width + opt.slack || size.y > r.height + opt.slack)
      problems.push_back(where + ": needs " + std::to_string(int(size.x)) + " x " + std::to_string(int(size.y)) +
                         " in a rectangle of " + std::to_string(int(r.width)) + " x " + std::to_string(int(r.height)));
    const bw::UiRect ink = UiInkRect(*t, r, size);
    if (covered(at, ink)) continue;
    if (ink.x < -opt.slack || ink.y < -opt.slack || ink.x + ink.width > screen.width + opt.slack ||
        ink.y + ink.height > screen.height + opt.slack)
      problems.push_back(where + ": goes off the screen");
    inks.push_back({t, ink.Intersect(seen)});
  }
  for (std::size_t i = 0; i < inks.size(); ++i)
    for (std::size_t j = i + 1; j < inks.size(); ++j) {
      const bw::UiRect o = inks[i].rect.Intersect(inks[j].rect);
      if (o.width > opt.slack && o.height > opt.slack)
        problems.push_back(UiPath(&inks[i].text->gameObject()) + " \"" + inks[i].text->visibleText() + "\" and " +
                           UiPath(&inks[j].text->gameObject()) + " \"" + inks[j].text->visibleText() +
                           "\" are drawn over each other");
    }

  // A button's icon and its own label must not cover each other. The icon is taken as the
  // square its picture fills, centred in its part of the image (icons keep their shape).
  {
    std::vector<bw::Image*> faces;
    root->GetComponentsInChildren<bw::Image>(faces);
    for (const bw::Image* im : faces) {
      if (!UiShown(*im) || !im->icon) continue;
      const auto* rt = im->gameObject().GetComponent<bw::RectTransform>();
      if (!rt) continue;
      const bw::UiRect r = rt->CanvasRect();
      const bw::UiRect part{r.x + r.width * im->iconRect.x, r.y + r.height * im->iconRect.y, r.width * im->iconRect.z,
                            r.height * im->iconRect.w};
      const float side = std::min(part.width, part.height);
      const bw::UiRect icon{part.x + (part.width - side) / 2, part.y + (part.height - side) / 2, side, side};
      for (const Ink& ink : inks) {
        if (!isAncestor(&im->gameObject(), &ink.text->gameObject())) continue;
        const bw::UiRect o = icon.Intersect(ink.rect);
        if (o.width > opt.slack && o.height > opt.slack)
          problems.push_back(UiPath(&ink.text->gameObject()) + " \"" + ink.text->visibleText() +
                             "\" is drawn over its button's icon");
      }
    }
  }

  // A picture with no sprite in the plain white an image starts with is a placeholder;
  // a plain fill is given a colour of its own.
  std::vector<bw::Image*> images;
  root->GetComponentsInChildren<bw::Image>(images);
  for (const bw::Image* im : images) {
    if (!UiShown(*im) || im->sprite) continue;
    // A button's own face and a slider's parts are plain fills by design.
    bool part = im->gameObject().GetComponent<bw::Button>() != nullptr;
    for (const bw::GameObject* p = &im->gameObject(); p && !part; p = p->parent()) part = p->GetComponent<bw::Slider>() != nullptr;
    if (part) continue;
    const bw::Color c = im->color;
    if (c.r > 0.98f && c.g > 0.98f && c.b > 0.98f) problems.push_back(UiPath(&im->gameObject()) + ": a blank white square");
  }

  std::vector<bw::Button*> buttons;
  root->GetComponentsInChildren<bw::Button>(buttons);
  for (const bw::Button* b : buttons) {
    if (!b->enabled() || !b->gameObject().activeInHierarchy()) continue;
    // A tap area stretched over its whole parent is no button a player looks for.
    if (const auto* rt = b->gameObject().GetComponent<bw::RectTransform>();
        rt && rt->anchorMin == bw::Vec2(0, 0) && rt->anchorMax == bw::Vec2(1, 1))
      continue;
    std::vector<bw::Graphic*> parts;
    b->gameObject().GetComponentsInChildren<bw::Graphic>(parts);
    bool seen = false, labelled = false;
    for (const bw::Graphic* g : parts) {
      if (!UiShown(*g)) continue;
      seen = true;
      if (auto* t = dynamic_cast<const bw::Text*>(g); t && !UiBlank(t->visibleText())) labelled = true;
      if (auto* im = dynamic_cast<const bw::Image*>(g); im && im->sprite) labelled = true;
      if (auto* raw = dynamic_cast<const bw::RawImage*>(g); raw && raw->texture) labelled = true;
    }
    // An invisible tap catcher over a whole page is no button a player looks for.
    if (seen && !labelled) problems.push_back(UiPath(&b->gameObject()) + ": a button with neither a label nor an icon");
  }
  return problems;
}

}  // namespace bwtest
