#pragma once
// The game's six endpoints: score posts, the three boards, missions and challenges.
// Every request is a URL-encoded form POST answered in plain text; anything outside
// the format is refused with 400 and changes nothing.
#include <cstdint>
#include <functional>

namespace bws {

class Router;
class ScoreStore;

class LeaderboardService {
 public:
  // unixClock gives the current Unix time in seconds (picks the day's offer).
  LeaderboardService(ScoreStore& store, std::function<std::int64_t()> unixClock);
  void Register(Router& router);

 private:
  ScoreStore& store_;
  std::function<std::int64_t()> clock_;
};

}  // namespace bws
