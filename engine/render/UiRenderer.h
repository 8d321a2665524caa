#pragma once
// Draws the interface over the scene from the UI system's draw list: images (plain,
// from sprites, filled horizontally, vertically or radially), raw textures, and
// texts shaped by the text engine with their colour markup. Masks clip with the
// scissor. Consecutive elements with the same texture and clip share a draw call;
// text layouts are kept while a text does not change.
#include <memory>

#include "engine/image/Texture.h"

namespace bw {

class GlTextureCache;
class TextEngine;
class UiSystem;

class UiRenderer {
 public:
  UiRenderer(bool es, GlTextureCache& textures, TextEngine& text);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws the list the UI system made (in game-area pixels) into that area of the window.
  void Draw(const UiSystem& ui, PixelRect area);
  int drawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
