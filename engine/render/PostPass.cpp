/*
 * Gives the scene an off-screen colour and depth buffer to draw into, then puts the colour picture
 * into the window with one full-screen triangle, through either the FXAA or the plain copy
 * program. A frame calls Begin, draws the scene, then calls Finish, which reads the picture and
 * size Begin left in Impl. The buffers are kept between frames and remade only when the size
 * changes. Construction, use and destruction all need the GL context current.
 */
#include "engine/render/PostPass.h"

#include <epoxy/gl.h>

#include "engine/render/GlProgram.h"
#include "engine/render/ShaderSources.h"

namespace bw {

struct PostPass::Impl {
  GlProgram fxaa, copy;
  GLint fxaaTexture = -1, fxaaArea = -1, copyTexture = -1;
  GLuint vao = 0, fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;

  explicit Impl(bool es)
      : fxaa(shaders::kPostVertex, shaders::kFxaaFragment, es), copy(shaders::kPostVertex, shaders::kCopyFragment, es) {
    fxaaTexture = fxaa.Uniform("uTexture");
    fxaaArea = fxaa.Uniform("uArea");
    copyTexture = copy.Uniform("uTexture");
    // It holds no attributes, but a core profile draws nothing without a bound vertex array.
    glGenVertexArrays(1, &vao);  // the triangle is made from gl_VertexID
  }
  ~Impl() {
    Free();
    glDeleteVertexArrays(1, &vao);
  }
  // GL ignores the name 0, so this also works before the first Make; zeroing the names keeps a
  // second call harmless.
  void Free() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
  }
  void Make(int w, int h) {
    Free();
    width = w;
    height = h;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level, so the minifying filter must be one without mipmaps or the
    // texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
};

PostPass::PostPass(bool es) : impl_(std::make_unique<Impl>(es)) {}
PostPass::~PostPass() = default;

unsigned PostPass::Begin(int w, int h) {
  Impl& s = *impl_;
  // A minimised or empty area still gets a 1 x 1 picture, as zero-sized attachments make a
  // framebuffer incomplete.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (!s.fbo || w != s.width || h != s.height) s.Make(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  // glClear obeys the scissor box and the depth mask, so state left by earlier drawing could keep
  // part of the old picture or its depths.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return s.fbo;
}

void PostPass::Finish(PixelRect area, bool smooth) {
  Impl& s = *impl_;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(area.x, area.y, area.w, area.h);
  glDisable(GL_SCISSOR_TEST);
  // These stay off afterwards, and the window's framebuffer stays bound; only depth writing is
  // turned back on at the end. Later drawing has to enable what it needs.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.color);
  if (smooth) {
    s.fxaa.Use();
    glUniform1i(s.fxaaTexture, 0);
    // The area's corner in the window, then the picture's last column and row: 479 and 799 for a
    // 480 x 800 picture.
    glUniform4i(s.fxaaArea, area.x, area.y, s.width - 1, s.height - 1);
  } else {
    s.copy.Use();
    glUniform1i(s.copyTexture, 0);
  }
  glBindVertexArray(s.vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

}  // namespace bw
