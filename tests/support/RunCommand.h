#pragma once
// Runs a shell command line and collects what it prints on standard output (add "2>&1" for
// the errors too). Tests that start the game program or a browser use it.
#include <string>

namespace bwtest {

// The command's exit status, or -1 when it could not run or did not exit by itself.
int RunCommand(const std::string& command, std::string* out);

#ifdef BW_TEST_APP
// The game program with `args`, after the environment settings `env` (e.g. "LC_ALL=C" or
// "env -u DISPLAY"); what it prints, its errors too, goes to `out`.
inline int RunGameProgram(const std::string& args, std::string* out, const std::string& env = {}) {
  return RunCommand(env + (env.empty() ? "" : " ") + "\"" + BW_TEST_APP + "\" " + args + " 2>&1", out);
}
#endif

}  // namespace bwtest
