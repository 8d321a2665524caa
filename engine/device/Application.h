#pragma once
// What the game asks of the application around it: open a web page, quit.
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class Application {
 public:
  virtual ~Application() = default;
  // Opens an http(s) page in the user's browser; other addresses are refused (false).
  virtual bool OpenURL(std::string_view url) = 0;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

// Hands pages to xdg-open (no shell in between); Quit asks the main loop to stop.
class DesktopApplication final : public Application {
 public:
  bool OpenURL(std::string_view url) override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }

 private:
  bool quit_ = false;
};

// Records what was asked, opens nothing (tests, headless runs).
class RecordingApplication final : public Application {
 public:
  bool OpenURL(std::string_view url) override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  const std::vector<std::string>& openedUrls() const { return opened_; }

 private:
  std::vector<std::string> opened_;
  bool quit_ = false;
};

// True for an http:// or https:// address with a host and no spaces or control characters.
bool IsOpenableUrl(std::string_view url);

// The application the game uses: the current services' (see engine/services/Services.h).
// With none set, App() throws MissingService: a quit or a page asked for is never lost.
Application& App();
void SetApp(Application* app);

}  // namespace bw
