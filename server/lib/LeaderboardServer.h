#pragma once
// One HTTP server: the game's endpoints and the operator's pages over a store. A few event
// threads serve every keep-alive connection; handlers that may wait run on a pool of
// workers, and posts are answered when the store has made them durable, holding no thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bws {

class ScoreStore;
class ReplayQueue;

// Two fifths of the machine's cores, from 2 to 8: the rest is for the store's threads and the
// kernel's share of each connection's traffic.
int DefaultEventThreads();

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8765;  // 0: any free port
  int threads = DefaultEventThreads();  // event threads
  int workers = 8;  // for the handlers that wait on the store (offers, uncached boards, operator pages)
  // Empty: the operator's editing pages refuse every login.
  std::string operatorToken;
  // A failed operator login holds back the answers to its address's next tries: this long
  // after the first failure, twice as long after the next, up to the cap.
  std::chrono::milliseconds loginFirstWait{250};
  std::chrono::milliseconds loginMaxWait{16000};
  std::function<std::int64_t()> unixClock;  // empty: the system clock
  // The access log: a line a request ("2027-01-04T10:00:00.123Z POST /PostScoreKx.php 200
  // 0.412ms": when it was read, method, route, status, time to the answer), written to this
  // descriptor, which the caller keeps open; -1: none. Never the form, so never a player's
  // device id or anything else a player sent.
  int accessLogFd = -1;
  // Where PostReplay.php queues the replays for the verify workers; null: no such route. The
  // server follows the workers' verdicts there every `verdictsEvery` into its boards.
  ReplayQueue* replays = nullptr;
  std::chrono::milliseconds verdictsEvery{500};
  // The game's world board lists verified scores only (each player's highest verified one).
  bool verifiedWorld = false;
};

class LeaderboardServer {
 public:
  LeaderboardServer(ScoreStore& store, ServerOptions options);
  ~LeaderboardServer();
  LeaderboardServer(const LeaderboardServer&) = delete;
  LeaderboardServer& operator=(const LeaderboardServer&) = delete;

  // Binds the address; returns the port. Throws std::runtime_error when it cannot.
  int Bind();
  // Serves until Stop(); call after Bind().
  void Run();
  // From any thread.
  void Stop();
  // True from the moment Run() accepts connections until it returns.
  bool IsRunning() const;
  // Posts handed to the store and not answered yet.
  std::int64_t PostsWaiting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
