#include "server/lib/ReplayRoutes.h"

#include "server/lib/Http.h"
#include "server/lib/ReplayQueue.h"

namespace bws {
namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
}  // namespace

void RecentPosts::Note(const std::string& id, std::int64_t score, std::int64_t now) {
  std::lock_guard lock(mutex_);
  if (now >= nextSweep_) {
    // Forget what is past the window, a sweep a window: the map holds one window of posters.
    for (auto it = posts_.begin(); it != posts_.end();)
      it = now - it->second.at > kReplayWindowSeconds ? posts_.erase(it) : std::next(it);
    nextSweep_ = now + kReplayWindowSeconds;
  }
  posts_[id] = {score, now};
}

bool RecentPosts::Take(const std::string& id, std::int64_t score, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto it = posts_.find(id);
  if (it == posts_.end() || it->second.score != score || now - it->second.at > kReplayWindowSeconds) return false;
  posts_.erase(it);
  return true;
}

ReplayRoutes::ReplayRoutes(ReplayQueue& queue, RecentPosts& recent, std::function<std::int64_t()> unixClock)
    : queue_(queue), recent_(recent), clock_(std::move(unixClock)) {}

void ReplayRoutes::Register(Router& router) {
  router.Slow("POST", "/PostReplay.php", [this](const HttpRequest& req, HttpResponse& res) {
    auto refuse = [&res](int status) {
      res.status = status;
      res.SetContent("Error", kTextType);
    };
    const bool form = req.Header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0 &&
                      req.target.find('?') == std::string::npos;
    if (!form || req.ParamCount("idUser") != 1 || req.ParamCount("score") != 1 || req.ParamCount("replay") != 1)
      return refuse(400);
    auto up = ReadReplayUpload(req.Param("idUser"), req.Param("score"), req.Param("replay"));
    if (!up) return refuse(400);
    // Only the run of a post just made: anything else is not on the boards to be judged.
    if (!recent_.Take(up->id, up->score, clock_())) return refuse(409);
    queue_.Add(up->id, up->score, up->content, up->packed);
    res.SetContent("Done", kTextType);
  });
}

}  // namespace bws
