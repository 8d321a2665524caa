/*
 * Carries scores and board requests between Modules and the leaderboard service. PostScore moves
 * the race counters out of Modules into a ScorePost, and Finish either lets them go or adds them
 * back. A board fetch touches no counters; its caller awaits the request, reads it through
 * AnswerText and then releases it.
 */
#include "game/online/LeaderboardClient.h"

#include "engine/device/Device.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"

namespace online {
namespace {

bw::RequestOptions Options(std::size_t maxBytes) {
  bw::RequestOptions o;
  o.timeoutSeconds = kRequestTimeoutSeconds;
  o.maxBytes = maxBytes;
  return o;
}

const std::string& BoardAddress(BoardKind kind) {
  switch (kind) {
    case BoardKind::World: return Modules::linkGet;
    case BoardKind::Country: return Modules::linkGetCountry;
    case BoardKind::Multiplayer: return Modules::linkGetDataMultiplayer;
  }
  return Modules::linkGet;
}

}  // namespace

std::shared_ptr<ScorePost> ScorePost::Skipped() { return std::make_shared<ScorePost>(nullptr, RaceCounts{}); }

ScorePost::ScorePost(std::shared_ptr<bw::WebRequest> request, RaceCounts sent)
    : request_(std::move(request)), sent_(sent) {}

// The finished flag keeps a second call from returning the same races twice. With 3 wins sent and
// 1 more counted meanwhile, a failed post brings the counter from 1 to 4. A request still in
// flight counts as failed here, so wait for IsDone first.
bool ScorePost::Finish() {
  if (finished_) return confirmed_;
  finished_ = true;
  confirmed_ = !request_ || (request_->IsDone() && IsPostConfirmed(AnswerText(*request_)));
  if (!confirmed_) {
    Modules::winNow += sent_.win;
    Modules::loseNow += sent_.lose;
    Modules::failNow += sent_.fail;
  }
  if (request_) request_->Release();
  return confirmed_;
}

std::string SavedCountry() {
  std::string code = SaveLoadData::LoadData("CodeCountry", true);
  return code.empty() ? std::string("Null") : code;
}

std::shared_ptr<ScorePost> PostScore() {
  const std::string device = bw::CurrentDevice().UniqueIdentifier();
  // Leaving before the counters are reduced keeps the races for a later post.
  if (device == "Null") return ScorePost::Skipped();
  ScorePostForm form;
  form.playerKey = PlayerKey(device);
  form.name = Modules::fbName;
  form.avatar = Modules::fbLinkAvatar;
  form.bestScore = Modules::totalScore;
  form.country = SavedCountry();
  form.races = RaceCounts{Modules::winNow, Modules::loseNow, Modules::failNow};
  Modules::winNow -= form.races.win;
  Modules::loseNow -= form.races.lose;
  Modules::failNow -= form.races.fail;
  auto request = bw::Web().PostForm(Modules::linkPost, ScorePostFields(form), Options(4096));
  return std::make_shared<ScorePost>(std::move(request), form.races);
}

std::shared_ptr<bw::WebRequest> FetchBoard(BoardKind kind) {
  return bw::Web().PostForm(BoardAddress(kind), BoardFields(kind, SavedCountry()), Options(kMaxBoardBytes));
}

std::string AnswerText(const bw::WebRequest& request) {
  if (!request.IsDone() || request.HasError()) return {};
  return request.Text();
}

}  // namespace online
