/*
 * Runs real redis-server processes for tests and talks to them over loopback TCP. SharedRedis
 * builds a RedisProcess the first time an index is asked for and keeps it in a static map, so
 * tests share instances and keep their data apart by key prefix. The constructor forks the server
 * and returns only once its log reports that it is ready; the destructor kills it and removes its
 * folder. MakeRedisStoreForTest opens a store on address lists such as SharedRedisList joins.
 */
#include "tests/server/RedisProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "server/lib/ListenAddress.h"
#include "server/lib/RedisScoreStore.h"
#include "server/lib/RedisShards.h"

namespace bwtest {
namespace {

// Binding to port 0 makes the kernel choose an unused port, which getsockname reads back. The
// socket is closed again because redis-server has to bind that port itself.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free port");
  }
  int port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

}  // namespace

std::string RedisCommand(int port, const std::vector<std::string>& args) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot reach redis");
  }
  // The request is a RESP array of bulk strings: {"DEL", "k"} becomes "*2", "$3", "DEL", "$1",
  // "k", each ended by CR LF. Lengths count bytes, so an argument may itself hold spaces or line
  // breaks.
  std::string out = "*" + std::to_string(args.size()) + "\r\n";
  for (const auto& a : args) out += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
  std::string answer;
  // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE. A failed or
  // short send skips the reading, and the answer is then empty.
  bool ok = send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
  char c = 0;
  while (ok && recv(fd, &c, 1, 0) == 1 && c != '\r') answer += c;
  close(fd);
  return answer;
}

bool RedisAvailable() {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  std::size_t start = 0;
  // With "a:b" (size 3) start goes 0, 2, 4 and the loop ends. The <= still looks at an empty last
  // entry, which stands for the current folder.
  while (start <= rest.size()) {
    std::size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / "redis-server";
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

RedisProcess::RedisProcess() {
  char pattern[] = "/tmp/bw-redis-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temp folder for redis");
  dir_ = pattern;
  port_ = FreePort();
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::string port = std::to_string(port_);
    execlp("redis-server", "redis-server", "--bind", "127.0.0.1", "--port", port.c_str(), "--dir", dir_.c_str(),
           "--save", "", "--appendonly", "no", "--protected-mode", "yes", "--loglevel", "notice",
           static_cast<char*>(nullptr));
    // Reached only when exec fails. The pipe then closes, and the parent reads end of file instead
    // of the ready line.
    _exit(127);
  }
  // While the parent held this end open, fgets would never see end of file from a server that died
  // early.
  close(out[1]);
  // Its log says when it accepts connections; read until then, no polling.
  FILE* log = fdopen(out[0], "r");
  char line[1024];
  bool ready = false;
  while (std::fgets(line, sizeof line, log)) {
    if (std::string(line).find("Ready to accept connections") != std::string::npos) {
      ready = true;
      break;
    }
  }
  // Kept open so that later log lines never meet a closed pipe; redis writes little after start.
  log_ = log;
  if (!ready) {
    std::fclose(log);
    log_ = nullptr;
    // A constructor that throws gets no destructor call, so the child is killed and reaped here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("redis-server did not start");
  }
}

RedisProcess::~RedisProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Waiting first means the server no longer writes to the folder when it is removed.
    waitpid(pid_, nullptr, 0);
  }
  if (log_) std::fclose(static_cast<FILE*>(log_));
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

RedisProcess& SharedRedis(int index) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<RedisProcess>> running;
  std::lock_guard lock(mutex);
  // The slot starts out null and stays so if the constructor throws, so a later call tries again.
  // The lock is held during the start, so two threads asking for one index share one server.
  auto& r = running[index];
  if (!r) r = std::make_unique<RedisProcess>();
  return *r;
}

std::string SharedRedisList(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + SharedRedis(i).Address();
  return out;
}

std::unique_ptr<bws::ScoreStore> MakeRedisStoreForTest(const std::string& addresses, const std::string& prefix,
                                                       std::int64_t unixTime) {
  auto a = bws::ParseRedisAddresses(addresses);
  if (!a) throw std::runtime_error("bad redis addresses " + addresses);
  return std::make_unique<bws::RedisScoreStore>(std::move(*a), prefix, [unixTime] { return unixTime; });
}

}  // namespace bwtest
