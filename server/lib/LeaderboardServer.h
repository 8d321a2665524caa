#pragma once
// One HTTP server: the game's endpoints and the operator's pages over a store, with a
// fixed pool of worker threads and keep-alive connections.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bws {

class ScoreStore;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8765;  // 0: any free port
  // Each open keep-alive connection holds a worker while it waits, so this bounds the
  // connections served at once.
  int threads = 64;
  // Empty: the operator's editing pages refuse every login.
  std::string operatorToken;
  std::function<std::int64_t()> unixClock;  // empty: the system clock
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
