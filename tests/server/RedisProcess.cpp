/*
 * Runs real redis-server processes for tests, alone or as a cluster, and opens score stores on
 * them. A RedisProcess keeps its folder and ports from construction to destruction, so it can be
 * killed and started again as the same node. RedisClusterProcess joins such nodes with redis-cli
 * and then reads the cluster's state from the nodes' own CLUSTER NODES and INFO texts, since
 * masters and slots may change while it runs. The shared instances start on first use and are kept
 * for later callers.
 */
#include "tests/server/RedisProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "server/lib/ListenAddress.h"
#include "server/lib/RedisCluster.h"
#include "server/lib/RedisLink.h"
#include "server/lib/RedisScoreStore.h"
#include "tests/support/RunCommand.h"

namespace bwtest {
namespace {

// Binds port 0 so that the system picks a port, then closes the socket to leave the port to redis.
// Nothing reserves it in between, so callers must cope with losing it.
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

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  std::size_t start = 0;
  // The <= gives an empty entry its turn, even an empty last one. Such an entry leaves the bare
  // program name, which is looked up in the current folder.
  while (start <= rest.size()) {
    std::size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A text answer (CLUSTER NODES, INFO) of the node on `port`; empty when it does not answer.
std::string TextOf(int port, const std::vector<std::string>& args) {
  try {
    bws::RedisLink link(bws::ListenAddress{"127.0.0.1", port});
    bws::RedisContext c = link.Connect();
    bws::RedisReply r = bws::Send(c.get(), args);
    return bws::ReplyText(r.get());
  } catch (const std::exception&) {
    // Any failure to connect or send becomes an empty text, which callers take as a node that
    // lists no cluster and is not healthy.
    return {};
  }
}

// One line of CLUSTER NODES.
struct NodeLine {
  std::string id;
  int port = 0;
  std::string flags;
  std::string master;  // the master's id for a replica
  std::string slots;   // as written: "0-5460 ..."
  bool IsMaster() const { return flags.find("master") != std::string::npos; }
  // Redis writes "fail?" while a node is only suspected and "fail" once that is agreed; this
  // matches both.
  bool Failed() const { return flags.find("fail") != std::string::npos; }
};

std::vector<NodeLine> ClusterNodes(int port) {
  std::vector<NodeLine> out;
  std::istringstream lines(TextOf(port, {"CLUSTER", "NODES"}));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    NodeLine n;
    std::string address, ping, pong, epoch, link;
    // A line with fewer than these eight fields is skipped. What follows them are the slots, which
    // a replica's line lacks.
    if (!(fields >> n.id >> address >> n.flags >> n.master >> ping >> pong >> epoch >> link)) continue;
    const std::size_t colon = address.rfind(':', address.find('@'));
    n.port = std::atoi(address.substr(colon + 1).c_str());
    std::string range;
    while (fields >> range) {
      if (range[0] != '[') n.slots += (n.slots.empty() ? "" : " ") + range;  // "[slot->-id]": a move under way
    }
    out.push_back(std::move(n));
  }
  return out;
}

}  // namespace

// Returns just the first line of the answer, with its type sign and without the line end: "+PONG",
// ":3" or an error with its '-'. For a bulk string that is the length, not the text. An
// unreachable node throws, while a connection lost later gives whatever had arrived, perhaps
// nothing.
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
  std::string out = "*" + std::to_string(args.size()) + "\r\n";
  for (const auto& a : args) out += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
  std::string answer;
  bool ok = send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
  char c = 0;
  while (ok && recv(fd, &c, 1, 0) == 1 && c != '\r') answer += c;
  close(fd);
  return answer;
}

bool RedisAvailable() { return OnPath("redis-server") && OnPath("redis-cli"); }

RedisProcess::RedisProcess(int clusterNodeTimeoutMs) : nodeTimeoutMs_(clusterNodeTimeoutMs) {
  // As the server program does: a write to a node that is gone fails instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
  char pattern[] = "/tmp/bw-redis-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temp folder for redis");
  dir_ = pattern;
  // Another program may take a free port before redis binds it: try others.
  for (int attempt = 0;; ++attempt) {
    port_ = FreePort();
    busPort_ = FreePort();
    try {
      Launch();
      return;
    } catch (const std::exception&) {
      if (attempt == 4) throw;
    }
  }
}

