#pragma once
// Anti-aliasing after the fact: the scene is drawn into a picture of the game area's size
// and copied to the window through FXAA, which finds edges by their change of brightness
// and blends across them. It costs one full-screen pass and a colour and depth buffer,
// where multisampling makes every pixel of every draw four times the work on a software
// rasteriser and the window's buffers four times the memory.
#include <memory>

#include "engine/image/Texture.h"

namespace bw {

class PostPass {
 public:
  explicit PostPass(bool es);  // needs a current GL context
  ~PostPass();
  PostPass(const PostPass&) = delete;
  PostPass& operator=(const PostPass&) = delete;

  // Binds the scene's picture (grown or shrunk to w x h) for drawing, cleared to black;
  // returns its framebuffer.
  unsigned Begin(int w, int h);
  // Draws the picture into `area` of the window's framebuffer, smoothed (or copied as it is).
  void Finish(PixelRect area, bool smooth = true);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
