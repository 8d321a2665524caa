#pragma once
// Sends the leaderboard requests through the game's web client. Each call starts one
// independent exchange; callers keep the returned object and poll it from a routine.
#include <memory>
#include <string>

#include "engine/web/WebRequest.h"
#include "game/online/LeaderboardProtocol.h"

namespace online {

// Time-out of one leaderboard request, connecting included: an unanswered request
// ends as an empty answer rather than holding its routine for ever.
inline constexpr double kRequestTimeoutSeconds = 20;
// Board answers are a few rows; anything larger is not one.
inline constexpr std::size_t kMaxBoardBytes = 256 * 1024;

// One score post. The races it carries are taken out of Modules' counters when it
// starts, so races that end while it is in flight wait for the next post, and two
// posts in flight never send the same race twice. A failed post gives them back.
class ScorePost {
 public:
  // A post that is not sent (a device without identifier): done and confirmed.
  static std::shared_ptr<ScorePost> Skipped();
  ScorePost(std::shared_ptr<bw::WebRequest> request, RaceCounts sent);

  bool IsDone() const { return !request_ || request_->IsDone(); }
  // Call once done; later calls repeat the first answer. True when the service stored
  // the post; otherwise the races are added back to Modules' counters.
  bool Finish();
  const RaceCounts& Sent() const { return sent_; }

 private:
  std::shared_ptr<bw::WebRequest> request_;
  RaceCounts sent_;
  bool finished_ = false;
  bool confirmed_ = false;
};

// The saved country code ("CodeCountry"), "Null" when none.
std::string SavedCountry();

// Posts Modules' best score, name, picture, the saved country and the race counters.
std::shared_ptr<ScorePost> PostScore();

// Starts a board fetch; the answer's text (empty after any failure) goes to ParseBoard.
std::shared_ptr<bw::WebRequest> FetchBoard(BoardKind kind);

// The answer text of a finished request, empty when it failed.
std::string AnswerText(const bw::WebRequest& request);

}  // namespace online