RedisProcess::~RedisProcess() {
  // The server must be gone before its folder is removed, as it may still write there. The error
  // code keeps remove_all from throwing out of a destructor.
  Kill();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void RedisProcess::Kill() {
  if (pid_ <= 0) return;
  // SIGKILL leaves redis no chance to shut down in order, so to the rest of a cluster this looks
  // like a crash. The wait reaps the child, and the -1 makes a second Kill do nothing and lets
  // Start launch again.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Uses the same ports and folder as before. A cluster node finds its nodes.conf there and returns
// under its old id, but without its data, since snapshots and the append-only file are both off.
void RedisProcess::Start() {
  if (pid_ > 0) return;
  Launch();
}

void RedisProcess::Launch() {
  const std::string port = std::to_string(port_), bus = std::to_string(busPort_);
  const std::string timeout = std::to_string(nodeTimeoutMs_), log = dir_ + "/log.txt";
  std::vector<std::string> args{"redis-server", "--bind", "127.0.0.1", "--port", port, "--dir", dir_, "--save", "",
                                "--appendonly", "no", "--protected-mode", "yes", "--loglevel", "notice",
                                // A replica starts its sync at once instead of waiting for others.
                                "--repl-diskless-sync-delay", "0"};
  if (nodeTimeoutMs_ > 0) {
    // The bus port is given because Redis would otherwise use the client port plus 10000: for port
    // 60000 that is 70000, which does not exist.
    args.insert(args.end(), {"--cluster-enabled", "yes", "--cluster-config-file", "nodes.conf",
                             "--cluster-node-timeout", timeout, "--cluster-port", bus});
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    std::vector<char*> argv;
    // The pointers lead into args, which must stay unchanged until execvp has replaced the
    // process.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("redis-server", argv.data());
    // Reached only if execvp failed. _exit skips the parent's exit handlers and buffered output,
    // which the child holds copies of; the parent notices the exit in its loop below.
    _exit(127);
  }
  // Up once it answers; gone when it exits (a port taken meanwhile).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so its number may go to another process; with -1 a later Kill
      // cannot hit that one.
      pid_ = -1;
      throw std::runtime_error("redis-server exited at start (see " + log + ")");
    }
    try {
      // Only the exact "+PONG" counts. A refused connection or another answer means waiting on,
      // until the server answers, exits or ten seconds have passed.
      if (RedisCommand(port_, {"PING"}) == "+PONG") return;
    } catch (const std::runtime_error&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Kill();
  throw std::runtime_error("redis-server did not start");
}

RedisClusterProcess::RedisClusterProcess(int masters, int nodeTimeoutMs) {
  std::string addresses;
  // One replica for each master: 3 masters make 6 nodes, and redis-cli decides which node takes
  // which part.
  for (int i = 0; i < 2 * masters; ++i) {
    nodes_.push_back(std::make_unique<RedisProcess>(nodeTimeoutMs));
    addresses += " " + nodes_.back()->Address();
  }
  std::string out;
  const int status =
      RunCommand("redis-cli --cluster create" + addresses + " --cluster-replicas 1 --cluster-yes 2>&1", &out);
  if (status != 0) throw std::runtime_error("redis-cli --cluster create failed: " + out);
  // The nodes may still hold differing views when redis-cli returns, so the constructor waits
  // until they agree.
  AwaitHealthy(std::chrono::seconds(30));
}

RedisClusterProcess::~RedisClusterProcess() = default;

// Lists every node, stopped ones too, in the comma-separated form that ParseRedisAddresses reads.
std::string RedisClusterProcess::Seeds() const {
  std::string out;
  for (const auto& n : nodes_) out += (out.empty() ? "" : ",") + n->Address();
  return out;
}

std::vector<RedisProcess*> RedisClusterProcess::Nodes() {
  std::vector<RedisProcess*> out;
  for (auto& n : nodes_) out.push_back(n.get());
  return out;
}

RedisProcess& RedisClusterProcess::NodeOn(int port) {
  for (auto& n : nodes_) {
    if (n->Port() == port) return *n;
  }
  throw std::runtime_error("no node on port " + std::to_string(port));
}

std::vector<int> RedisClusterProcess::MasterPorts() {
  for (auto& n : nodes_) {
    if (!n->Running()) continue;
    std::vector<int> out;
    // The first running node that lists a working master with slots decides. Its view may lag
    // behind the others shortly after a failover.
    for (const auto& line : ClusterNodes(n->Port())) {
      if (line.IsMaster() && !line.Failed() && !line.slots.empty()) out.push_back(line.port);
    }
    if (!out.empty()) return out;
  }
  throw std::runtime_error("no cluster node answers");
}

int RedisClusterProcess::MasterOf(int slot) {
  for (auto& n : nodes_) {
    if (!n->Running()) continue;
    // If this node's view has no working master for the slot, the next node is asked.
    for (const auto& line : ClusterNodes(n->Port())) {
      if (!line.IsMaster() || line.Failed()) continue;
      std::istringstream ranges(line.slots);
      std::string range;
      while (ranges >> range) {
        const std::size_t dash = range.find('-');
        const int first = std::atoi(range.c_str());
        // A single slot is written without a dash. In "0-5460 7000" the second entry gives 7000 as
        // both first and last.
        const int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
        if (slot >= first && slot <= last) return line.port;
      }
    }
  }
  throw std::runtime_error("no master serves slot " + std::to_string(slot));
}

std::string RedisClusterProcess::IdOf(int port) {
  for (const auto& line : ClusterNodes(port)) {
    // A node flags its own line with "myself", so the question has to go to the very node whose id
    // is wanted.
    if (line.flags.find("myself") != std::string::npos) return line.id;
  }
  throw std::runtime_error("node on port " + std::to_string(port) + " does not answer");
}

void RedisClusterProcess::AwaitHealthy(std::chrono::milliseconds within, int replicas) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::string why;
  // Each round starts from nothing and checks three things in turn: every running node says the
  // cluster is ok, all of them see the same masters and slots, and those masters have their
  // replicas.
  while (true) {
    why.clear();
    std::set<std::string> views;
    for (auto& n : nodes_) {
      if (!n->Running()) continue;
      if (TextOf(n->Port(), {"CLUSTER", "INFO"}).find("cluster_state:ok") == std::string::npos) {
        why = "node " + n->Address() + " is not ok";
        break;
      }
      // Each node's view: the masters that serve slots, with their slots; and no one failed.
      std::set<std::string> view;
      for (const auto& line : ClusterNodes(n->Port())) {
        if (line.Failed() && line.IsMaster() && !line.slots.empty()) why = "a master is failing";
        if (line.IsMaster() && !line.slots.empty()) view.insert(std::to_string(line.port) + ":" + line.slots);
      }
      std::string text;
      for (const auto& v : view) text += v + ";";
      views.insert(text);
    }
    // Not equal to 1 also covers 0, when no node is running.
    if (why.empty() && views.size() != 1) {
      why = "the nodes do not agree on the slots:";
      for (const auto& v : views) why += " [" + v + "]";
    }
    if (why.empty()) {
      // Every master that serves slots has its replicas.
      for (int port : MasterPorts()) {
        const std::string info = TextOf(port, {"INFO", "replication"});
        std::size_t online = 0, at = 0;
        // A replica appears in its master's INFO as a line with "state=online" once it is in sync;
        // before that the state is another word and it does not count. Stepping one past each hit
        // keeps find from returning it again.
        while ((at = info.find("state=online", at)) != std::string::npos) {
          ++online;
          ++at;
        }
        if (online < static_cast<std::size_t>(replicas)) why = "master " + std::to_string(port) + " lacks a replica";
      }
    }
    if (why.empty()) return;
    // Checked after a full round, so even a wait of zero looks once. The message carries the last
    // reason found.
    if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("the cluster is not healthy: " + why);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

RedisProcess& SharedRedis() {
  static std::mutex mutex;
  static std::unique_ptr<RedisProcess> running;
  std::lock_guard lock(mutex);
  // The lock is held while the server starts, so a second caller waits for it instead of starting
  // another. If the start throws, running stays empty and the next call tries again. The process
  // is killed when the static is destroyed at exit.
  if (!running) running = std::make_unique<RedisProcess>();
  return *running;
}

RedisClusterProcess& SharedRedisCluster() {
  static std::mutex mutex;
  static std::unique_ptr<RedisClusterProcess> running;
  std::lock_guard lock(mutex);
  // Works as in SharedRedis. Whoever kills a node or moves slots here changes the cluster for
  // every later user.
  if (!running) running = std::make_unique<RedisClusterProcess>();
  return *running;
}

// Any backend other than "redis-cluster" gets the single server. Tests share the servers and their
// data, so the prefix is what keeps their keys apart.
std::unique_ptr<bws::ScoreStore> MakeRedisStoreForTest(const std::string& backend, const std::string& prefix,
                                                       std::int64_t unixTime) {
  bws::RedisStoreOptions options;
  options.cluster = backend == "redis-cluster";
  const std::string addresses = options.cluster ? SharedRedisCluster().Seeds() : SharedRedis().Address();
  options.addresses = *bws::ParseRedisAddresses(addresses);
  options.prefix = prefix;
  // The store's clock stands still at the given time, so results do not depend on when the test
  // runs.
  options.unixClock = [unixTime] { return unixTime; };
  return std::make_unique<bws::RedisScoreStore>(std::move(options));
}

// Opens the store on the caller's own cluster, so a test can kill its nodes without touching the
// shared one.
std::unique_ptr<bws::RedisScoreStore> MakeRedisStoreOn(const RedisClusterProcess& cluster, const std::string& prefix,
                                                       std::int64_t unixTime) {
  bws::RedisStoreOptions options;
  options.cluster = true;
  options.addresses = *bws::ParseRedisAddresses(cluster.Seeds());
  options.prefix = prefix;
  options.unixClock = [unixTime] { return unixTime; };
  return std::make_unique<bws::RedisScoreStore>(std::move(options));
}

// Asked anew at each call, as a failover changes which ports are masters.
std::vector<int> RedisMasterPorts(const std::string& backend) {
  if (backend == "redis-cluster") return SharedRedisCluster().MasterPorts();
  return {SharedRedis().Port()};
}

}  // namespace bwtest
