#pragma once
// A real HTTP server on 127.0.0.1 for the curl client tests. It runs on its own
// thread; the client under test stays on the test thread.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace bw::test {

class LocalServer {
 public:
  LocalServer() {
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  ~LocalServer() {
    ReleaseHeld();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& Http() { return server_; }

  // Call after adding handlers. Returns once the accept loop runs: stop()
  // before that would be lost and leave the thread listening for ever.
  void Start() {
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      exited_ = true;
    });
    while (!server_.is_running() && !exited_) std::this_thread::yield();
  }

  bool Bound() const { return port_ > 0; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Blocks a handler until the test lets it go.
  void Hold() {
    std::unique_lock lock(mutex_);
    held_.wait(lock, [this] { return released_; });
  }
  void ReleaseHeld() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    held_.notify_all();
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::atomic<bool> exited_{false};
  std::mutex mutex_;
  std::condition_variable held_;
  bool released_ = false;
};

}  // namespace bw::test
