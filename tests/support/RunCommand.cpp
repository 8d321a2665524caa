/*
 * Drains a shell command's output pipe to its end before collecting the exit status.
 */
#include "tests/support/RunCommand.h"

#include <sys/wait.h>

#include <cstdio>

namespace bwtest {

// Output is appended, so text already in out stays.
int RunCommand(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bwtest
