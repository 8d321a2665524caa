#pragma once
// PostReplay.php, our own route beside the game's protocol: after a score post was
// answered "Done", the game sends the replay of that run (the device's hashed id, the
// score, the recording deflated and in base64). It is queued for the verify workers only
// when that device has just posted that score.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace bws {

class Router;
class ReplayQueue;
class ScoreStore;

// The packed replay's cap: with base64 and the form around it a request stays under the
// server's 64 KiB.
constexpr std::size_t kMaxPackedReplayBytes = 46 * 1024;
// A replay is taken this long after its score post.
constexpr std::int64_t kReplayWindowSeconds = 600;

struct ReplayUpload {
  std::string id;
  std::int64_t score = 0;
  std::string packed;   // the deflated recording
  std::string content;  // the digest it names, "" when none
};

// The form's three fields read and checked (the id as the score post takes it, the score,
// base64 that inflates whole within the cap); nothing when they are outside the format.
std::optional<ReplayUpload> ReadReplayUpload(const std::string& id, const std::string& score,
                                             const std::string& replay);

// The score posts answered "Done" lately, by device: one a device, the last.
class RecentPosts {
 public:
  void Note(const std::string& id, std::int64_t score, std::int64_t now);
  // True once for a post made within the window: a second replay for it is refused.
  bool Take(const std::string& id, std::int64_t score, std::int64_t now);

 private:
  struct Post {
    std::int64_t score, at;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Post> posts_;
  std::int64_t nextSweep_ = 0;
};

class ReplayRoutes {
 public:
  ReplayRoutes(ReplayQueue& queue, RecentPosts& recent, std::function<std::int64_t()> unixClock);
  void Register(Router& router);

 private:
  ReplayQueue& queue_;
  RecentPosts& recent_;
  std::function<std::int64_t()> clock_;
};

}  // namespace bws

namespace bws {

// GetGhostReplay.php, our own beside the game's protocol: the verified replay behind a row of
// the game's world or country board (`board` "world" or "country", `country`, `rank` from 1,
// as the game's board lists it), for a ghost race: the replay deflated, in base64. 404
// "Error" when the row's score is not verified or its replay was not kept, 400 for a form
// outside the format.
class GhostRoute {
 public:
  // `verifiedWorld`: the game's world board is the verified board (as the server serves it).
  GhostRoute(ReplayQueue& queue, ScoreStore& store, bool verifiedWorld)
      : queue_(queue), store_(store), verifiedWorld_(verifiedWorld) {}
  void Register(Router& router);

 private:
  ReplayQueue& queue_;
  ScoreStore& store_;
  bool verifiedWorld_;
};

// Takes the workers' verdicts into the boards: a verified score onto the verified board, a
// rejected one off the score boards. Every server process follows them all from the first
// (a store applies a verdict once however often it is told), so a process that starts
// later, or was down meanwhile, mends its boards too.
class VerdictFollower {
 public:
  VerdictFollower(ReplayQueue& queue, ScoreStore& store) : queue_(queue), store_(store) {}
  ~VerdictFollower();
  // Applies what was judged since the last step; returns how many verdicts.
  std::size_t Step();
  // Steps every `every` on a thread of its own until destroyed; a failing step is logged and
  // tried again at the next.
  void Start(std::chrono::milliseconds every);

 private:
  ReplayQueue& queue_;
  ScoreStore& store_;
  std::string cursor_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace bws
