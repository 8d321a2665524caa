#pragma once
// Runs a shell command line and collects what it prints on standard output (add "2>&1" for
// the errors too). Tests that start the game program or a browser use it.
#include <string>

namespace bwtest {

// The command's exit status, or -1 when it could not run or did not exit by itself.
int RunCommand(const std::string& command, std::string* out);

}  // namespace bwtest
