#include "engine/base/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace bw {
namespace {
std::filesystem::path& Override() {
  static std::filesystem::path folder;
  return folder;
}

// The running program's own file, or empty where the system does not say.
std::filesystem::path ProgramFile() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n)));
}
}  // namespace

std::filesystem::path ContentFolderBeside(const std::filesystem::path& program) {
  // Installed: <prefix>/bin/brindlewick and <prefix>/share/brindlewick/data. A build folder
  // has the same layout (CMake links <build>/share/brindlewick/data to the sources' data/),
  // so programs, tests and benchmarks in <build>/<folder>/ find it the same way.
  return program.parent_path().parent_path() / "share" / "brindlewick" / "data";
}

std::filesystem::path ContentFolder() {
  if (!Override().empty()) return Override();
  if (const char* env = std::getenv("BRINDLEWICK_CONTENT"); env && *env) return env;
  const std::filesystem::path program = ProgramFile();
  const std::filesystem::path beside = program.empty() ? std::filesystem::path() : ContentFolderBeside(program);
  std::error_code ec;
  if (!beside.empty() && std::filesystem::is_directory(beside, ec)) return beside;
  throw std::runtime_error("the game's content was not found (looked in " +
                           (beside.empty() ? std::string("no folder: the program's own path is unknown")
                                           : beside.string()) +
                           "); give --content DIR or set BRINDLEWICK_CONTENT");
}

// An empty path takes the override away again.
void SetContentFolder(const std::filesystem::path& folder) { Override() = folder; }

}  // namespace bw
