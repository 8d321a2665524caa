#pragma once
// The game's six endpoints: score posts, the three boards, missions and challenges.
// Every request is a URL-encoded form POST answered in plain text; anything outside
// the format is refused with 400 and changes nothing. Beside them, /healthz for the
// operator's monitoring.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bws {

class Router;
class ScoreStore;

class LeaderboardService {
 public:
  // unixClock gives the current Unix time in seconds (picks the day's offer).
  LeaderboardService(ScoreStore& store, std::function<std::int64_t()> unixClock);
  void Register(Router& router);
  // Called with the device and the score of each post once it is answered "Done" (the
  // replay route takes only the run of a post just made). Set before Register.
  void OnPosted(std::function<void(const std::string& id, std::int64_t score)> posted) {
    posted_ = std::move(posted);
  }

  // The world board answers with the verified board (same rows on the wire). Before Register.
  void OnlyVerifiedOnWorld(bool only) { verifiedWorld_ = only; }

  // Posts handed to the store and not answered yet.
  std::int64_t PostsWaiting() const { return waiting_->load(std::memory_order_relaxed); }

 private:
  ScoreStore& store_;
  std::function<std::int64_t()> clock_;
  std::function<void(const std::string&, std::int64_t)> posted_;
  bool verifiedWorld_ = false;
  // Shared with the posts' callbacks, which a store may call after the service has gone.
  std::shared_ptr<std::atomic<std::int64_t>> waiting_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

}  // namespace bws
