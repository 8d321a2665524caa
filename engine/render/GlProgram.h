#pragma once
// A linked shader program. Sources are written once in the common subset of GLSL
// 3.30 and GLSL ES 3.00; the version line is put in front for the context at hand.
#include <string>

namespace bw {

class GlProgram {
 public:
  GlProgram() = default;
  // Throws std::runtime_error with the compiler's log on failure.
  // `defines` ("#define X 1\n"...) go after the version line of both sources.
  GlProgram(const char* vertexSource, const char* fragmentSource, bool es, const std::string& defines = {});
  ~GlProgram();
  GlProgram(GlProgram&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  GlProgram& operator=(GlProgram&& o) noexcept;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  unsigned id() const { return id_; }
  int Uniform(const char* name) const;
  void Use() const;

  // What goes in front of every source.
  static std::string Preamble(bool es);

 private:
  unsigned id_ = 0;
};

}  // namespace bw
