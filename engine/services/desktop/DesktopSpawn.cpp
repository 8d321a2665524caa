/*
 * Finds a program file and runs it as a child process. Spawn() records the child's pid, and Reap()
 * or WaitAll() later collects its exit status and forgets the pid. An ended child stays in the
 * system's process table until then, so an owner that keeps spawning must also keep reaping.
 */
#include "engine/services/desktop/DesktopSpawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace bw {

std::string FindProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // "/a::/b" yields an empty middle entry, which is passed over and not read as the current
    // directory.
    if (dir.empty()) continue;
    std::string full = dir + "/" + program;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

bool ChildProcesses::Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // Everything the child needs is made before the fork: it only execs or exits.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream flushing that belong
    // to the parent, whose buffered output could otherwise be written twice.
    _exit(127);
  }
  pids_.push_back(pid);
  return true;
}

void ChildProcesses::Reap() {
  std::erase_if(pids_, [](int pid) {
    int status = 0;
    // waitpid gives 0 while the child runs, its pid once it has ended and -1 on an error; the last
    // two both drop the entry.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

std::vector<int> ChildProcesses::WaitAll() {
  std::vector<int> codes;
  for (int pid : pids_) {
    int status = 0;
    // A child killed by a signal has no exit code and is reported as -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      codes.push_back(WEXITSTATUS(status));
    else
      codes.push_back(-1);
  }
  pids_.clear();
  return codes;
}

}  // namespace bw
