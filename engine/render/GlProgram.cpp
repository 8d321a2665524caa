/*
 * Builds a shader program: the constructor puts the preamble and defines in front of both sources,
 * has Compile turn each into a shader, and links the two. Either step throws with the driver's log
 * when it fails. The object owns one OpenGL program name, 0 meaning none, so the context must be
 * current when it is made, used and destroyed.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include <stdexcept>
#include <vector>

namespace bw {
namespace {
GLuint Compile(GLenum kind, const std::string& source) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    glGetShaderInfoLog(s, n, nullptr, log.data());
    glDeleteShader(s);
    throw std::runtime_error(std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             " shader does not compile: " + log.data());
  }
  return s;
}
}  // namespace

// GLSL ES gives fragment shaders no default float precision, so the ES text has to set one.
std::string GlProgram::Preamble(bool es) {
  return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource, bool es, const std::string& defines) {
  const std::string pre = Preamble(es) + defines;
  GLuint v = Compile(GL_VERTEX_SHADER, pre + vertexSource);
  GLuint f = 0;
  // A constructor that throws runs no destructor, so v is freed by hand here, as the program is
  // after a failed link.
  try {
    f = Compile(GL_FRAGMENT_SHADER, pre + fragmentSource);
  } catch (...) {
    glDeleteShader(v);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, v);
  glAttachShader(id_, f);
  glLinkProgram(id_);
  // While attached, the shaders are only marked for deletion; they go when the program does.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    glDeleteProgram(id_);
    id_ = 0;
    throw std::runtime_error(std::string("shaders do not link: ") + log);
  }
}

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

GlProgram& GlProgram::operator=(GlProgram&& o) noexcept {
  if (this != &o) {
    if (id_) glDeleteProgram(id_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

// Gives -1 for a name the linked program does not use, and the glUniform calls ignore that
// location.
int GlProgram::Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

void GlProgram::Use() const { glUseProgram(id_); }

}  // namespace bw
