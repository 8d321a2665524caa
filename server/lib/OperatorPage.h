#pragma once
// The operator's pages: the boards as HTML (anyone on the service's address may read
// them) and the mission and challenge lists, editable after a login with the operator
// token. The token is compared, never echoed, stored in a cookie or logged; a login
// gets a random session with its own form secret against cross-site posts. Failed logins
// slow their address down (LoginThrottle).
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bws {

class Router;
class ScoreStore;

// Failed logins hold back the answers to the tries of their address: the first failure's
// answer waits `firstWait`, each further one in a row twice as long as the one before, up
// to `maxWait`. The tries of one address are answered one after another, each no earlier
// than the one before it, so opening more connections buys no more tries; a right token
// waits its turn too (a fast answer would tell it apart), and starts the count over.
// Once an address's held answers reach twice `maxWait` ahead, its next tries are refused
// at once without being checked, which bounds what it can keep waiting.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  struct Rules {
    std::chrono::milliseconds firstWait{250};
    std::chrono::milliseconds maxWait{16000};
    // An address whose answers have all gone out this long ago starts over.
    std::chrono::milliseconds forgetAfter{std::chrono::minutes(15)};
    // Past this many addresses the ones forgotten first, then the oldest, are dropped.
    std::size_t maxAddresses = 10000;
  };
  struct Outcome {
    bool refused = false;       // too much held already: answer at once, unchecked
    Clock::time_point answerAt;  // when the answer may go out
    int failures = 0;            // failed tries in a row from the address, this one included
    Clock::duration wait{};      // what this failure added
  };

  explicit LoginThrottle(Rules rules);
  // A try from `address` that arrived at `now`, with a right or a wrong token.
  Outcome Try(const std::string& address, Clock::time_point now, bool rightToken);
  std::size_t Addresses() const;

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point free;  // when the address's last answer goes out
  };
  void Prune(Clock::time_point now);
  Rules rules_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

class OperatorPage {
 public:
  OperatorPage(ScoreStore& store, std::string token, LoginThrottle::Rules throttle = {});
  ~OperatorPage();
  OperatorPage(const OperatorPage&) = delete;
  OperatorPage& operator=(const OperatorPage&) = delete;
  void Register(Router& router);

  static constexpr int kRowsPerPage = 50;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
