/*
 * Ties posted scores, queued replays and the boards together. A score post noted in the shared
 * RecentPosts lets one matching replay through to the queue; the ghost route goes the other way,
 * from a board row to the kept replay of its score. The verdict follower reads judgements from
 * that queue and passes them to the score store, moving its cursor only after a whole batch is
 * applied.
 */
#include "server/lib/ReplayRoutes.h"

#include "app/verify/ReplayPack.h"
#include "engine/base/LevelLog.h"
#include "server/lib/FieldRules.h"
#include "server/lib/Http.h"
#include "server/lib/ReplayQueue.h"
#include "server/lib/ScoreStore.h"

namespace bws {
namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
}  // namespace

void RecentPosts::Note(const std::string& id, std::int64_t score, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // Sweeping here keeps the map bounded without a timer; between sweeps expired entries may
  // linger, so Take checks the age itself.
  if (now >= nextSweep_) {
    // Forget what is past the window, a sweep a window: the map holds one window of posters.
    for (auto it = posts_.begin(); it != posts_.end();)
      it = now - it->second.at > kReplayWindowSeconds ? posts_.erase(it) : std::next(it);
    nextSweep_ = now + kReplayWindowSeconds;
  }
  // A newer post overwrites the device's earlier one, whose replay can then no longer be taken.
  posts_[id] = {score, now};
}

bool RecentPosts::Take(const std::string& id, std::int64_t score, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto it = posts_.find(id);
  // A wrong score leaves the entry in place, so the right replay can still follow. An age of
  // exactly 600 seconds passes, 601 does not.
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
    // The prefix match lets a charset follow the type; a query string is refused, so the fields
    // can't come from the target.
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

void GhostRoute::Register(Router& router) {
  router.Slow("POST", "/GetGhostReplay.php", [this](const HttpRequest& req, HttpResponse& res) {
    auto answer = [&res](int status, std::string text) {
      res.status = status;
      res.SetContent(std::move(text), kTextType);
    };
    const bool form = req.Header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0 &&
                      req.target.find('?') == std::string::npos;
    if (!form || req.ParamCount("board") != 1 || req.ParamCount("rank") != 1 || req.ParamCount("country") > 1)
      return answer(400, "Error");
    const std::string board = req.Param("board");
    const auto rank = ParseCount(req.Param("rank"), kMaxBoardRows);
    if ((board != "world" && board != "country") || !rank || *rank < 1) return answer(400, "Error");
    BoardQuery q;
    // The row must come from the same board the game was shown, or the rank would point at another
    // player.
    q.kind = board == "country" ? BoardKind::Country : verifiedWorld_ ? BoardKind::Verified : BoardKind::World;
    if (q.kind == BoardKind::Country) {
      q.country = CleanText(req.Param("country"), kMaxCountryBytes);
      if (q.country != req.Param("country")) return answer(400, "Error");
      if (q.country.empty()) q.country = "Null";
    }
    // Ranks count from 1 and offsets from 0: rank 5 reads the single row at offset 4.
    q.offset = static_cast<int>(*rank - 1);
    q.limit = 1;
    const auto rows = store_.Board(q);
    std::string packed;
    if (rows.empty() || !rows[0].verified || !queue_.Kept(rows[0].id, rows[0].value, &packed))
      return answer(404, "Error");
    answer(200, bwreplay::EncodeBase64(packed));
  });
}

VerdictFollower::~VerdictFollower() {
  {
    // Set under the lock, so the thread can't miss the wake between testing the flag and going to
    // sleep. The join then waits out a running Step.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t VerdictFollower::Step() {
  std::size_t applied = 0;
  for (;;) {
    std::string cursor = cursor_;
    const auto judged = queue_.JudgedSince(cursor, 256);
    for (const JudgedScore& j : judged) {
      store_.Judged(j.device, j.score, j.verified);
      ++applied;
    }
    // If a call above throws, the old cursor stays and the batch is read again, which is harmless
    // as the store applies a verdict once.
    cursor_ = cursor;  // only once all of them are in the store
    // A short batch means the end is reached: 600 verdicts are read as 256, 256 and 88.
    if (judged.size() < 256) return applied;
  }
}

void VerdictFollower::Start(std::chrono::milliseconds every) {
  thread_ = std::thread([this, every] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // Step runs unlocked so the destructor can set the flag meanwhile.
      lock.unlock();
      try {
        Step();
      } catch (const std::exception& e) {
        BW_LOG_WARN("verdicts not taken into the boards yet: %s", e.what());
      }
      lock.lock();
      wake_.wait_for(lock, every, [this] { return stopping_; });
    }
  });
}

}  // namespace bws
