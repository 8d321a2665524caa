#pragma once
// Runs `work` in a forked child, which then signals that it is done and waits; the
// parent kills it with SIGKILL. No shutdown code of the child runs after `work`.
#include <functional>
#include <string>

namespace bwtest {

// True when the child finished `work` and died of SIGKILL; otherwise `why` says what
// happened. Nothing that must not cross a fork (an open database) may be open here.
bool RunThenKill(const std::function<void()>& work, std::string* why);

}  // namespace bwtest
