#pragma once
// Starts a desktop helper program (notify-send, xdg-open) with its arguments handed over
// as they are: no shell reads them, so no text of the game can become a command.
#include <string>
#include <vector>

namespace bw {

// The full path of `program` found on PATH (or `program` itself when it holds a '/' and
// can be run); empty when there is none.
std::string FindProgram(const std::string& program);

class ChildProcesses {
 public:
  ChildProcesses() = default;
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;
  ~ChildProcesses() { Reap(); }

  // argv[0] is the program's path. False when it could not be started.
  bool Spawn(const std::vector<std::string>& argv);
  // Collects the children that have ended, without waiting.
  void Reap();
  // Waits until every child has ended (tests); their exit codes, in start order.
  std::vector<int> WaitAll();
  std::size_t Running() const { return pids_.size(); }

 private:
  std::vector<int> pids_;
};

}  // namespace bw
