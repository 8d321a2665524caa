/*
 * Gives the harnesses their failure exit, their scratch files and a quiet log. The folder sits in
 * a function-local static, so the first ScratchDir call makes it, directly or through
 * WriteScratch, and its destructor deletes it at a normal exit. An abort from FuzzCheck skips that
 * destructor.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/base/Log.h"

namespace bwfuzz {

void FuzzCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

namespace {
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::error_code ec;
    path = std::filesystem::temp_directory_path(ec) / ("bw-fuzz-" + std::to_string(::getpid()));
    // Process ids are reused, so files left by an aborted process are cleared before this one
    // starts.
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.path;
}

std::filesystem::path WriteScratch(const std::string& relative, std::string_view bytes) {
  const auto file = ScratchDir() / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream closes as the function returns, so the caller can open a complete file.
  return file;
}

void SilenceLog() {
  static const bool once = [] {
    bw::SetLogSink([](std::string_view) {});
    return true;
  }();
  (void)once;
}

}  // namespace bwfuzz
