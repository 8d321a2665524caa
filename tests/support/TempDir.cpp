/*
 * Holds a fresh folder from construction until destruction removes it with its contents.
 */
#include "tests/support/TempDir.h"

#include <random>
#include <unistd.h>

namespace bwtest {

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("bw-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    // False means the folder already exists, so another name is drawn.
    if (std::filesystem::create_directories(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace bwtest
