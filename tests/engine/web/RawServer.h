#pragma once
// An HTTP server on 127.0.0.1 that answers with whatever bytes the test scripts, for
// servers that break the protocol. Each connection has a thread; a handler gets the
// request and the socket and may write anything, block until the server ends, or keep
// writing until the client goes away. Keep-alive: after a handler returns true the
// connection reads the next request.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bw::test {

class RawServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    int connection = 0;  // 1 for the first connection accepted, 2 for the next...
  };
  // Returns false to close the connection.
  using Handler = std::function<bool(const Request&, int fd)>;

  explicit RawServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~RawServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : workers_) t.join();
    if (listen_ >= 0) ::close(listen_);
  }

  bool Bound() const { return port_ > 0; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Connections() const { return accepted_; }

  // Blocks until `count` handler calls have returned.
  void WaitHandled(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return handled_ >= count || stopping_; });
  }
  // For handlers that never finish: returns once the server is ending.
  void HoldUntilEnd() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_; });
  }
  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // Writes all of `bytes`; false once the client has gone.
  static bool Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Waits until the client's end has acknowledged every byte written: they are then in
  // its receive buffer, not somewhere on the way. False if the client closed its end
  // first (then nothing written can reach a later request either).
  // Gives up after a bounded number of checks (the client may have stopped reading).
  bool Delivered(int fd) {
    for (long checks = 0; checks < 50'000'000; ++checks) {
      int unacknowledged = 0;
      if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) return false;
      if (unacknowledged == 0) return true;
      // The client closed its end: nothing more can reach it.
      pollfd p{fd, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
      if (Stopping()) return false;
      std::this_thread::yield();
    }
    return false;
  }
  // A whole answer with a correct Content-Length.
  static std::string Answer(std::string_view body, std::string_view status = "200 OK") {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: text/plain\r\n\r\n" + std::string(body);
  }

 private:
  void AcceptLoop() {
    for (;;) {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      open_.push_back(fd);
      const int number = ++accepted_;
      workers_.emplace_back([this, fd, number] { Serve(fd, number); });
    }
  }

  void Serve(int fd, int number) {
    std::string pending;
    bool open = true;
    while (open) {
      std::size_t end;
      while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          open = false;
          break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      if (!open) break;
      Request request;
      request.connection = number;
      const std::string head = pending.substr(0, end);
      const std::size_t sp1 = head.find(' ');
      const std::size_t sp2 = head.find(' ', sp1 + 1);
      request.method = head.substr(0, sp1);
      request.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
      std::size_t bodyLength = 0;
      if (const std::size_t at = head.find("Content-Length: "); at != std::string::npos) {
        bodyLength = std::stoul(head.substr(at + 16));
      }
      pending.erase(0, end + 4);
      while (pending.size() < bodyLength) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      pending.erase(0, std::min(bodyLength, pending.size()));
      open = handler_(request, fd);
      {
        std::lock_guard lock(mutex_);
        ++handled_;
      }
      changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    std::erase(open_, fd);
    ::close(fd);
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> open_;
  std::atomic<int> accepted_{0};
  int handled_ = 0;
  bool stopping_ = false;
};

}  // namespace bw::test
