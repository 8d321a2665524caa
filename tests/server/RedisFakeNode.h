#pragma once
// A stand-in for a Redis node on a free loopback port: answers each command as the test's
// handler says and records what came on which connection. The cluster client's routing and
// redirections are tested against these without a real cluster.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/ListenAddress.h"

namespace bwtest {

// Answers in the wire format.
namespace resp {
std::string Ok();
std::string Error(const std::string& text);
std::string Bulk(const std::string& text);
std::string Integer(long long n);
std::string Array(const std::vector<std::string>& items);  // items already encoded
}  // namespace resp

class RedisFakeNode {
 public:
  // The command's words and the number of the connection it came on; returns the encoded answer.
  using Handler = std::function<std::string(const std::vector<std::string>& command, int connection)>;
  explicit RedisFakeNode(Handler handler);
  ~RedisFakeNode();  // closes every connection
  RedisFakeNode(const RedisFakeNode&) = delete;
  RedisFakeNode& operator=(const RedisFakeNode&) = delete;

  int Port() const { return port_; }
  bws::ListenAddress Address() const { return {"127.0.0.1", port_}; }

  struct Received {
    int connection;
    std::vector<std::string> command;
  };
  std::vector<Received> Log();
  // The commands that started with `word`, e.g. "GET".
  int Count(const std::string& word);

 private:
  void Serve();
  Handler handler_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::mutex mutex_;
  std::vector<Received> log_;
  std::thread thread_;
};

}  // namespace bwtest
