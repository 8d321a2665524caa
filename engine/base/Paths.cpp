/*
 * Chooses the content folder anew on each call: the one set in code, then a non-empty environment
 * variable, then the compiled-in default.
 */
#include "engine/base/Paths.h"

#include <cstdlib>

#ifndef BRINDLEWICK_DATA_DIR
#define BRINDLEWICK_DATA_DIR "data"
#endif

namespace bw {
namespace {
std::filesystem::path& Override() {
  static std::filesystem::path folder;
  return folder;
}
}  // namespace

std::filesystem::path ContentFolder() {
  if (!Override().empty()) return Override();
  if (const char* env = std::getenv("BRINDLEWICK_CONTENT"); env && *env) return env;
  return BRINDLEWICK_DATA_DIR;
}

// An empty path takes the override away again.
void SetContentFolder(const std::filesystem::path& folder) { Override() = folder; }

}  // namespace bw
