/*
 * Plays a Redis node over a loopback socket. The constructor lets the system pick a port and
 * starts one thread, which polls the listener, the clients and a wake pipe, cuts whole commands
 * out of each client's buffer, records them and sends back what the handler returns. The handler
 * runs on that thread, so state it shares with a test needs a lock of its own; the log has one.
 * The destructor wakes the thread through the pipe and joins it before closing the listener.
 */
#include "tests/server/RedisFakeNode.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

namespace bwtest {

namespace resp {
std::string Ok() { return "+OK\r\n"; }
std::string Error(const std::string& text) { return "-" + text + "\r\n"; }
std::string Bulk(const std::string& text) { return "$" + std::to_string(text.size()) + "\r\n" + text + "\r\n"; }
std::string Integer(long long n) { return ":" + std::to_string(n) + "\r\n"; }
std::string Array(const std::vector<std::string>& items) {
  std::string out = "*" + std::to_string(items.size()) + "\r\n";
  for (const auto& i : items) out += i;
  return out;
}
}  // namespace resp

namespace {

// One command from the front of `buffer` (an array of bulk strings, as clients send), taken
// off it; nothing while it is not all there.
std::optional<std::vector<std::string>> TakeCommand(std::string& buffer) {
  // The buffer is cut only once the whole command has been read. With "*2", "$3", "GET" and half
  // of the second word there, the function gives nothing and leaves every byte for the next try.
  std::size_t at = 0;
  auto line = [&]() -> std::optional<std::string> {
    const std::size_t end = buffer.find("\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    std::string text = buffer.substr(at, end - at);
    at = end + 2;
    return text;
  };
  auto head = line();
  if (!head || head->empty() || (*head)[0] != '*') return std::nullopt;
  const int count = std::atoi(head->c_str() + 1);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    auto size = line();
    if (!size || size->empty() || (*size)[0] != '$') return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(std::atoll(size->c_str() + 1));
    // The 2 is for the line end after the word, which must have arrived too.
    if (buffer.size() < at + n + 2) return std::nullopt;
    words.push_back(buffer.substr(at, n));
    at += n + 2;
  }
  buffer.erase(0, at);
  return words;
}

}  // namespace

RedisFakeNode::RedisFakeNode(Handler handler) : handler_(std::move(handler)) {
  // As the server program does: a write to a node that is gone fails instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is 0, so the system chooses a free one and getsockname reads it back. port_
  // is set before the thread starts, so it needs no lock.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      pipe(wake_) != 0) {
    throw std::runtime_error("fake redis node: no socket");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RedisFakeNode::~RedisFakeNode() {
  const char stop = 's';
  // Without this byte the thread could stay in poll for good and the join would hang, hence the
  // abort.
  if (write(wake_[1], &stop, 1) != 1) std::abort();
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::vector<RedisFakeNode::Received> RedisFakeNode::Log() {
  std::lock_guard lock(mutex_);
  return log_;
}

int RedisFakeNode::Count(const std::string& word) {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& r : log_) n += !r.command.empty() && r.command[0] == word;
  return n;
}

void RedisFakeNode::Serve() {
  struct Client {
    int fd;
    int number;
    std::string buffer;
  };
  std::vector<Client> clients;
  int next = 0;
  while (true) {
    // Built anew each round, with client i at place i + 2. A client accepted below is not in this
    // list and gets its turn in the next round.
    std::vector<pollfd> polls{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& c : clients) polls.push_back({c.fd, POLLIN, 0});
    if (poll(polls.data(), polls.size(), -1) < 0) continue;
    if (polls[0].revents) break;
    if (polls[1].revents & POLLIN) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd >= 0) clients.push_back(Client{fd, next++, {}});
    }
    for (std::size_t i = 2; i < polls.size(); ++i) {
      if (!polls[i].revents) continue;
      Client& c = clients[i - 2];
      char buf[4096];
      const ssize_t n = read(c.fd, buf, sizeof buf);
      if (n <= 0) {
        close(c.fd);
        // Only marked here: erasing now would shift the clients against their places in polls.
        // They are removed after the loop.
        c.fd = -1;
        continue;
      }
      c.buffer.append(buf, static_cast<std::size_t>(n));
      // One read may bring a whole pipeline, and its commands are answered in order.
      while (auto command = TakeCommand(c.buffer)) {
        {
          std::lock_guard lock(mutex_);
          log_.push_back(Received{c.number, *command});
        }
        // Called after the command is logged and with the mutex released. A test that has its
        // answer thus finds the command in the log, and a handler may call Log or Count.
        const std::string answer = handler_(*command, c.number);
        if (send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) break;
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (const auto& c : clients) close(c.fd);
}

}  // namespace bwtest
