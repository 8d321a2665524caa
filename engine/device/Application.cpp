/*
 * Checks web addresses, hands them to the desktop's opener, and gives access to the current
 * application. Both OpenURL versions go through IsOpenableUrl first, so the recorder refuses the
 * same addresses as the real one. App and SetApp share one pointer in CurrentServices(), which
 * must be set before App is called.
 */
#include "engine/device/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "engine/base/Log.h"
#include "engine/services/Services.h"

extern char** environ;

namespace bw {

bool IsOpenableUrl(std::string_view url) {
  if (url.size() > 4096) return false;
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t hostStart;
  if (lower.rfind("https://", 0) == 0)
    hostStart = 8;
  else if (lower.rfind("http://", 0) == 0)
    hostStart = 7;
  else
    return false;
  if (url.size() <= hostStart || url[hostStart] == '/') return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool DesktopApplication::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    DebugLog("Not opening a page that is not a web address");
    return false;
  }
  // The address is one argument of its own: nothing in it can reach a shell.
  std::string program = "xdg-open";
  // A string_view need not end in a null character, which an argv entry must.
  std::string arg(url);
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    DebugLog("Cannot start xdg-open");
    return false;
  }
  // xdg-open returns once the browser has the page; reap it so no zombie is left.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RecordingApplication::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) return false;
  opened_.emplace_back(url);
  return true;
}

Application& App() {
  if (Application* app = CurrentServices().app) return *app;
  throw MissingService("application");
}

void SetApp(Application* app) { CurrentServices().app = app; }

}  // namespace bw
