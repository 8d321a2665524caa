/*
 * A pipe carries one byte from the child once the work is done, and the parent sends the kill only
 * after its read returns.
 */
#include "tests/support/KilledChild.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace bwtest {

bool RunThenKill(const std::function<void()>& work, std::string* why) {
  int ready[2];
  if (pipe(ready) != 0) {
    *why = "no pipe";
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *why = "no fork";
    return false;
  }
  if (child == 0) {
    close(ready[0]);
    try {
      work();
    } catch (...) {
      // _exit skips the exit handlers and unflushed stdio buffers copied from the parent.
      _exit(2);
    }
    const char done = '1';
    if (write(ready[1], &done, 1) != 1) _exit(3);
    for (;;) pause();
  }
  // With the parent's own write end closed, a child that dies early gives end of file, so read
  // returns 0 instead of blocking.
  close(ready[1]);
  char byte = 0;
  ssize_t got;
  do got = read(ready[0], &byte, 1);
  while (got < 0 && errno == EINTR);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != 1) {
    *why = "the child ended before it was done (status " + std::to_string(status) + ")";
    return false;
  }
  if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    *why = "the child did not die of SIGKILL (status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

}  // namespace bwtest
